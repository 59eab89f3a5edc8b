#pragma once
// What a simulated AT89 target has seen and done, for tests and benchmarks.

#include <cstdint>

namespace sim::at89 {

struct ChipCounters {
    uint64_t bytesShifted = 0;     // whole bytes clocked in while RST was high
    uint64_t bitsGarbled = 0;      // bits clocked in by an SCK phase shorter than allowed
    uint64_t instructions = 0;     // instruction frames completed while programming was enabled
    uint64_t enablesAccepted = 0;  // programming enable frames that switched programming on
    uint64_t enablesRefused = 0;   // garbled, too early or with serial programming disabled
    uint64_t writesStarted = 0;    // write cycles begun (one per byte or page)
    uint64_t writesDone = 0;       // write cycles ended
    uint64_t writesIgnored = 0;    // writes dropped: locked, busy, out of range, fuse guard
    uint64_t erasesStarted = 0;
    uint64_t erasesDone = 0;
};

}  // namespace sim::at89
