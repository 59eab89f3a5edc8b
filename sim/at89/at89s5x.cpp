#include "sim/at89/at89s5x.h"

#include <vector>

namespace sim::at89 {

namespace {

constexpr uint8_t kReadCode = 0x20;
constexpr uint8_t kWriteCode = 0x40;
constexpr uint8_t kReadLockBits = 0x24;
constexpr uint8_t kReadSignature = 0x28;
constexpr uint8_t kReadCodePage = 0x30;
constexpr uint8_t kWriteCodePage = 0x50;
constexpr uint8_t kControl = 0xAC;  // enable, erase, lock bits: told apart by byte 2

constexpr std::size_t kPageSize = 256;

}  // namespace

At89S5x::At89S5x(ChipKind kind, std::size_t codeSize, uint8_t deviceSignature,
                 const ChipSettings& settings)
    : At89Chip(kind, Geometry{codeSize, 0, 0, SpiMode::Mode0}, settings),
      codeSize_(codeSize),
      deviceSignature_(deviceSignature) {}

At89S51::At89S51(const ChipSettings& settings) : At89S5x(ChipKind::AT89S51, 4096, 0x51, settings) {}

At89S52::At89S52(const ChipSettings& settings) : At89S5x(ChipKind::AT89S52, 8192, 0x52, settings) {}

At89Chip::FrameShape At89S5x::shapeOf(uint8_t opcode) const {
    // Page frames: opcode, high address, then 256 data bytes.
    if (opcode == kReadCodePage || opcode == kWriteCodePage) {
        return {2, static_cast<int>(kPageSize)};
    }
    return {};
}

// The high address byte carries A11-A8 (A12-A8 on the AT89S52); the bits above are ignored.
uint32_t At89S5x::codeAddress(const Header& header) const {
    return ((header[1] << 8) | header[2]) & (codeSize_ - 1);
}

uint32_t At89S5x::pageStart(const Header& header) const {
    return (header[1] << 8) & (codeSize_ - 1);
}

uint8_t At89S5x::signature(const Header& header) const {
    if (store().erasing()) {
        return 0x00;
    }
    // Not readable in lock modes 3 and 4.
    if (verificationLocked()) {
        return settings().lockedReadValue;
    }
    switch (((header[1] << 8) | header[2]) & 0x0FFF) {
        case 0x000:
            return 0x1E;
        case 0x100:
            return deviceSignature_;
        case 0x200:
            return 0x06;
        default:
            return 0xFF;
    }
}

std::optional<uint8_t> At89S5x::answer(const Header& header, int slot) {
    switch (header[0]) {
        case kReadCode:
            return serialRead(Memory::Code, codeAddress(header));
        case kReadCodePage:
            return serialRead(Memory::Code, pageStart(header) + slot);
        case kReadSignature:
            return signature(header);
        case kReadLockBits:
            // LB3, LB2, LB1 in bits 4, 3, 2; a programmed bit reads as 1.
            return static_cast<uint8_t>((lockBits() & 0x07) << 2);
        case kControl:
            return isEnable(header) ? enableAnswer() : std::nullopt;
        default:
            return std::nullopt;
    }
}

void At89S5x::writeLockLevel(uint8_t level) {
    // E0 = mode 1 ... E3 = mode 4. A write that asks for a higher mode moves one mode up.
    if (store().erasing()) {
        return;
    }
    if (level + 1 > lockMode()) {
        setLockBits(static_cast<uint8_t>((lockBits() << 1) | 0x01));
    }
}

void At89S5x::execute(const Header& header, std::span<const uint8_t> data, Duration t) {
    switch (header[0]) {
        case kWriteCode: {
            const Cell cell{Memory::Code, static_cast<uint16_t>(codeAddress(header)), data[0]};
            program(std::span(&cell, 1), t);
            break;
        }
        case kWriteCodePage: {
            std::vector<Cell> cells;
            cells.reserve(data.size());
            const uint32_t start = pageStart(header);
            for (std::size_t i = 0; i < data.size(); ++i) {
                cells.push_back({Memory::Code, static_cast<uint16_t>(start + i), data[i]});
            }
            programPage(cells, t);
            break;
        }
        case kControl:
            if ((header[1] & 0xE0) == 0x80) {
                chipErase({}, t);
            } else if ((header[1] & 0xFC) == 0xE0) {
                writeLockLevel(header[1] & 0x03);
            }
            break;
        default:
            break;
    }
}

}  // namespace sim::at89
