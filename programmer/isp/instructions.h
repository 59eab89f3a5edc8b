#pragma once
// First bytes of the serial programming instructions that the engine sends in bulk. The page
// and EEPROM instructions exist on the AT89S8253 only.

#include <cstdint>

namespace isp {

inline constexpr uint8_t kReadFlashByte = 0x20;
inline constexpr uint8_t kWriteFlashByte = 0x40;
inline constexpr uint8_t kReadFlashPage = 0x30;
inline constexpr uint8_t kWriteFlashPage = 0x50;
// The data EEPROM's own byte read: 0x20 would read the code memory at the same address.
inline constexpr uint8_t kReadEepromByte = 0xA0;
inline constexpr uint8_t kWriteEepromByte = 0xC0;
inline constexpr uint8_t kReadEepromPage = 0xB0;
inline constexpr uint8_t kWriteEepromPage = 0xD0;

// Page frames: the AT89S51/52 take 256-byte code pages, the AT89S8253 64-byte code pages and
// 32-byte EEPROM pages.
inline constexpr uint32_t kS5xPageSize = 256;
inline constexpr uint32_t kS8253FlashPageSize = 64;
inline constexpr uint32_t kS8253EepromPageSize = 32;

// Chip erase: AC 9F xx xx (the second byte only needs its top three bits 100).
inline constexpr uint8_t kChipErase1 = 0xAC;
inline constexpr uint8_t kChipErase2 = 0x9F;

}  // namespace isp
