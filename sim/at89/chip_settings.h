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

struct ChipSettings {
    // Write cycles. The programmer polls a byte write for 22 instructions (1.88 ms at the
    // board's 1.5 MHz sample rate) and a page write for 27 (2.3 ms); defaults fit inside.
    Duration byteWriteTime = std::chrono::microseconds(500);
    Duration pageWriteTime = std::chrono::microseconds(1500);
    // The programmer waits 500 ms after a chip erase.
    Duration chipEraseTime = std::chrono::milliseconds(400);
    // RST must be high this long before the first SCK edge of programming enable (the
    // datasheets ask for 10 ms; the programmer waits 510 ms).
    Duration minResetHigh = std::chrono::milliseconds(10);
    // What a read returns while verification is locked (lock mode 3 and 4); the datasheets do
    // not say. The AT89S51/52 signature bytes read as this in modes 3 and 4 as well.
    uint8_t lockedReadValue = 0xFF;
    // A write that arrives while an earlier write cycle runs: true ignores the new write, as a
    // busy chip does; false lets the earlier cycle end at once and starts the new one (nothing
    // is lost, as on a link slower than the write).
    bool ignoreWritesWhileBusy = true;
    ChipFaults faults;
    CpuSettings cpu;
};

// Defaults that fit the programmer's poll windows: AT89S51/52 byte write 0.5 ms, erase 400 ms;
// AT89S8253 byte write 1 ms, erase 9 ms; page write 1.5 ms.
ChipSettings defaultSettings(ChipKind kind);

}  // namespace sim::at89
