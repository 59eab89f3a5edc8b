#pragma once
// A core with a small program: byte strings placed at addresses of an otherwise NOP-filled
// 64 KB code memory.

#include <initializer_list>

#include "tests/sim/mcs51/nop_rig.h"

namespace sim::mcs51::test {

struct ProgramRig : NopRig {
    explicit ProgramRig(Variant variant = Variant::i8052) : NopRig(variant) {}

    void place(std::uint16_t address, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) {
            code[address++] = b;
        }
    }
};

}  // namespace sim::mcs51::test
