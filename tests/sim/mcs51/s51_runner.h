#pragma once
// Runs a program in s51, the 8051 simulator of Debian's sdcc-ucsim, without interaction: a
// command file steps it to each checkpoint and dumps its memories, and the output is parsed
// back into states that can be compared with the core's.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim::mcs51::test {

struct SimState {
    std::uint16_t pc = 0;
    std::uint64_t clocks = 0;  // oscillator clocks since the start
    std::array<std::uint8_t, 256> iram{};
    std::array<std::uint8_t, 128> sfr{};  // 80h-FFh
    std::vector<std::uint8_t> xram;       // when asked for
};

struct S51Run {
    std::vector<SimState> checkpoints;
    std::string serialOut;  // bytes the program sent through its UART
};

class S51Runner {
  public:
    static bool available();

    // cpuType as s51 -t takes it ("51", "52"). Starts with internal RAM and XRAM zeroed, then
    // steps by each of `increments` instructions in turn and records the state after each.
    // Throws std::runtime_error when s51 fails or its output cannot be read.
    static S51Run run(const std::string& cpuType, const std::string& ihxPath,
                      const std::vector<int>& increments, bool withXram, int iramSize);
};

}  // namespace sim::mcs51::test
