#pragma once
// Room for the USB strings in the FT232R's configuration EEPROM. The vendor's driver checks none
// of this: strings that do not fit are written all the same and corrupt the EEPROM image, so a
// caller must check before it programs.

#include <cstddef>
#include <cstdint>

namespace usb::ft232r {

// The manufacturer, description and serial-number string descriptors share 96 bytes.
inline constexpr std::size_t kStringSpace = 96;
// The vendor's further limits, in characters, for single-port chips.
inline constexpr std::size_t kMaxManufacturerAndDescription = 40;
inline constexpr std::size_t kMaxSerialNumber = 15;
// The range of MaxPower the vendor's driver takes, in mA.
inline constexpr uint16_t kMinMaxPower = 1;
inline constexpr uint16_t kMaxMaxPower = 500;

// A USB string descriptor: length and type bytes, then UTF-16 code units.
constexpr std::size_t StringDescriptorBytes(std::size_t chars) {
    return 2 + 2 * chars;
}

constexpr std::size_t StringSpaceNeeded(std::size_t manufacturer, std::size_t description,
                                        std::size_t serialNumber) {
    return StringDescriptorBytes(manufacturer) + StringDescriptorBytes(description) +
           StringDescriptorBytes(serialNumber);
}

}  // namespace usb::ft232r
