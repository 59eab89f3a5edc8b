// One instruction at a time: opcode bytes and a starting state in, registers, flags, memory,
// PC and machine cycles out. Every internal RAM byte not named in the expectation must be left
// alone.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/mcs51/core.h"

namespace sim::mcs51 {
namespace {

using namespace sfr;

struct State {
    std::optional<std::uint8_t> a{}, b{}, psw{}, sp{};
    std::optional<std::uint16_t> dptr{};
    std::vector<std::pair<int, std::uint8_t>> r{};  // R0-R7 of the bank PSW selects
    std::vector<std::pair<std::uint8_t, std::uint8_t>> iram{};
    std::vector<std::pair<std::uint8_t, std::uint8_t>> sfr{};  // registers (port latches)
    std::vector<std::pair<int, std::uint8_t>> portInput{};     // set-up only
};

struct InstructionCase {
    const char* name;
    std::vector<std::uint8_t> code;
    State before;
    State after;
    std::uint16_t pc;  // after the instruction
    int cycles;
    std::uint16_t origin = 0;
};

void PrintTo(const InstructionCase& c, std::ostream* os) {
    *os << c.name;
}

const InstructionCase kCases[] = {
    // clang-format off
    // Arithmetic and flags (PSW as read, parity included).
    {"ADD #data: AC and OV", {0x24, 0x01}, {.a = 0x7F}, {.a = 0x80, .psw = kAC | kOV | kP}, 2, 1},
    {"ADD Rn: carry out", {0x2B},
     {.a = 0xFF, .r = {{3, 0x01}}}, {.a = 0x00, .psw = kCY | kAC}, 1, 1},
    {"ADD direct: OV with carry", {0x25, 0x30},
     {.a = 0x80, .iram = {{0x30, 0x80}}}, {.a = 0x00, .psw = kCY | kOV}, 2, 1},
    {"ADDC @R0 adds the carry", {0x36},
     {.a = 0x01, .psw = kCY, .r = {{0, 0x40}}, .iram = {{0x40, 0x0E}}},
     {.a = 0x10, .psw = kAC | kP}, 1, 1},
    {"ADDC Rn without carry", {0x3F},
     {.a = 0x10, .r = {{7, 0x20}}}, {.a = 0x30, .psw = 0x00}, 1, 1},
    {"SUBB #data: OV and AC", {0x94, 0x01}, {.a = 0x80}, {.a = 0x7F, .psw = kAC | kOV | kP}, 2, 1},
    {"SUBB Rn: borrow in and out", {0x99},
     {.a = 0x00, .psw = kCY, .r = {{1, 0x00}}}, {.a = 0xFF, .psw = kCY | kAC}, 1, 1},
    {"SUBB direct: borrow, no AC", {0x95, 0x30},
     {.a = 0x10, .iram = {{0x30, 0x20}}}, {.a = 0xF0, .psw = kCY}, 2, 1},
    {"SUBB @R1", {0x97},
     {.a = 0x50, .r = {{1, 0x41}}, .iram = {{0x41, 0x30}}}, {.a = 0x20, .psw = kP}, 1, 1},
    {"INC A leaves flags", {0x04}, {.a = 0xFF, .psw = kCY}, {.a = 0x00, .psw = kCY}, 1, 1},
    {"INC direct on a port reads the latch", {0x05, 0x90},
     {.sfr = {{P1, 0x0F}}, .portInput = {{1, 0x00}}}, {.sfr = {{P1, 0x10}}}, 2, 1},
    {"INC @R1 wraps", {0x07},
     {.r = {{1, 0x50}}, .iram = {{0x50, 0xFF}}}, {.iram = {{0x50, 0x00}}}, 1, 1},
    {"DEC Rn in bank 2", {0x1F},
     {.psw = 0x10, .r = {{7, 0x00}}}, {.psw = 0x10, .iram = {{0x17, 0xFF}}}, 1, 1},
    {"DEC direct", {0x15, 0x7F}, {.iram = {{0x7F, 0x01}}}, {.iram = {{0x7F, 0x00}}}, 2, 1},
    {"DEC A", {0x14}, {.a = 0x00}, {.a = 0xFF, .psw = 0x00}, 1, 1},
    {"DEC @R0", {0x16}, {.r = {{0, 0x33}}, .iram = {{0x33, 0x10}}}, {.iram = {{0x33, 0x0F}}}, 1, 1},
    {"INC DPTR carries into DPH", {0xA3}, {.dptr = 0x00FF}, {.dptr = 0x0100}, 1, 2},
    {"INC DPTR wraps", {0xA3}, {.dptr = 0xFFFF}, {.dptr = 0x0000}, 1, 2},
    {"MUL AB: OV on a 16-bit product, CY cleared", {0xA4},
     {.a = 0x50, .b = 0xA0, .psw = kCY}, {.a = 0x00, .b = 0x32, .psw = kOV}, 1, 4},
    {"MUL AB: small product", {0xA4},
     {.a = 3, .b = 4, .psw = kOV | kAC}, {.a = 12, .b = 0, .psw = kAC}, 1, 4},
    {"DIV AB", {0x84}, {.a = 251, .b = 18, .psw = kCY | kOV}, {.a = 13, .b = 17, .psw = kP}, 1, 4},
    {"DIV AB by zero sets OV", {0x84},
     {.a = 0x12, .b = 0, .psw = kCY}, {.a = 0x12, .b = 0, .psw = kOV}, 1, 4},
    {"DA: both nibbles, carry out", {0xD4}, {.a = 0xBD}, {.a = 0x23, .psw = kCY | kP}, 1, 1},
    {"DA: AC from the low nibble", {0xD4},
     {.a = 0x10, .psw = kAC}, {.a = 0x16, .psw = kAC | kP}, 1, 1},
    {"DA: high nibble over 9", {0xD4}, {.a = 0xA0}, {.a = 0x00, .psw = kCY}, 1, 1},
    {"DA: low correction carries out", {0xD4}, {.a = 0xFA}, {.a = 0x60, .psw = kCY}, 1, 1},
    {"DA: CY stays set", {0xD4}, {.a = 0x12, .psw = kCY}, {.a = 0x72, .psw = kCY}, 1, 1},
    {"DA: nothing to adjust", {0xD4}, {.a = 0x45}, {.a = 0x45, .psw = kP}, 1, 1},

    // Logic and rotates.
    {"ANL A,#data", {0x54, 0x3C}, {.a = 0xF0}, {.a = 0x30, .psw = 0}, 2, 1},
    {"ANL A,Rn", {0x5A}, {.a = 0xFF, .r = {{2, 0x81}}}, {.a = 0x81}, 1, 1},
    {"ANL direct,#data", {0x53, 0x30, 0x0F},
     {.iram = {{0x30, 0x3C}}}, {.iram = {{0x30, 0x0C}}}, 3, 2},
    {"ORL direct,A on a port uses the latch", {0x42, 0x90},
     {.a = 0x80, .sfr = {{P1, 0x01}}, .portInput = {{1, 0x00}}}, {.sfr = {{P1, 0x81}}}, 2, 1},
    {"ORL A,direct reads port pins", {0x45, 0x90},
     {.a = 0x10, .portInput = {{1, 0x0F}}}, {.a = 0x1F}, 2, 1},
    {"ORL A,@R0", {0x46}, {.a = 0x01, .r = {{0, 0x60}}, .iram = {{0x60, 0x02}}}, {.a = 0x03}, 1, 1},
    {"XRL direct,#data", {0x63, 0x20, 0x0F},
     {.iram = {{0x20, 0xFF}}}, {.iram = {{0x20, 0xF0}}}, 3, 2},
    {"XRL A,#data", {0x64, 0xFF}, {.a = 0x0F}, {.a = 0xF0, .psw = 0}, 2, 1},
    {"XRL direct,A", {0x62, 0x31},
     {.a = 0x11, .iram = {{0x31, 0x10}}}, {.iram = {{0x31, 0x01}}}, 2, 1},
    {"CLR A", {0xE4}, {.a = 0x5A}, {.a = 0x00, .psw = 0}, 1, 1},
    {"CPL A", {0xF4}, {.a = 0x55}, {.a = 0xAA}, 1, 1},
    {"RL A", {0x23}, {.a = 0x81, .psw = 0}, {.a = 0x03, .psw = 0}, 1, 1},
    {"RR A", {0x03}, {.a = 0x01}, {.a = 0x80, .psw = kP}, 1, 1},
    {"RLC A", {0x33}, {.a = 0x80}, {.a = 0x00, .psw = kCY}, 1, 1},
    {"RRC A", {0x13}, {.a = 0x01, .psw = kCY}, {.a = 0x80, .psw = kCY | kP}, 1, 1},
    {"SWAP A", {0xC4}, {.a = 0x12}, {.a = 0x21}, 1, 1},

    // Data transfer.
    {"MOV A,#data sets parity", {0x74, 0x01}, {}, {.a = 0x01, .psw = kP}, 2, 1},
    {"MOV direct,#data to ACC keeps parity live", {0x75, 0xE0, 0x03},
     {.a = 0x01}, {.a = 0x03, .psw = 0}, 3, 2},
    {"MOV PSW,#data: P is read-only", {0x75, 0xD0, 0x01}, {.a = 0x00}, {.psw = 0x00}, 3, 2},
    {"MOV @R0,#data", {0x76, 0x99}, {.r = {{0, 0x45}}}, {.iram = {{0x45, 0x99}}}, 2, 1},
    {"MOV Rn,#data in bank 3", {0x7D, 0x42}, {.psw = 0x18}, {.iram = {{0x1D, 0x42}}}, 2, 1},
    {"MOV direct,direct takes the source first", {0x85, 0x30, 0x40},
     {.iram = {{0x30, 0x77}}}, {.iram = {{0x40, 0x77}}}, 3, 2},
    {"MOV direct,@R1", {0x87, 0x40},
     {.r = {{1, 0x30}}, .iram = {{0x30, 0x66}}}, {.iram = {{0x40, 0x66}}}, 2, 2},
    {"MOV direct,Rn", {0x8A, 0xF0}, {.r = {{2, 0x5A}}}, {.b = 0x5A}, 2, 2},
    {"MOV @R0,direct", {0xA6, 0x30},
     {.r = {{0, 0x50}}, .iram = {{0x30, 0x12}}}, {.iram = {{0x50, 0x12}}}, 2, 2},
    {"MOV Rn,direct", {0xAE, 0x30}, {.iram = {{0x30, 0x34}}}, {.r = {{6, 0x34}}}, 2, 2},
    {"MOV A,direct reads port pins", {0xE5, 0xB0}, {.portInput = {{3, 0xF0}}}, {.a = 0xF0}, 2, 1},
    {"MOV A,@R1", {0xE7}, {.r = {{1, 0x70}}, .iram = {{0x70, 0x3C}}}, {.a = 0x3C}, 1, 1},
    {"MOV A,Rn", {0xEC}, {.r = {{4, 0x07}}}, {.a = 0x07, .psw = kP}, 1, 1},
    {"MOV direct,A", {0xF5, 0x31}, {.a = 0x09}, {.iram = {{0x31, 0x09}}}, 2, 1},
    {"MOV @R1,A", {0xF7}, {.a = 0x09, .r = {{1, 0x32}}}, {.iram = {{0x32, 0x09}}}, 1, 1},
    {"MOV Rn,A", {0xF9}, {.a = 0x0A}, {.r = {{1, 0x0A}}}, 1, 1},
    {"MOV DPTR,#data16", {0x90, 0x12, 0x34}, {}, {.dptr = 0x1234}, 3, 2},
    {"MOVC A,@A+PC reads past the instruction", {0x83, 0x00, 0x00, 0x77},
     {.a = 0x02}, {.a = 0x77}, 1, 2},
    {"MOVC A,@A+DPTR", {0x93, 0x00, 0x00, 0x00, 0x5A},
     {.a = 0x01, .dptr = 0x0003}, {.a = 0x5A}, 1, 2},
    {"MOVC beyond the code reads FF", {0x93}, {.a = 0x00, .dptr = 0xFFF0}, {.a = 0xFF}, 1, 2},
    {"PUSH increments SP first", {0xC0, 0x30},
     {.sp = 0x07, .iram = {{0x30, 0xAB}}}, {.sp = 0x08, .iram = {{0x08, 0xAB}}}, 2, 2},
    {"PUSH SP stores the new SP", {0xC0, 0x81},
     {.sp = 0x20}, {.sp = 0x21, .iram = {{0x21, 0x21}}}, 2, 2},
    {"POP", {0xD0, 0x30},
     {.sp = 0x08, .iram = {{0x08, 0xCD}}}, {.sp = 0x07, .iram = {{0x30, 0xCD}}}, 2, 2},
    {"POP SP takes the popped value", {0xD0, 0x81},
     {.sp = 0x40, .iram = {{0x40, 0x55}}}, {.sp = 0x55}, 2, 2},
    {"XCH A,Rn", {0xCC}, {.a = 0x11, .r = {{4, 0x22}}}, {.a = 0x22, .r = {{4, 0x11}}}, 1, 1},
    {"XCH A,direct", {0xC5, 0x30},
     {.a = 0x11, .iram = {{0x30, 0x33}}}, {.a = 0x33, .iram = {{0x30, 0x11}}}, 2, 1},
    {"XCH A,@R0", {0xC6},
     {.a = 0x01, .r = {{0, 0x50}}, .iram = {{0x50, 0x02}}}, {.a = 0x02, .iram = {{0x50, 0x01}}}, 1,
     1},
    {"XCHD A,@R1", {0xD7},
     {.a = 0x12, .r = {{1, 0x50}}, .iram = {{0x50, 0x34}}}, {.a = 0x14, .iram = {{0x50, 0x32}}}, 1,
     1},

    // Boolean instructions.
    {"SETB bit in RAM", {0xD2, 0x00}, {.iram = {{0x20, 0x00}}}, {.iram = {{0x20, 0x01}}}, 2, 1},
    {"CLR bit 7Fh", {0xC2, 0x7F}, {.iram = {{0x2F, 0xFF}}}, {.iram = {{0x2F, 0x7F}}}, 2, 1},
    {"CPL ACC.7", {0xB2, 0xE7}, {.a = 0x00}, {.a = 0x80}, 2, 1},
    {"CPL P1.1 works on the latch", {0xB2, 0x91},
     {.sfr = {{P1, 0xFF}}, .portInput = {{1, 0x00}}}, {.sfr = {{P1, 0xFD}}}, 2, 1},
    {"SETB C", {0xD3}, {}, {.psw = kCY}, 1, 1},
    {"CLR C", {0xC3}, {.psw = kCY | kAC}, {.psw = kAC}, 1, 1},
    {"CPL C", {0xB3}, {.psw = kCY}, {.psw = 0}, 1, 1},
    {"ANL C,bit", {0x82, 0x00}, {.psw = kCY, .iram = {{0x20, 0x00}}}, {.psw = 0}, 2, 2},
    {"ANL C,/bit", {0xB0, 0x00}, {.psw = kCY, .iram = {{0x20, 0x00}}}, {.psw = kCY}, 2, 2},
    {"ORL C,bit", {0x72, 0x08}, {.iram = {{0x21, 0x01}}}, {.psw = kCY}, 2, 2},
    {"ORL C,/bit", {0xA0, 0x08}, {.iram = {{0x21, 0x01}}}, {.psw = 0}, 2, 2},
    {"MOV C,bit reads the pin", {0xA2, 0x90},
     {.psw = kCY, .portInput = {{1, 0xFE}}}, {.psw = 0}, 2, 1},
    {"MOV bit,C keeps the other latch bits", {0x92, 0x90},
     {.sfr = {{P1, 0xFF}}, .portInput = {{1, 0x00}}}, {.sfr = {{P1, 0xFE}}}, 2, 2},
    {"MOV bit,C into RAM", {0x92, 0x0F},
     {.psw = kCY, .iram = {{0x21, 0x00}}}, {.iram = {{0x21, 0x80}}}, 2, 2},

    // Branching.
    {"AJMP within the 2 KB page", {0x21, 0x34}, {}, {}, 0x0934, 2, 0x0800},
    {"AJMP uses the page of the next instruction", {0x01, 0x10}, {}, {}, 0x0810, 2, 0x07FE},
    {"ACALL pushes the return address", {0xF1, 0xFF},
     {.sp = 0x07}, {.sp = 0x09, .iram = {{0x08, 0x02}, {0x09, 0x00}}}, 0x07FF, 2},
    {"LJMP", {0x02, 0x12, 0x34}, {}, {}, 0x1234, 2},
    {"LCALL", {0x12, 0x12, 0x34},
     {.sp = 0x30}, {.sp = 0x32, .iram = {{0x31, 0x03}, {0x32, 0x00}}}, 0x1234, 2},
    {"RET", {0x22}, {.sp = 0x09, .iram = {{0x08, 0x34}, {0x09, 0x12}}}, {.sp = 0x07}, 0x1234, 2},
    {"SJMP back to itself", {0x80, 0xFE}, {}, {}, 0x0000, 2},
    {"SJMP forward", {0x80, 0x7F}, {}, {}, 0x0081, 2},
    {"JMP @A+DPTR", {0x73}, {.a = 0x10, .dptr = 0x1000}, {}, 0x1010, 2},
    {"JC taken", {0x40, 0x10}, {.psw = kCY}, {}, 0x12, 2},
    {"JC not taken", {0x40, 0x10}, {}, {}, 0x02, 2},
    {"JNC taken backwards", {0x50, 0xF0}, {}, {}, 0xFFF2, 2, 0x0000},
    {"JZ taken", {0x60, 0x05}, {.a = 0}, {}, 0x07, 2},
    {"JNZ not taken", {0x70, 0x05}, {.a = 0}, {}, 0x02, 2},
    {"JB taken", {0x20, 0x00, 0x05}, {.iram = {{0x20, 0x01}}}, {}, 0x08, 2},
    {"JB on a port reads the pin", {0x20, 0x90, 0x05}, {.portInput = {{1, 0x00}}}, {}, 0x03, 2},
    {"JNB taken", {0x30, 0x01, 0x05}, {.iram = {{0x20, 0x00}}}, {}, 0x08, 2},
    {"JBC taken clears the bit", {0x10, 0x07, 0x05},
     {.iram = {{0x20, 0x80}}}, {.iram = {{0x20, 0x00}}}, 0x08, 2},
    {"JBC on a port tests the latch", {0x10, 0x90, 0x05},
     {.sfr = {{P1, 0xFF}}, .portInput = {{1, 0x00}}}, {.sfr = {{P1, 0xFE}}}, 0x08, 2},
    {"JBC not taken", {0x10, 0x07, 0x05}, {.iram = {{0x20, 0x7F}}}, {}, 0x03, 2},
    {"CJNE A,#data below: jump, CY", {0xB4, 0x06, 0x10}, {.a = 5}, {.psw = kCY}, 0x13, 2},
    {"CJNE A,#data equal: CY clear", {0xB4, 0x06, 0x10}, {.a = 6, .psw = kCY}, {.psw = 0}, 0x03, 2},
    {"CJNE A,direct", {0xB5, 0x30, 0x10},
     {.a = 0x80, .iram = {{0x30, 0x7F}}}, {.psw = kP}, 0x13, 2},
    {"CJNE @R0,#data", {0xB6, 0x20, 0xFD},
     {.r = {{0, 0x40}}, .iram = {{0x40, 0x10}}}, {.psw = kCY}, 0x00, 2},
    {"CJNE Rn,#data", {0xBF, 0x7F, 0x02}, {.r = {{7, 0x80}}}, {.psw = 0}, 0x05, 2},
    {"DJNZ Rn to zero falls through", {0xDA, 0xFE}, {.r = {{2, 1}}}, {.r = {{2, 0}}}, 0x02, 2},
    {"DJNZ Rn loops", {0xDA, 0xFE}, {.r = {{2, 2}}}, {.r = {{2, 1}}}, 0x00, 2},
    {"DJNZ direct", {0xD5, 0x30, 0xFD},
     {.iram = {{0x30, 0x00}}}, {.iram = {{0x30, 0xFF}}}, 0x00, 2},
    {"DJNZ direct on a port uses the latch", {0xD5, 0x90, 0x10},
     {.sfr = {{P1, 0x01}}, .portInput = {{1, 0x00}}}, {.sfr = {{P1, 0x00}}}, 0x03, 2},
    {"NOP", {0x00}, {}, {}, 1, 1},
    {"A5h runs as a NOP", {0xA5}, {.a = 0x12}, {.a = 0x12}, 1, 1},
    // clang-format on
};

class InstructionTest : public ::testing::TestWithParam<InstructionCase> {};

TEST_P(InstructionTest, Executes) {
    const InstructionCase& c = GetParam();
    std::vector<std::uint8_t> code(0x1000, 0x00);
    std::copy(c.code.begin(), c.code.end(), code.begin() + c.origin);
    Core core(code, {.variant = Variant::i8052});
    core.setPc(c.origin);
    for (int addr = 0; addr < 256; ++addr) {  // a recognisable pattern
        core.setIram(static_cast<std::uint8_t>(addr), static_cast<std::uint8_t>(addr * 7 + 3));
    }
    const State& in = c.before;
    if (in.psw)
        core.setSfr(PSW, *in.psw);
    if (in.a)
        core.setSfr(ACC, *in.a);
    if (in.b)
        core.setSfr(B, *in.b);
    if (in.sp)
        core.setSfr(SP, *in.sp);
    if (in.dptr) {
        core.setSfr(DPH, static_cast<std::uint8_t>(*in.dptr >> 8));
        core.setSfr(DPL, static_cast<std::uint8_t>(*in.dptr));
    }
    for (auto [n, v] : in.r)
        core.setIram(static_cast<std::uint8_t>((core.psw() & kRS) | n), v);
    for (auto [addr, v] : in.iram)
        core.setIram(addr, v);
    for (auto [addr, v] : in.sfr)
        core.setSfr(addr, v);
    for (auto [port, v] : in.portInput)
        core.setPortInput(port, v);
    std::array<std::uint8_t, 256> ramBefore{};
    for (int i = 0; i < 256; ++i)
        ramBefore[i] = core.iram(static_cast<std::uint8_t>(i));

    EXPECT_EQ(core.step(), c.cycles);
    EXPECT_EQ(core.pc(), c.pc);

    const State& out = c.after;
    if (out.a) {
        EXPECT_EQ(core.a(), *out.a);
    }
    if (out.b) {
        EXPECT_EQ(core.b(), *out.b);
    }
    if (out.psw) {
        EXPECT_EQ(core.psw(), *out.psw);
    }
    if (out.sp) {
        EXPECT_EQ(core.sp(), *out.sp);
    }
    if (out.dptr) {
        EXPECT_EQ(core.dptr(), *out.dptr);
    }
    for (auto [addr, v] : out.sfr)
        EXPECT_EQ(core.sfr(addr), v) << "SFR " << int(addr);
    std::array<std::optional<std::uint8_t>, 256> ramExpected{};
    for (auto [n, v] : out.r)
        ramExpected[(core.psw() & kRS) | n] = v;
    for (auto [addr, v] : out.iram)
        ramExpected[addr] = v;
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t want = ramExpected[i].value_or(ramBefore[i]);
        EXPECT_EQ(core.iram(static_cast<std::uint8_t>(i)), want) << "RAM " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Mcs51, InstructionTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p != 0; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name + "_" + std::to_string(info.index);
});

}  // namespace
}  // namespace sim::mcs51
