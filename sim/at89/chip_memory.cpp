#include "sim/at89/chip_memory.h"

#include <algorithm>

namespace sim::at89 {

ChipMemory::ChipMemory(std::size_t codeSize, std::size_t eepromSize, std::size_t userSignatureSize,
                       const ChipSettings& settings, ChipCounters& counters)
    : settings_(settings),
      counters_(counters),
      code_(codeSize, 0xFF),
      eeprom_(eepromSize, 0xFF),
      userSignature_(userSignatureSize, 0xFF) {}

std::span<uint8_t> ChipMemory::bytes(Memory memory) {
    switch (memory) {
        case Memory::Code:
            return code_;
        case Memory::Eeprom:
            return eeprom_;
        case Memory::UserSignature:
            return userSignature_;
    }
    return {};
}

std::span<const uint8_t> ChipMemory::bytes(Memory memory) const {
    return const_cast<ChipMemory*>(this)->bytes(memory);
}

void ChipMemory::advanceTo(Duration t) {
    if (writeActive_ && oneByOne_ && writeEnd_ != Duration::max() && t > writeStart_) {
        const auto done =
            static_cast<std::size_t>((t - writeStart_) / std::max(cellTime_, Duration(1)));
        commitUpTo(std::min(done, pending_.size()));
    }
    if (writeActive_ && t >= writeEnd_) {
        finishWrite();
    }
    if (eraseActive_ && t >= eraseEnd_) {
        finishErase();
    }
}

uint8_t ChipMemory::read(Memory memory, uint16_t address) const {
    uint8_t value = bytes(memory)[address];
    if (writeActive_ && !pending_.empty()) {
        const Cell& last = pending_.back();
        if (last.memory == memory && last.address == address) {
            // DATA polling: the complement of bit 7 of the byte being written.
            value = static_cast<uint8_t>((last.value & 0x7F) | (~last.value & 0x80));
        }
    }
    for (const CellFault& fault : settings_.faults.wrongCells) {
        if (fault.memory == memory && fault.address == address) {
            value ^= fault.xorMask;
        }
    }
    return value;
}

bool ChipMemory::makeRoom() {
    if (eraseActive_) {
        return false;
    }
    if (writeActive_) {
        if (settings_.ignoreWritesWhileBusy || writeEnd_ == Duration::max()) {
            return false;
        }
        finishWrite();
    }
    return true;
}

bool ChipMemory::startWrite(std::span<const Cell> cells, Duration length, Duration t,
                            bool oneByOne) {
    if (!makeRoom()) {
        ++counters_.writesIgnored;
        return false;
    }
    pending_.assign(cells.begin(), cells.end());
    committed_ = 0;
    writeActive_ = true;
    writeStart_ = t;
    cellTime_ = length;
    oneByOne_ = oneByOne;
    const auto cycles = static_cast<Duration::rep>(oneByOne ? pending_.size() : 1);
    writeEnd_ = settings_.faults.neverFinishWrites ? Duration::max() : t + cycles * length;
    ++counters_.writesStarted;
    return true;
}

bool ChipMemory::startErase(EraseScope scope, Duration length, Duration t) {
    if (!makeRoom()) {
        return false;
    }
    eraseActive_ = true;
    eraseEnd_ = t + length;
    eraseScope_ = scope;
    ++counters_.erasesStarted;
    return true;
}

void ChipMemory::commitUpTo(std::size_t count) {
    for (; committed_ < count; ++committed_) {
        const Cell& cell = pending_[committed_];
        bytes(cell.memory)[cell.address] &= cell.value;
    }
}

void ChipMemory::finishWrite() {
    commitUpTo(pending_.size());
    pending_.clear();
    committed_ = 0;
    writeActive_ = false;
    ++counters_.writesDone;
}

void ChipMemory::finishErase() {
    std::ranges::fill(code_, 0xFF);
    if (eraseScope_.eeprom) {
        std::ranges::fill(eeprom_, 0xFF);
    }
    if (eraseScope_.userSignature) {
        std::ranges::fill(userSignature_, 0xFF);
    }
    lockBits_ = 0;
    eraseActive_ = false;
    ++counters_.erasesDone;
}

}  // namespace sim::at89
