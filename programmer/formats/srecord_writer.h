#pragma once
// Writes a memory as Motorola S-records: an S0 header, S1 data records (16-bit addresses), the
// S5 count of data records and the S9 termination with start address 0000, so that the reader
// and other tools (srec_cat, objcopy) take it back unchanged.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "programmer/hex/intel_hex_writer.h"

namespace formats {

struct SRecordWriteOptions {
    int recordBytes = 16;  // data bytes per S1 record, 1 to 252
    hex::LineEnd lineEnd = hex::LineEnd::CrLf;
    std::string_view header = {};  // the S0 record's text; may be empty
};

// data[i] is the byte at address i; every byte is written. At most 0x10000 bytes; throws
// std::invalid_argument for a larger memory, a record size out of range or a header longer
// than a record holds.
std::string WriteSRecord(std::span<const uint8_t> data, const SRecordWriteOptions& options = {});

}  // namespace formats
