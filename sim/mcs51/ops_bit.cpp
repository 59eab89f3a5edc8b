// Boolean instructions on C and on addressable bits. CLR, SETB, CPL and MOV bit,C read a port
// bit from its latch; MOV C,bit, ANL C and ORL C read the pin.

#include "sim/mcs51/ops.h"

namespace sim::mcs51 {

void Ops::clrBit(Core& c, std::uint8_t) {
    c.writeBit(c.fetch(), false);
}

void Ops::clrC(Core& c, std::uint8_t) {
    c.setCarry(false);
}

void Ops::setbBit(Core& c, std::uint8_t) {
    c.writeBit(c.fetch(), true);
}

void Ops::setbC(Core& c, std::uint8_t) {
    c.setCarry(true);
}

void Ops::cplBit(Core& c, std::uint8_t) {
    const std::uint8_t bit = c.fetch();
    c.writeBit(bit, !c.readBitLatch(bit));
}

void Ops::cplC(Core& c, std::uint8_t) {
    c.setCarry(!c.carry());
}

void Ops::anlC(Core& c, std::uint8_t) {
    const bool value = c.readBit(c.fetch());
    c.setCarry(c.carry() && value);
}

void Ops::anlCNot(Core& c, std::uint8_t) {
    const bool value = c.readBit(c.fetch());
    c.setCarry(c.carry() && !value);
}

void Ops::orlC(Core& c, std::uint8_t) {
    const bool value = c.readBit(c.fetch());
    c.setCarry(c.carry() || value);
}

void Ops::orlCNot(Core& c, std::uint8_t) {
    const bool value = c.readBit(c.fetch());
    c.setCarry(c.carry() || !value);
}

void Ops::movCBit(Core& c, std::uint8_t) {
    c.setCarry(c.readBit(c.fetch()));
}

void Ops::movBitC(Core& c, std::uint8_t) {
    c.writeBit(c.fetch(), c.carry());
}

}  // namespace sim::mcs51
