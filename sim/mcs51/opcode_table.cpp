// The opcode map: handler, length and machine cycles of every opcode. A5h is undefined on the
// MCS-51; the core runs it as a one-byte, one-cycle no-operation.

#include "sim/mcs51/ops.h"

namespace sim::mcs51 {
namespace {

struct OpRange {
    std::uint8_t first;
    std::uint8_t last;
    OpHandler run;
    std::uint8_t bytes;
    std::uint8_t cycles;
};

// AJMP and ACALL (x1h) are filled in separately. Rows with a range share one handler that
// decodes the addressing mode from the low bits of the opcode.
constexpr OpRange kRanges[] = {
    {0x00, 0x00, Ops::nop, 1, 1},          {0x02, 0x02, Ops::ljmp, 3, 2},
    {0x03, 0x03, Ops::rr, 1, 1},           {0x04, 0x04, Ops::inc, 1, 1},
    {0x05, 0x05, Ops::inc, 2, 1},          {0x06, 0x0F, Ops::inc, 1, 1},
    {0x10, 0x10, Ops::jbc, 3, 2},          {0x12, 0x12, Ops::lcall, 3, 2},
    {0x13, 0x13, Ops::rrc, 1, 1},          {0x14, 0x14, Ops::dec, 1, 1},
    {0x15, 0x15, Ops::dec, 2, 1},          {0x16, 0x1F, Ops::dec, 1, 1},
    {0x20, 0x20, Ops::jb, 3, 2},           {0x22, 0x22, Ops::ret, 1, 2},
    {0x23, 0x23, Ops::rl, 1, 1},           {0x24, 0x25, Ops::add, 2, 1},
    {0x26, 0x2F, Ops::add, 1, 1},          {0x30, 0x30, Ops::jnb, 3, 2},
    {0x32, 0x32, Ops::reti, 1, 2},         {0x33, 0x33, Ops::rlc, 1, 1},
    {0x34, 0x35, Ops::addc, 2, 1},         {0x36, 0x3F, Ops::addc, 1, 1},
    {0x40, 0x40, Ops::jc, 2, 2},           {0x42, 0x42, Ops::orl, 2, 1},
    {0x43, 0x43, Ops::orl, 3, 2},          {0x44, 0x45, Ops::orl, 2, 1},
    {0x46, 0x4F, Ops::orl, 1, 1},          {0x50, 0x50, Ops::jnc, 2, 2},
    {0x52, 0x52, Ops::anl, 2, 1},          {0x53, 0x53, Ops::anl, 3, 2},
    {0x54, 0x55, Ops::anl, 2, 1},          {0x56, 0x5F, Ops::anl, 1, 1},
    {0x60, 0x60, Ops::jz, 2, 2},           {0x62, 0x62, Ops::xrl, 2, 1},
    {0x63, 0x63, Ops::xrl, 3, 2},          {0x64, 0x65, Ops::xrl, 2, 1},
    {0x66, 0x6F, Ops::xrl, 1, 1},          {0x70, 0x70, Ops::jnz, 2, 2},
    {0x72, 0x72, Ops::orlC, 2, 2},         {0x73, 0x73, Ops::jmpIndirect, 1, 2},
    {0x74, 0x74, Ops::movImmediate, 2, 1}, {0x75, 0x75, Ops::movImmediate, 3, 2},
    {0x76, 0x7F, Ops::movImmediate, 2, 1}, {0x80, 0x80, Ops::sjmp, 2, 2},
    {0x82, 0x82, Ops::anlC, 2, 2},         {0x83, 0x83, Ops::movcPc, 1, 2},
    {0x84, 0x84, Ops::div, 1, 4},          {0x85, 0x85, Ops::movToDirect, 3, 2},
    {0x86, 0x8F, Ops::movToDirect, 2, 2},  {0x90, 0x90, Ops::movDptr, 3, 2},
    {0x92, 0x92, Ops::movBitC, 2, 2},      {0x93, 0x93, Ops::movcDptr, 1, 2},
    {0x94, 0x95, Ops::subb, 2, 1},         {0x96, 0x9F, Ops::subb, 1, 1},
    {0xA0, 0xA0, Ops::orlCNot, 2, 2},      {0xA2, 0xA2, Ops::movCBit, 2, 1},
    {0xA3, 0xA3, Ops::incDptr, 1, 2},      {0xA4, 0xA4, Ops::mul, 1, 4},
    {0xA5, 0xA5, Ops::nop, 1, 1},          {0xA6, 0xAF, Ops::movFromDirect, 2, 2},
    {0xB0, 0xB0, Ops::anlCNot, 2, 2},      {0xB2, 0xB2, Ops::cplBit, 2, 1},
    {0xB3, 0xB3, Ops::cplC, 1, 1},         {0xB4, 0xBF, Ops::cjne, 3, 2},
    {0xC0, 0xC0, Ops::push, 2, 2},         {0xC2, 0xC2, Ops::clrBit, 2, 1},
    {0xC3, 0xC3, Ops::clrC, 1, 1},         {0xC4, 0xC4, Ops::swap, 1, 1},
    {0xC5, 0xC5, Ops::xch, 2, 1},          {0xC6, 0xCF, Ops::xch, 1, 1},
    {0xD0, 0xD0, Ops::pop, 2, 2},          {0xD2, 0xD2, Ops::setbBit, 2, 1},
    {0xD3, 0xD3, Ops::setbC, 1, 1},        {0xD4, 0xD4, Ops::da, 1, 1},
    {0xD5, 0xD5, Ops::djnzDirect, 3, 2},   {0xD6, 0xD7, Ops::xchd, 1, 1},
    {0xD8, 0xDF, Ops::djnzReg, 2, 2},      {0xE0, 0xE0, Ops::movxRead, 1, 2},
    {0xE2, 0xE3, Ops::movxRead, 1, 2},     {0xE4, 0xE4, Ops::clrA, 1, 1},
    {0xE5, 0xE5, Ops::movToA, 2, 1},       {0xE6, 0xEF, Ops::movToA, 1, 1},
    {0xF0, 0xF0, Ops::movxWrite, 1, 2},    {0xF2, 0xF3, Ops::movxWrite, 1, 2},
    {0xF4, 0xF4, Ops::cplA, 1, 1},         {0xF5, 0xF5, Ops::movFromA, 2, 1},
    {0xF6, 0xFF, Ops::movFromA, 1, 1},
};

constexpr std::array<OpInfo, 256> buildTable() {
    std::array<OpInfo, 256> table{};
    for (const OpRange& r : kRanges) {
        for (int op = r.first; op <= r.last; ++op) {
            table[op] = {r.run, r.bytes, r.cycles};
        }
    }
    table[0x20].effectAtEnd = true;  // JB
    table[0x30].effectAtEnd = true;  // JNB
    for (int page = 0; page < 8; ++page) {
        table[page * 0x20 + 0x01] = {Ops::ajmp, 2, 2};
        table[page * 0x20 + 0x11] = {Ops::acall, 2, 2};
    }
    return table;
}

}  // namespace

constinit const std::array<OpInfo, 256> kOpTable = buildTable();

}  // namespace sim::mcs51
