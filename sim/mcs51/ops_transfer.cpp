// Data transfer: MOV in all its forms, MOVC, MOVX, PUSH, POP, XCH, XCHD.

#include "sim/mcs51/ops.h"

namespace sim::mcs51 {

// 74 A,#  75 direct,#  76-77 @Ri,#  78-7F Rn,#
void Ops::movImmediate(Core& c, std::uint8_t op) {
    const int low = op & 0x0F;
    if (low == 4) {
        c.accRef() = c.fetch();
    } else if (low == 5) {
        const std::uint8_t addr = c.fetch();
        c.writeDirect(addr, c.fetch());
    } else if (low < 8) {
        c.writeIndirect(c.reg(low - 6), c.fetch());
    } else {
        c.reg(low - 8) = c.fetch();
    }
}

// 85 direct,direct (source byte first)  86-87 direct,@Ri  88-8F direct,Rn
void Ops::movToDirect(Core& c, std::uint8_t op) {
    const int low = op & 0x0F;
    if (low == 5) {
        const std::uint8_t from = c.fetch();
        const std::uint8_t value = c.readDirect(from);
        c.writeDirect(c.fetch(), value);
        return;
    }
    const std::uint8_t value = low < 8 ? c.readIndirect(c.reg(low - 6)) : c.reg(low - 8);
    c.writeDirect(c.fetch(), value);
}

// A6-A7 @Ri,direct  A8-AF Rn,direct
void Ops::movFromDirect(Core& c, std::uint8_t op) {
    const int low = op & 0x0F;
    const std::uint8_t value = c.readDirect(c.fetch());
    if (low < 8) {
        c.writeIndirect(c.reg(low - 6), value);
    } else {
        c.reg(low - 8) = value;
    }
}

// E5 A,direct  E6-E7 A,@Ri  E8-EF A,Rn
void Ops::movToA(Core& c, std::uint8_t op) {
    const std::uint8_t value = source(c, op);
    c.accRef() = value;
}

// F5 direct,A  F6-F7 @Ri,A  F8-FF Rn,A
void Ops::movFromA(Core& c, std::uint8_t op) {
    const int low = op & 0x0F;
    const std::uint8_t a = c.sfrRaw(sfr::ACC);
    if (low == 5) {
        c.writeDirect(c.fetch(), a);
    } else if (low < 8) {
        c.writeIndirect(c.reg(low - 6), a);
    } else {
        c.reg(low - 8) = a;
    }
}

void Ops::movDptr(Core& c, std::uint8_t) {
    c.sfrRef(sfr::DPH) = c.fetch();
    c.sfrRef(sfr::DPL) = c.fetch();
}

void Ops::movcPc(Core& c, std::uint8_t) {
    c.accRef() = c.codeAt(static_cast<std::uint16_t>(c.pc_ + c.sfrRaw(sfr::ACC)));
}

void Ops::movcDptr(Core& c, std::uint8_t) {
    c.accRef() = c.codeAt(static_cast<std::uint16_t>(c.dptr() + c.sfrRaw(sfr::ACC)));
}

namespace {

// MOVX address: E0/F0 @DPTR; E2-E3/F2-F3 @Ri with P2 as the high byte.
std::uint16_t xdataAddress(const Core& c, std::uint8_t op) {
    if ((op & 0x0F) == 0) {
        return c.dptr();
    }
    return static_cast<std::uint16_t>(c.sfr(sfr::P2) << 8 | c.r(op & 1));
}

}  // namespace

void Ops::movxRead(Core& c, std::uint8_t op) {
    c.accRef() = c.readXdata(xdataAddress(c, op));
}

void Ops::movxWrite(Core& c, std::uint8_t op) {
    c.writeXdata(xdataAddress(c, op), c.sfrRaw(sfr::ACC));
}

void Ops::push(Core& c, std::uint8_t) {
    const std::uint8_t addr = c.fetch();
    // SP is incremented before the source is read, so PUSH SP stores the new SP.
    const auto sp = static_cast<std::uint8_t>(c.sfrRaw(sfr::SP) + 1);
    c.sfrRef(sfr::SP) = sp;
    c.writeIndirect(sp, c.readDirect(addr));
}

void Ops::pop(Core& c, std::uint8_t) {
    const std::uint8_t addr = c.fetch();
    c.writeDirect(addr, c.pop());  // POP SP: the popped value wins over the decrement
}

// C5 A,direct  C6-C7 A,@Ri  C8-CF A,Rn
void Ops::xch(Core& c, std::uint8_t op) {
    const int low = op & 0x0F;
    const std::uint8_t a = c.sfrRaw(sfr::ACC);
    if (low == 5) {
        const std::uint8_t addr = c.fetch();
        c.accRef() = c.readDirect(addr);
        c.writeDirect(addr, a);
    } else if (low < 8) {
        const std::uint8_t addr = c.reg(low - 6);
        c.accRef() = c.readIndirect(addr);
        c.writeIndirect(addr, a);
    } else {
        c.accRef() = c.reg(low - 8);
        c.reg(low - 8) = a;
    }
}

void Ops::xchd(Core& c, std::uint8_t op) {
    const std::uint8_t addr = c.reg(op & 1);
    const std::uint8_t a = c.sfrRaw(sfr::ACC);
    const std::uint8_t m = c.readIndirect(addr);
    c.accRef() = static_cast<std::uint8_t>((a & 0xF0) | (m & 0x0F));
    c.writeIndirect(addr, static_cast<std::uint8_t>((m & 0xF0) | (a & 0x0F)));
}

}  // namespace sim::mcs51
