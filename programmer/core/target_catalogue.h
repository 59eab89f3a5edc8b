#pragma once
// The three targets the programmer serves, as data: memory sizes, page mode, EEPROM, and the
// signature byte that detection reads. Every front end sizes its images from this table.

#include <array>
#include <cstdint>
#include <string_view>

namespace programmer {

enum class Target { AT89S51, AT89S52, AT89S8253 };

struct TargetInfo {
    Target target;
    std::string_view name;          // menu item caption and status bar text
    std::string_view menuItemName;  // object name of the target's menu item
    uint16_t flashLastRow;          // index of the last 16-byte FLASH row
    uint16_t flashPageSize;         // bytes per FLASH page; 0 where page mode is not offered
    bool hasEeprom;                 // EEPROM and page mode offered
    uint16_t signatureAddress;      // of the device signature byte
    uint8_t signature;
    std::string_view detectedMessage;
};

inline constexpr std::array<TargetInfo, 3> kTargetCatalogue{{
    {Target::AT89S51, "AT89S51", "S51_MenuItem", 255, 0, false, 0x0100, 0x51,
     "Detekován mikrokontrolér AT89S51."},
    {Target::AT89S52, "AT89S52", "S52_MenuItem", 511, 0, false, 0x0100, 0x52,
     "Detekován mikrokontrolér AT89S52."},
    {Target::AT89S8253, "AT89S8253", "S8253_MenuItem", 767, 64, true, 0x0031, 0x73,
     "Detekován mikrokontrolér AT89S8253."},
}};

// The AT89S8253's data EEPROM: 2048 bytes in 128 rows, written and read in 32-byte pages.
inline constexpr uint16_t kEepromLastRow = 127;
inline constexpr uint16_t kEepromPageSize = 32;

// Detection asks the targets in this order; a target nobody answers for ends as the AT89S8253.
inline constexpr std::array<Target, 3> kDetectionOrder{Target::AT89S8253, Target::AT89S52,
                                                       Target::AT89S51};
inline constexpr Target kFallbackTarget = Target::AT89S8253;
inline constexpr std::string_view kNotRecognisedMessage =
    "Mikrokontrolér nerozpoznán. Proveďte volbu ručně.";

const TargetInfo& CatalogueEntry(Target target);

inline uint32_t FlashRows(const TargetInfo& info) {
    return static_cast<uint32_t>(info.flashLastRow) + 1;
}

}  // namespace programmer
