#pragma once
// What a simulated AT89 target is like: its write and erase times in modelled time, how it
// answers locked reads, and the faults it is switched to show.

#include <chrono>
#include <cstdint>
#include <vector>

#include "sim/at89/chip_kind.h"
#include "sim/target.h"

namespace sim::at89 {

enum class Memory { Code, Eeprom, UserSignature };

// A cell that reads back wrong over the serial interface: the stored value XOR mask.
struct CellFault {
    Memory memory = Memory::Code;
    uint16_t address = 0;
    uint8_t xorMask = 0;
};

struct ChipFaults {
    // Write cycles never end: DATA polling shows the complement of bit 7 for ever and the chip
    // stays busy, so later writes are ignored.
    bool neverFinishWrites = false;
    std::vector<CellFault> wrongCells;
};

// The CPU that runs the code flash while RST is low.
struct CpuSettings {
    bool runs = true;  // false: the chip stays halted with RST low (read at each interval)
    // The board's crystal; 12 oscillator clocks make a machine cycle. Read when the chip is
    // built.
    uint64_t crystalHz = 12'000'000;
    // The longest stretch of modelled time the CPU catches up in one go (a second at 12 MHz
    // costs tens of milliseconds to simulate); of a longer one only the last part runs, as if
    // the oscillator had stood still before.
    Duration maxCatchUp = std::chrono::seconds(2);
};

// How a page frame is written.
enum class PageWrite : uint8_t {
    OneCycle,    // the whole page in one write cycle (AT89S8253)
    ByteByByte,  // the page's bytes one after another, a byte write cycle each (AT89S51/52)
};

// What the chip makes of a bit clocked in by an SCK pulse shorter than it can follow. The
// datasheets only forbid such pulses; the model takes the bit inverted (so that the fault shows
// in the answers) or keeps it (to see the count alone).
enum class GarbledBit : uint8_t { Inverted, Kept };

struct ChipSettings {
    // Write cycles and the chip erase. defaultSettings(kind) gives the datasheet's typical times
    // (chip_timing.h); applyDatasheetTiming() the longest ones, scaled if asked.
    Duration byteWriteTime = std::chrono::microseconds(500);
    Duration pageWriteTime = std::chrono::milliseconds(4);
    PageWrite pageWrite = PageWrite::OneCycle;
    Duration chipEraseTime = std::chrono::milliseconds(500);
    // After power-up (the board arriving on the bus) programming enable is refused for this
    // long: the datasheets' power-up sequence waits 10 ms with RST high before it.
    Duration powerUpSettle = std::chrono::milliseconds(10);
    // SCK limits, in oscillator periods of the crystal (cpu.crystalHz): after RST rises SCK
    // stays low at least 64 system clocks before its first rising edge (else programming enable
    // is refused); SCK high and low each last at least 8 (AT89S51/52 and AT89S8253 serial
    // programming characteristics, tSHSL and tSLSH). A bit clocked by a shorter phase is
    // garbled (`garbled`) and counted.
    uint32_t sckLowAfterResetClocks = 64;
    uint32_t sckPulseClocks = 8;
    GarbledBit garbled = GarbledBit::Inverted;
    // What a read returns while verification is locked (lock mode 3 and 4); the datasheets do
    // not say. The AT89S51/52 signature bytes read as this in modes 3 and 4 as well.
    uint8_t lockedReadValue = 0xFF;
    // A write that arrives while an earlier write cycle runs: true ignores the new write, as a
    // busy chip does; false lets the earlier cycle end at once and starts the new one (nothing
    // is lost, as on a link slower than the write).
    bool ignoreWritesWhileBusy = true;
    ChipFaults faults;
    CpuSettings cpu;

    // Oscillator periods of the crystal as time.
    Duration oscillatorPeriods(uint64_t periods) const {
        const uint64_t hz = cpu.crystalHz == 0 ? 1 : cpu.crystalHz;
        return Duration(static_cast<Duration::rep>(periods * 1'000'000'000ull / hz));
    }
};

// The datasheet's typical write and erase times for the kind (chip_timing.h).
ChipSettings defaultSettings(ChipKind kind);

}  // namespace sim::at89
