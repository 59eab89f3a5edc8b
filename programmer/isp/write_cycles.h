#pragma once
// How long the targets may take to write, from their datasheets, and how long the programmer
// goes on polling a write that has not shown its value yet. DATA polling waits for these; the
// simulated chips keep their own figures, so that they stay an independent check.

#include <chrono>
#include <cstdint>

namespace isp {

using Nanoseconds = std::chrono::nanoseconds;

// The board's crystal, which sets the AT89S51/52's write time and the shortest SCK pulse.
inline constexpr uint32_t kBoardCrystalHz = 12'000'000;

// The longest write cycles a healthy chip takes.
struct WriteCycles {
    Nanoseconds byteWrite;
    // One page frame: on the AT89S8253 one write cycle for the page; the AT89S51/52 write their
    // 256-byte pages byte by byte, each byte one byte write cycle.
    Nanoseconds pageWrite;
};

// AT89S51 (2487) and AT89S52 (1919D), serial programming characteristics: tWC at most
// 64 oscillator periods + 400 us. AT89S8253 (3286P): a byte typically under 4 ms, a page at
// most 4.5 ms; its byte write has no stated maximum, so the page's is used for both.
inline WriteCycles MaxWriteCycles(bool s8253, uint32_t crystalHz = kBoardCrystalHz) {
    using std::chrono::microseconds;
    if (s8253) {
        return {microseconds(4500), microseconds(4500)};
    }
    const Nanoseconds byte = microseconds(400) + Nanoseconds(64ull * 1'000'000'000 / crystalHz);
    return {byte, 256 * byte};
}

// A write still not shown after this many times its longest cycle is a failure: the chip is
// not writing (a fault, a locked or missing chip), and the programmer says so.
inline constexpr int kWriteTimeoutFactor = 4;

}  // namespace isp
