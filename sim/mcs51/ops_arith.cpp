// Arithmetic: ADD, ADDC, SUBB, INC, DEC, MUL, DIV, DA.

#include "sim/mcs51/ops.h"

namespace sim::mcs51 {
namespace {

// Flags are worked out from the old acc, so acc is overwritten only after ac and ov are known. 7Fh
// + 01h without carry gives 80h: AC and OV set, CY clear.
void addTo(Core& c, std::uint8_t& acc, std::uint8_t value, bool carryIn) {
    const int cin = carryIn ? 1 : 0;
    const int sum = acc + value + cin;
    const bool ac = (acc & 0x0F) + (value & 0x0F) + cin > 0x0F;
    // Signed overflow: the operands agree in bit 7 but the sum's bit 7 differs from theirs.
    const bool ov = (~(acc ^ value) & (acc ^ sum) & 0x80) != 0;
    acc = static_cast<std::uint8_t>(sum);
    Ops::setFlags(c, sum > 0xFF, ac, ov);
}

}  // namespace

// Replaces CY, AC and OV together and keeps the other PSW bits, the register bank select among
// them. A caller that must preserve one of the three has to pass its current value back in.
void Ops::setFlags(Core& c, bool cy, bool ac, bool ov) {
    std::uint8_t& psw = c.sfrRef(sfr::PSW);
    psw =
        static_cast<std::uint8_t>((psw & ~(sfr::kCY | sfr::kAC | sfr::kOV)) | (cy ? sfr::kCY : 0) |
                                  (ac ? sfr::kAC : 0) | (ov ? sfr::kOV : 0));
}

void Ops::add(Core& c, std::uint8_t op) {
    const std::uint8_t value = source(c, op);
    addTo(c, c.accRef(), value, false);
}

void Ops::addc(Core& c, std::uint8_t op) {
    const std::uint8_t value = source(c, op);
    addTo(c, c.accRef(), value, c.carry());
}

void Ops::subb(Core& c, std::uint8_t op) {
    const std::uint8_t value = source(c, op);
    std::uint8_t& acc = c.accRef();
    const int borrow = c.carry() ? 1 : 0;
    const int diff = acc - value - borrow;
    // Half borrow, taken before acc changes: 10h - 01h compares 0 < 1, so AC is set and the result
    // is 0Fh.
    const bool ac = (acc & 0x0F) < (value & 0x0F) + borrow;
    const bool ov = ((acc ^ value) & (acc ^ diff) & 0x80) != 0;
    acc = static_cast<std::uint8_t>(diff);
    // A negative int difference means a borrow: 00h - 01h leaves FFh with CY set.
    setFlags(c, diff < 0, ac, ov);
}

// INC and DEC by low nibble: 4 A, 5 direct (a port through its latch), 6-7 @Ri, 8-F Rn.
void Ops::inc(Core& c, std::uint8_t op) {
    const int low = op & 0x0F;
    if (low == 4) {
        ++c.accRef();
    } else if (low == 5) {
        // The address byte is fetched once and kept, since both the read and the write back need
        // it and a second fetch would consume the next opcode.
        const std::uint8_t addr = c.fetch();
        c.writeDirect(addr, static_cast<std::uint8_t>(c.readDirectLatch(addr) + 1));
    } else if (low < 8) {
        const std::uint8_t addr = c.reg(low - 6);
        c.writeIndirect(addr, static_cast<std::uint8_t>(c.readIndirect(addr) + 1));
    } else {
        // Wraps from FFh to 00h without a setFlags call, so no carry is recorded.
        ++c.reg(low - 8);
    }
}

void Ops::dec(Core& c, std::uint8_t op) {
    const int low = op & 0x0F;
    if (low == 4) {
        --c.accRef();
    } else if (low == 5) {
        const std::uint8_t addr = c.fetch();
        c.writeDirect(addr, static_cast<std::uint8_t>(c.readDirectLatch(addr) - 1));
    } else if (low < 8) {
        const std::uint8_t addr = c.reg(low - 6);
        c.writeIndirect(addr, static_cast<std::uint8_t>(c.readIndirect(addr) - 1));
    } else {
        --c.reg(low - 8);
    }
}

void Ops::incDptr(Core& c, std::uint8_t) {
    // A DPL that wraps to 0 carries into DPH: 12FFh becomes 1300h, and FFFFh becomes 0000h.
    if (++c.sfrRef(sfr::DPL) == 0) {
        ++c.sfrRef(sfr::DPH);
    }
}

void Ops::mul(Core& c, std::uint8_t) {
    // Both factors are read before A and B are overwritten with the result. 50h * A0h = 3200h
    // leaves 00h in A, 32h in B and OV set.
    const int product = c.sfrRaw(sfr::ACC) * c.sfrRaw(sfr::B);
    c.accRef() = static_cast<std::uint8_t>(product);
    c.sfrRef(sfr::B) = static_cast<std::uint8_t>(product >> 8);
    // MUL does not affect AC, but setFlags rewrites it, so the present value is handed back.
    const bool ac = (c.sfrRaw(sfr::PSW) & sfr::kAC) != 0;
    setFlags(c, false, ac, product > 0xFF);
}

void Ops::div(Core& c, std::uint8_t) {
    const std::uint8_t divisor = c.sfrRaw(sfr::B);
    const bool ac = (c.sfrRaw(sfr::PSW) & sfr::kAC) != 0;
    if (divisor == 0) {
        // Division by zero: OV set, A and B undefined on the chip; left unchanged here.
        setFlags(c, false, ac, true);
        return;
    }
    // Copied before A receives the quotient, because the remainder needs it too: 251 / 18 leaves
    // 13 in A and 17 in B.
    const std::uint8_t dividend = c.sfrRaw(sfr::ACC);
    c.accRef() = static_cast<std::uint8_t>(dividend / divisor);
    c.sfrRef(sfr::B) = static_cast<std::uint8_t>(dividend % divisor);
    setFlags(c, false, ac, false);
}

void Ops::da(Core& c, std::uint8_t) {
    // Decimal adjust after ADD/ADDC: each correction may set CY, never clears it.
    int acc = c.sfrRaw(sfr::ACC);
    bool cy = c.carry();
    // Low digit first. After 99h + 01h A holds 9Ah, which becomes A0h here and 00h with CY set in
    // the high digit step.
    if ((acc & 0x0F) > 9 || (c.sfrRaw(sfr::PSW) & sfr::kAC) != 0) {
        acc += 0x06;
        cy = cy || acc > 0xFF;
        acc &= 0xFF;
    }
    // Tests the value already corrected by the low digit step. A carry out of that step also
    // forces this one: FAh + 06h wraps to 00h with cy true.
    if ((acc & 0xF0) > 0x90 || cy) {
        acc += 0x60;
        cy = cy || acc > 0xFF;
        acc &= 0xFF;
    }
    c.accRef() = static_cast<std::uint8_t>(acc);
    c.setCarry(cy);
}

}  // namespace sim::mcs51
