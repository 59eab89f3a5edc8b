#include "sim/at89/at89s8253.h"

#include <array>
#include <vector>

namespace sim::at89 {

namespace {

constexpr uint8_t kReadCode = 0x20;
constexpr uint8_t kReadFuses = 0x21;
constexpr uint8_t kReadUserSignature = 0x22;
constexpr uint8_t kReadLockBits = 0x24;
constexpr uint8_t kReadSignature = 0x28;
constexpr uint8_t kReadCodePage = 0x30;
constexpr uint8_t kWriteCode = 0x40;
constexpr uint8_t kWriteUserSignature = 0x42;
constexpr uint8_t kWriteCodePage = 0x50;
// The EEPROM byte read is A0, not the code read 20.
constexpr uint8_t kReadEeprom = 0xA0;
constexpr uint8_t kReadEepromPage = 0xB0;
constexpr uint8_t kWriteEeprom = 0xC0;
constexpr uint8_t kWriteEepromPage = 0xD0;
constexpr uint8_t kControl = 0xAC;  // enable, erase, fuses, lock bits: told apart by byte 2

using HeaderBytes = std::array<uint8_t, 3>;

constexpr int kCodePageSize = 64;
constexpr int kEepromPageSize = 32;

// Byte 2 carries A13-A8 of a code address, A10-A8 of an EEPROM address; page addresses
// ignore the low bits of byte 3.
uint32_t codeAddress(const HeaderBytes& h) {
    return ((h[1] & 0x3F) << 8) | h[2];
}
uint32_t codePage(const HeaderBytes& h) {
    return ((h[1] & 0x3F) << 8) | (h[2] & 0xC0);
}
uint32_t eepromAddress(const HeaderBytes& h) {
    return ((h[1] & 0x07) << 8) | h[2];
}
uint32_t eepromPage(const HeaderBytes& h) {
    return ((h[1] & 0x07) << 8) | (h[2] & 0xE0);
}
uint32_t userSignatureAddress(const HeaderBytes& h) {
    return h[2] & 0x3F;
}

}  // namespace

At89S8253::At89S8253(const ChipSettings& settings)
    : At89Chip(ChipKind::AT89S8253, Geometry{12288, 2048, 64, SpiMode::Mode1}, settings) {}

At89Chip::FrameShape At89S8253::shapeOf(uint8_t opcode) const {
    switch (opcode) {
        case kReadCodePage:
        case kWriteCodePage:
            return {3, kCodePageSize};
        case kReadEepromPage:
        case kWriteEepromPage:
            return {3, kEepromPageSize};
        default:
            return {};
    }
}

uint8_t At89S8253::signature(const Header& header) const {
    if (store().erasing()) {
        return 0x00;
    }
    switch (header[2] & 0x3F) {
        case 0x30:
            return 0x1E;
        case 0x31:
            return 0x73;
        default:
            return 0xFF;
    }
}

std::optional<uint8_t> At89S8253::answer(const Header& header, int slot) {
    switch (header[0]) {
        case kReadCode:
            return serialRead(Memory::Code, codeAddress(header));
        case kReadCodePage:
            return serialRead(Memory::Code, codePage(header) + slot);
        case kReadEeprom:
            return serialRead(Memory::Eeprom, eepromAddress(header));
        case kReadEepromPage:
            return serialRead(Memory::Eeprom, eepromPage(header) + slot);
        case kReadUserSignature:
            return serialRead(Memory::UserSignature, userSignatureAddress(header));
        case kReadSignature:
            return signature(header);
        case kReadFuses:
            return static_cast<uint8_t>(0xF0 | fuses());
        case kReadLockBits:
            // xxxx x LB3 LB2 LB1; a programmed bit reads as 0.
            return static_cast<uint8_t>(0xF8 | (~lockBits() & 0x07));
        default:
            return std::nullopt;
    }
}

void At89S8253::programPage(Memory memory, uint32_t start, std::span<const uint8_t> data,
                            Duration t) {
    std::vector<Cell> cells;
    cells.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        cells.push_back({memory, static_cast<uint16_t>(start + i), data[i]});
    }
    At89Chip::programPage(cells, t);
}

void At89S8253::control(uint8_t byte2, Duration t) {
    if (byte2 == 0x53) {
        return;  // programming enable again: nothing changes
    }
    if ((byte2 & 0xE0) == 0x80) {
        // Code and EEPROM; the user signature only while F3 allows writing it. Fuses stay.
        chipErase({.eeprom = true, .userSignature = userSignatureWritable()}, t);
        return;
    }
    if (store().erasing()) {
        return;
    }
    if ((byte2 & 0xF0) == 0x10) {
        // A disabled serial programming fuse (F1 = 1) cannot be enabled again serially.
        setFuses(static_cast<uint8_t>((byte2 & 0x0F) | (fuses() & 0x01)));
    } else if ((byte2 & 0xF8) == 0xE0) {
        // 1110 0 LB3 LB2 LB1: a 0 programs the bit; programmed bits stay until an erase.
        setLockBits(static_cast<uint8_t>(lockBits() | (~byte2 & 0x07)));
    }
}

void At89S8253::execute(const Header& header, std::span<const uint8_t> data, Duration t) {
    switch (header[0]) {
        case kWriteCode: {
            const Cell cell{Memory::Code, static_cast<uint16_t>(codeAddress(header)), data[0]};
            program(std::span(&cell, 1), t);
            break;
        }
        case kWriteEeprom: {
            const Cell cell{Memory::Eeprom, static_cast<uint16_t>(eepromAddress(header)), data[0]};
            program(std::span(&cell, 1), t);
            break;
        }
        case kWriteUserSignature: {
            if (!userSignatureWritable()) {
                countIgnoredWrite();
                break;
            }
            const Cell cell{Memory::UserSignature,
                            static_cast<uint16_t>(userSignatureAddress(header)), data[0]};
            program(std::span(&cell, 1), t);
            break;
        }
        case kWriteCodePage:
            programPage(Memory::Code, codePage(header), data, t);
            break;
        case kWriteEepromPage:
            programPage(Memory::Eeprom, eepromPage(header), data, t);
            break;
        case kControl:
            control(header[1], t);
            break;
        default:
            break;
    }
}

}  // namespace sim::at89
