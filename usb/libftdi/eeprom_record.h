#pragma once
// The vendor's configuration record (layout version 2) on libftdi's FT232R EEPROM model: reads
// decode the chip's 128-byte image with libftdi and fill the record field by field; programming
// sets libftdi's values from the record, lets libftdi lay out the strings and the checksum, and
// writes the image. docs/real-board.md has the field table.

#include <string>

#include "usb/ft_types.h"

struct ftdi_context;

namespace usb::libftdi {

// The sizes of the caller's string buffers that a read assumes (the vendor's own example
// sizes, terminating NUL included); longer strings from the chip are cut to fit.
inline constexpr std::size_t kManufacturerCapacity = 32;
inline constexpr std::size_t kManufacturerIdCapacity = 16;
inline constexpr std::size_t kDescriptionCapacity = 64;
inline constexpr std::size_t kSerialNumberCapacity = 16;

// Whether the three strings fit the FT232R's image: the vendor's limits (manufacturer and
// description together at most 40 characters, serial at most 15) and the room the string
// descriptors and the legacy PnP bytes have between offset 0x18 and the checksum at 0x7E.
bool StringsFitFt232r(std::size_t manufacturer, std::size_t description, std::size_t serial);

// Fills the record and the strings it points to (null pointers are skipped). The header and the
// dual-channel fields keep what the caller put there. `error` gets libftdi's text on failure.
FtStatus ReadEepromRecord(ftdi_context* ctx, FtProgramData* data, std::string* error);

// Programs the record. Nothing is written when a value does not fit (FT_INVALID_PARAMETER).
FtStatus ProgramEepromRecord(ftdi_context* ctx, const FtProgramData& data, std::string* error);

}  // namespace usb::libftdi
