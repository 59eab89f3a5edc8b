#pragma once
// A core running an endless stream of NOPs (one machine cycle each), so that peripherals can be
// set up through their SFRs and watched cycle by cycle.

#include <vector>

#include "sim/mcs51/core.h"

namespace sim::mcs51::test {

struct NopRig {
    explicit NopRig(Variant variant = Variant::i8052, std::uint64_t hz = 12'000'000)
        : code(0x10000, 0x00), core(code, {.variant = variant, .crystalHz = hz}) {}

    void steps(int n) {  // instructions
        for (int i = 0; i < n; ++i) {
            core.step();
        }
    }
    void cycles(int n) { steps(n); }  // of NOPs
    std::uint8_t sfr(std::uint8_t addr) const { return core.sfr(addr); }
    void set(std::uint8_t addr, std::uint8_t value) { core.setSfr(addr, value); }

    std::vector<std::uint8_t> code;
    Core core;
};

}  // namespace sim::mcs51::test
