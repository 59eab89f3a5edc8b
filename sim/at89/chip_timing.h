#pragma once
// The simulated chips' write and erase times from their datasheets (AT89S51 rev. 2487,
// AT89S52 rev. 1919D, AT89S8253 rev. 3286P, serial programming characteristics), as a table
// per family, typical and longest. The programmer keeps its own figures (programmer/isp); these
// stay separate so that the simulation remains an independent check.
//
// | Chip                | Byte write                     | Page write                 | Erase  |
// |---------------------|--------------------------------|----------------------------|--------|
// | AT89S51/52 typical  | 64 oscillator periods + 400 us | the page's bytes one after | 500 ms |
// | AT89S51/52 longest  | the same (the stated maximum)  | another, each a byte write | 500 ms |
// | AT89S8253 typical   | 4 ms ("typically under 4 ms")  | 4 ms (one cycle a page)    | 8 ms   |
// | AT89S8253 longest   | 4.5 ms (choice: the page's)    | 4.5 ms                     | 9 ms   |
//
// Where a datasheet states only a maximum (the AT89S51/52's byte write cycle tWC and chip erase,
// the AT89S8253's page write) the typical time is that maximum: a chip is never slower and
// nothing says how much faster. The AT89S8253's byte write has no stated maximum; its page
// write's 4.5 ms is taken.

#include <chrono>
#include <cstdint>

#include "sim/at89/chip_kind.h"
#include "sim/at89/chip_settings.h"

namespace sim::at89 {

enum class TimingCorner : uint8_t { Typical, Longest };

struct ChipTiming {
    Duration byteWrite{};
    Duration pageWrite{};  // one page frame's cycle; unused when the page goes byte by byte
    PageWrite pageWriteKind = PageWrite::OneCycle;
    Duration chipErase{};
};

// The datasheet's times of the kind at that corner on a crystal of crystalHz (the
// AT89S51/52's byte write counts oscillator periods).
ChipTiming datasheetTiming(ChipKind kind, TimingCorner corner, uint64_t crystalHz = 12'000'000);

// Puts those times, scaled (1.5: half as slow again as the datasheet), into settings; the
// crystal is settings.cpu.crystalHz.
void applyDatasheetTiming(ChipSettings& settings, ChipKind kind, TimingCorner corner,
                          double scale = 1.0);

}  // namespace sim::at89
