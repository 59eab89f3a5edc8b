// Logic: ORL, ANL, XRL, CLR A, CPL A, the rotates and SWAP.

#include "sim/mcs51/ops.h"

namespace sim::mcs51 {
// Low nibble 2: direct op= A, 3: direct op= #data (both read a port's latch), 4-F: A op= source.
template <typename Combine>
void Ops::logic(Core& c, std::uint8_t op, Combine combine) {
    // Shared body of ORL, ANL and XRL; combine gets the old destination value first and the
    // operand second.
    const int low = op & 0x0F;
    if (low == 2 || low == 3) {
        const std::uint8_t addr = c.fetch();
        // Byte order matters: the direct address comes first, and only the #data form takes a
        // further byte, so 43 90 0F ORs 0Fh into direct address 90h.
        const std::uint8_t operand = low == 2 ? c.sfrRaw(sfr::ACC) : c.fetch();
        c.writeDirect(addr, combine(c.readDirectLatch(addr), operand));
        return;
    }
    const std::uint8_t value = source(c, op);
    c.accRef() = combine(c.sfrRaw(sfr::ACC), value);
}

void Ops::orl(Core& c, std::uint8_t op) {
    // The cast is needed because | promotes both bytes to int.
    logic(c, op, [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a | b); });
}

void Ops::anl(Core& c, std::uint8_t op) {
    logic(c, op, [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a & b); });
}

void Ops::xrl(Core& c, std::uint8_t op) {
    logic(c, op, [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a ^ b); });
}

void Ops::clrA(Core& c, std::uint8_t) {
    c.accRef() = 0;
}

void Ops::cplA(Core& c, std::uint8_t) {
    // ~ works on an int, and the cast drops the upper bits: 0Fh becomes F0h.
    c.accRef() = static_cast<std::uint8_t>(~c.accRef());
}

void Ops::rr(Core& c, std::uint8_t) {
    std::uint8_t& a = c.accRef();
    // Bit 0 wraps to bit 7 and CY stays out of it: 01h becomes 80h.
    a = static_cast<std::uint8_t>(a >> 1 | a << 7);
}

void Ops::rrc(Core& c, std::uint8_t) {
    std::uint8_t& a = c.accRef();
    // The outgoing bit is saved before a is overwritten, and CY is replaced only after its old
    // value has entered at bit 7: 01h with CY clear becomes 00h with CY set.
    const bool out = (a & 0x01) != 0;
    a = static_cast<std::uint8_t>(a >> 1 | (c.carry() ? 0x80 : 0));
    c.setCarry(out);
}

void Ops::rl(Core& c, std::uint8_t) {
    std::uint8_t& a = c.accRef();
    // Bit 7 wraps to bit 0: 81h becomes 03h.
    a = static_cast<std::uint8_t>(a << 1 | a >> 7);
}

void Ops::rlc(Core& c, std::uint8_t) {
    std::uint8_t& a = c.accRef();
    // Mirror of rrc: 80h with CY set becomes 01h, and CY stays set.
    const bool out = (a & 0x80) != 0;
    a = static_cast<std::uint8_t>(a << 1 | (c.carry() ? 0x01 : 0));
    c.setCarry(out);
}

void Ops::swap(Core& c, std::uint8_t) {
    std::uint8_t& a = c.accRef();
    // Exchanges the two nibbles: A5h becomes 5Ah.
    a = static_cast<std::uint8_t>(a << 4 | a >> 4);
}

}  // namespace sim::mcs51
