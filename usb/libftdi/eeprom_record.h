#pragma once
// The vendor's configuration record (layout version 2) on libftdi's FT232R EEPROM model: reads
// decode the chip's 128-byte image with libftdi and fill the record field by field; programming
// sets libftdi's values from the record, lets libftdi lay out the strings and the checksum, and
// writes the image. docs/real-board.md has the field table.

#include <string>

#include "usb/ft_types.h"

struct ftdi_context;

namespace usb::libftdi {

// The sizes of the caller's string buffers that a read assumes, terminating NUL included;
// longer strings from the chip are cut to fit, so an odd image cannot overrun them.
inline constexpr std::size_t kManufacturerCapacity = 64;
inline constexpr std::size_t kManufacturerIdCapacity = 16;
inline constexpr std::size_t kDescriptionCapacity = 64;
inline constexpr std::size_t kSerialNumberCapacity = 16;

// Whether the three strings fit the FT232R's image: the vendor's limits (manufacturer and
// description together at most 40 characters, serial at most 15) and the 96 bytes the string
// descriptors share (libftdi's own check lets through strings that run into the checksum).
bool StringsFitFt232r(std::size_t manufacturer, std::size_t description, std::size_t serial);

// Fills the FT232R's fields of the record (those of layout 2 only when Version is 2 or more)
// and the four strings it points to; the header, the
// dual-channel fields and the older revision's Rev4, IsoIn, IsoOut, PullDownEnable and
// SerNumEnable keep what the caller put there, as do the record and the buffers on failure.
// A blank image gives FT_EEPROM_NOT_PROGRAMMED, one with a wrong checksum
// FT_EEPROM_READ_FAILED. `error` gets libftdi's text on failure.
FtStatus ReadEepromRecord(ftdi_context* ctx, FtProgramData* data, std::string* error);

// Programs the record. Nothing is written when a value does not fit (FT_INVALID_PARAMETER).
FtStatus ProgramEepromRecord(ftdi_context* ctx, const FtProgramData& data, std::string* error);

}  // namespace usb::libftdi
