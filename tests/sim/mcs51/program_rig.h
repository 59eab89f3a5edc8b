#pragma once
// A core with a small program: byte strings placed at addresses of an otherwise NOP-filled
// 64 KB code memory.

#include <initializer_list>
#include <vector>

#include "sim/mcs51/core.h"

namespace sim::mcs51::test {

struct ProgramRig {
    explicit ProgramRig(Variant variant = Variant::i8052)
        : code(0x10000, 0x00), core(code, {.variant = variant}) {}

    void place(std::uint16_t address, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) {
            code[address++] = b;
        }
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            core.step();
        }
    }
    std::uint8_t sfr(std::uint8_t addr) const { return core.sfr(addr); }
    void set(std::uint8_t addr, std::uint8_t value) { core.setSfr(addr, value); }

    std::vector<std::uint8_t> code;
    Core core;
};

}  // namespace sim::mcs51::test
