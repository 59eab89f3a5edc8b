#pragma once
// The memories of a simulated AT89 target and their write and erase cycles in modelled time.
// Writes only clear bits (new = old AND data); only a chip erase sets them again.

#include <cstdint>
#include <span>
#include <vector>

#include "sim/at89/chip_counters.h"
#include "sim/at89/chip_settings.h"

namespace sim::at89 {

struct Cell {
    Memory memory = Memory::Code;
    uint16_t address = 0;
    uint8_t value = 0xFF;
};

struct EraseScope {
    bool eeprom = false;
    bool userSignature = false;
};

class ChipMemory {
  public:
    // Settings and counters belong to the chip that owns this object and outlive it.
    ChipMemory(std::size_t codeSize, std::size_t eepromSize, std::size_t userSignatureSize,
               const ChipSettings& settings, ChipCounters& counters);

    std::span<uint8_t> bytes(Memory memory);
    std::span<const uint8_t> bytes(Memory memory) const;
    bool holds(Memory memory, uint32_t address) const { return address < bytes(memory).size(); }

    // Programmed lock bits: bit 0 LB1, bit 1 LB2, bit 2 LB3.
    uint8_t lockBits() const { return lockBits_; }
    void setLockBits(uint8_t bits) { lockBits_ = bits & 0x07; }
    // User fuses F4..F1 in bits 3..0, 0 = enabled.
    uint8_t fuses() const { return fuses_; }
    void setFuses(uint8_t fuses) { fuses_ = fuses & 0x0F; }

    // Modelled time has reached t: a write or erase whose time is up ends.
    void advanceTo(Duration t);
    bool writing() const { return writeActive_; }
    bool erasing() const { return eraseActive_; }

    // A read over the serial interface (the caller answers 00 while an erase runs). While a
    // write runs, the last cell written reads with bit 7 complemented (DATA polling). A
    // faulty cell reads XOR its mask.
    uint8_t read(Memory memory, uint16_t address) const;

    // Begins a write of the cells (all in range): one cycle of `length` for all of them, or
    // with `oneByOne` a cycle of `length` for each in turn (each cell takes its new value at the
    // end of its own cycle). False when the chip ignores it.
    bool startWrite(std::span<const Cell> cells, Duration length, Duration t,
                    bool oneByOne = false);
    // Begins a chip erase: code FF and lock bits cleared, plus what the scope names.
    bool startErase(EraseScope scope, Duration length, Duration t);

  private:
    // A new cycle may begin: ends a running write early unless the chip is set to ignore
    // writes while busy or never finishes them.
    bool makeRoom();
    void finishWrite();
    void commitUpTo(std::size_t count);
    void finishErase();

    const ChipSettings& settings_;
    ChipCounters& counters_;
    std::vector<uint8_t> code_;
    std::vector<uint8_t> eeprom_;
    std::vector<uint8_t> userSignature_;
    uint8_t lockBits_ = 0;
    uint8_t fuses_ = 0x0A;  // factory state: serial programming and user-signature writes on

    bool writeActive_ = false;
    Duration writeStart_{};
    Duration cellTime_{};  // with oneByOne, each cell's cycle
    bool oneByOne_ = false;
    Duration writeEnd_{};
    std::vector<Cell> pending_;
    std::size_t committed_ = 0;  // pending cells already written
    bool eraseActive_ = false;
    Duration eraseEnd_{};
    EraseScope eraseScope_;
};

}  // namespace sim::at89
