// Program branching: jumps, calls, returns, conditional jumps, CJNE, DJNZ, NOP.

#include "sim/mcs51/ops.h"

namespace sim::mcs51 {
void Ops::nop(Core&, std::uint8_t) {}

// AJMP/ACALL: the opcode's top 3 bits and the operand give 11 address bits within the 2 KB
// page of the next instruction.
void Ops::ajmp(Core& c, std::uint8_t op) {
    const std::uint8_t low = c.fetch();
    // PC is already past the operand here, so an AJMP in the last two bytes of a page jumps within
    // the following page. At 1000h, opcode E1h with operand 34h gives 1000h | 700h | 34h = 1734h.
    c.pc_ = static_cast<std::uint16_t>((c.pc_ & 0xF800) | (op & 0xE0) << 3 | low);
}

void Ops::acall(Core& c, std::uint8_t op) {
    const std::uint8_t low = c.fetch();
    // The return address is that of the next instruction, so the operand must be fetched before
    // the pushes. Low byte goes first, high byte second; ret pops them in the opposite order.
    c.push(static_cast<std::uint8_t>(c.pc_ & 0xFF));
    c.push(static_cast<std::uint8_t>(c.pc_ >> 8));
    c.pc_ = static_cast<std::uint16_t>((c.pc_ & 0xF800) | (op & 0xE0) << 3 | low);
}

void Ops::ljmp(Core& c, std::uint8_t) {
    c.pc_ = c.fetch16();
}

void Ops::lcall(Core& c, std::uint8_t) {
    // Held in a local because PC itself must still be pushed as the return address before it is
    // replaced.
    const std::uint16_t target = c.fetch16();
    c.push(static_cast<std::uint8_t>(c.pc_ & 0xFF));
    c.push(static_cast<std::uint8_t>(c.pc_ >> 8));
    c.pc_ = target;
}

void Ops::ret(Core& c, std::uint8_t) {
    // Popped in its own statement: C++ does not fix the order in which the operands of | are
    // evaluated, so two pops in one expression could swap the bytes.
    const std::uint8_t hi = c.pop();
    c.pc_ = static_cast<std::uint16_t>(hi << 8 | c.pop());
}

void Ops::reti(Core& c, std::uint8_t op) {
    // Restores PC exactly as RET does, then tells the core that the interrupt routine has ended.
    ret(c, op);
    c.returnFromInterrupt();
}

void Ops::sjmp(Core& c, std::uint8_t) {
    // The fetch completes before jumpRelative reads PC, so the displacement counts from the next
    // instruction: FEh (-2) jumps back to the SJMP itself.
    jumpRelative(c, c.fetch());
}

void Ops::jmpIndirect(Core& c, std::uint8_t) {
    // A is added as an unsigned offset and the sum wraps at 16 bits; DPTR keeps its value.
    c.pc_ = static_cast<std::uint16_t>(c.dptr() + c.sfrRaw(sfr::ACC));
}

void Ops::jc(Core& c, std::uint8_t) {
    // Fetched even if the jump is not taken, otherwise execution would continue at the
    // displacement byte. The other conditional jumps do the same.
    const std::uint8_t rel = c.fetch();
    if (c.carry()) {
        jumpRelative(c, rel);
    }
}

void Ops::jnc(Core& c, std::uint8_t) {
    const std::uint8_t rel = c.fetch();
    if (!c.carry()) {
        jumpRelative(c, rel);
    }
}

void Ops::jz(Core& c, std::uint8_t) {
    const std::uint8_t rel = c.fetch();
    // Tests A directly, as PSW has no zero flag.
    if (c.sfrRaw(sfr::ACC) == 0) {
        jumpRelative(c, rel);
    }
}

void Ops::jnz(Core& c, std::uint8_t) {
    const std::uint8_t rel = c.fetch();
    if (c.sfrRaw(sfr::ACC) != 0) {
        jumpRelative(c, rel);
    }
}

void Ops::jb(Core& c, std::uint8_t) {
    const std::uint8_t bit = c.fetch();
    const std::uint8_t rel = c.fetch();
    if (c.readBit(bit)) {
        jumpRelative(c, rel);
    }
}

void Ops::jnb(Core& c, std::uint8_t) {
    const std::uint8_t bit = c.fetch();
    const std::uint8_t rel = c.fetch();
    if (!c.readBit(bit)) {
        jumpRelative(c, rel);
    }
}

void Ops::jbc(Core& c, std::uint8_t) {
    const std::uint8_t bit = c.fetch();
    const std::uint8_t rel = c.fetch();
    // Uses the latch because the bit is read, modified and written back. A clear bit is not
    // written at all.
    if (c.readBitLatch(bit)) {
        c.writeBit(bit, false);
        jumpRelative(c, rel);
    }
}

// B4 A,#data  B5 A,direct  B6-B7 @Ri,#data  B8-BF Rn,#data; CY = first < second.
void Ops::cjne(Core& c, std::uint8_t op) {
    const int low = op & 0x0F;
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    if (low == 4) {
        first = c.sfrRaw(sfr::ACC);
        second = c.fetch();
    } else if (low == 5) {
        first = c.sfrRaw(sfr::ACC);
        second = c.readDirect(c.fetch());
    } else if (low < 8) {
        first = c.readIndirect(c.reg(low - 6));
        second = c.fetch();
    } else {
        first = c.reg(low - 8);
        second = c.fetch();
    }
    // The displacement is the last byte, so it can be fetched only after the operand bytes taken
    // above.
    const std::uint8_t rel = c.fetch();
    // Unsigned compare, stored whether or not the jump is taken: 10h against 20h sets CY and
    // jumps, equal values clear CY and fall through.
    c.setCarry(first < second);
    if (first != second) {
        jumpRelative(c, rel);
    }
}

void Ops::djnzDirect(Core& c, std::uint8_t) {
    const std::uint8_t addr = c.fetch();
    const std::uint8_t rel = c.fetch();
    // A count of 0 wraps to FFh and jumps, so a loop that starts at 0 runs 256 times.
    const auto value = static_cast<std::uint8_t>(c.readDirectLatch(addr) - 1);
    c.writeDirect(addr, value);
    if (value != 0) {
        jumpRelative(c, rel);
    }
}

void Ops::djnzReg(Core& c, std::uint8_t op) {
    const std::uint8_t rel = c.fetch();
    // The low three opcode bits pick R0-R7. The decremented value decides the jump, and CY is not
    // touched.
    if (--c.reg(op & 7) != 0) {
        jumpRelative(c, rel);
    }
}

}  // namespace sim::mcs51
