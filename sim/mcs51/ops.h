#pragma once
// The instruction handlers and the opcode table (internal to the core). Each handler is entered
// with PC just past the opcode byte and fetches its own operands; the table gives every opcode's
// length in bytes and its machine cycles.

#include <array>
#include <cstdint>

#include "sim/mcs51/core.h"

namespace sim::mcs51 {

using OpHandler = void (*)(Core&, std::uint8_t opcode);

struct OpInfo {
    OpHandler run;
    std::uint8_t bytes;
    std::uint8_t cycles;
    // Takes effect at the end of its last cycle rather than in its first (JB, JNB test their
    // bit after both cycles have counted).
    bool effectAtEnd = false;
};

extern const std::array<OpInfo, 256> kOpTable;

struct Ops {
    // Operand of the arithmetic and logic groups by the opcode's low nibble:
    // 4 #data, 5 direct, 6-7 @Ri, 8-F Rn.
    static std::uint8_t source(Core& c, std::uint8_t op) {
        const int low = op & 0x0F;
        if (low >= 8) {
            return c.reg(low - 8);
        }
        if (low >= 6) {
            return c.readIndirect(c.reg(low - 6));
        }
        if (low == 5) {
            return c.readDirect(c.fetch());
        }
        return c.fetch();
    }
    static void jumpRelative(Core& c, std::uint8_t rel) {
        c.pc_ = static_cast<std::uint16_t>(c.pc_ + static_cast<std::int8_t>(rel));
    }
    static void setFlags(Core& c, bool cy, bool ac, bool ov);

    // ops_arith.cpp
    static void add(Core& c, std::uint8_t op);
    static void addc(Core& c, std::uint8_t op);
    static void subb(Core& c, std::uint8_t op);
    static void inc(Core& c, std::uint8_t op);
    static void dec(Core& c, std::uint8_t op);
    static void incDptr(Core& c, std::uint8_t op);
    static void mul(Core& c, std::uint8_t op);
    static void div(Core& c, std::uint8_t op);
    static void da(Core& c, std::uint8_t op);

    // ops_logic.cpp
    template <typename Combine>
    static void logic(Core& c, std::uint8_t op, Combine combine);
    static void orl(Core& c, std::uint8_t op);
    static void anl(Core& c, std::uint8_t op);
    static void xrl(Core& c, std::uint8_t op);
    static void clrA(Core& c, std::uint8_t op);
    static void cplA(Core& c, std::uint8_t op);
    static void rr(Core& c, std::uint8_t op);
    static void rrc(Core& c, std::uint8_t op);
    static void rl(Core& c, std::uint8_t op);
    static void rlc(Core& c, std::uint8_t op);
    static void swap(Core& c, std::uint8_t op);

    // ops_transfer.cpp
    static void movImmediate(Core& c, std::uint8_t op);
    static void movToDirect(Core& c, std::uint8_t op);
    static void movFromDirect(Core& c, std::uint8_t op);
    static void movToA(Core& c, std::uint8_t op);
    static void movFromA(Core& c, std::uint8_t op);
    static void movDptr(Core& c, std::uint8_t op);
    static void movcPc(Core& c, std::uint8_t op);
    static void movcDptr(Core& c, std::uint8_t op);
    static void movxRead(Core& c, std::uint8_t op);
    static void movxWrite(Core& c, std::uint8_t op);
    static void push(Core& c, std::uint8_t op);
    static void pop(Core& c, std::uint8_t op);
    static void xch(Core& c, std::uint8_t op);
    static void xchd(Core& c, std::uint8_t op);

    // ops_bit.cpp
    static void clrBit(Core& c, std::uint8_t op);
    static void clrC(Core& c, std::uint8_t op);
    static void setbBit(Core& c, std::uint8_t op);
    static void setbC(Core& c, std::uint8_t op);
    static void cplBit(Core& c, std::uint8_t op);
    static void cplC(Core& c, std::uint8_t op);
    static void anlC(Core& c, std::uint8_t op);
    static void anlCNot(Core& c, std::uint8_t op);
    static void orlC(Core& c, std::uint8_t op);
    static void orlCNot(Core& c, std::uint8_t op);
    static void movCBit(Core& c, std::uint8_t op);
    static void movBitC(Core& c, std::uint8_t op);

    // ops_branch.cpp
    static void nop(Core& c, std::uint8_t op);
    static void ajmp(Core& c, std::uint8_t op);
    static void acall(Core& c, std::uint8_t op);
    static void ljmp(Core& c, std::uint8_t op);
    static void lcall(Core& c, std::uint8_t op);
    static void ret(Core& c, std::uint8_t op);
    static void reti(Core& c, std::uint8_t op);
    static void sjmp(Core& c, std::uint8_t op);
    static void jmpIndirect(Core& c, std::uint8_t op);
    static void jc(Core& c, std::uint8_t op);
    static void jnc(Core& c, std::uint8_t op);
    static void jz(Core& c, std::uint8_t op);
    static void jnz(Core& c, std::uint8_t op);
    static void jb(Core& c, std::uint8_t op);
    static void jnb(Core& c, std::uint8_t op);
    static void jbc(Core& c, std::uint8_t op);
    static void cjne(Core& c, std::uint8_t op);
    static void djnzDirect(Core& c, std::uint8_t op);
    static void djnzReg(Core& c, std::uint8_t op);
};

}  // namespace sim::mcs51
