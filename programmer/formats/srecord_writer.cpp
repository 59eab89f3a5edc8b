#include "programmer/formats/srecord_writer.h"

#include <algorithm>
#include <stdexcept>

namespace formats {

namespace {

constexpr size_t kAddressSpace = 0x10000;  // S1 addresses are 16 bits
constexpr size_t kMaxRecordData = 252;     // a count of 255 less address and checksum

// One record with a 16-bit address: "S", the type, then count, address, data and checksum.
void WriteRecord(std::string& out, char type, uint16_t address, std::span<const uint8_t> data,
                 hex::LineEnd lineEnd) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    unsigned sum = 0;
    auto byte = [&](uint8_t value) {
        out += kDigits[value >> 4];
        out += kDigits[value & 0x0F];
        sum += value;
    };
    out += 'S';
    out += type;
    byte(static_cast<uint8_t>(data.size() + 3));
    byte(static_cast<uint8_t>(address >> 8));
    byte(static_cast<uint8_t>(address & 0xFF));
    for (const uint8_t value : data) {
        byte(value);
    }
    byte(static_cast<uint8_t>(~sum));
    out += lineEnd == hex::LineEnd::CrLf ? "\r\n" : "\n";
}

}  // namespace

std::string WriteSRecord(std::span<const uint8_t> data, const SRecordWriteOptions& options) {
    if (data.size() > kAddressSpace) {
        throw std::invalid_argument("S1 records with 16-bit addresses hold at most 64 KiB");
    }
    if (options.recordBytes < 1 || static_cast<size_t>(options.recordBytes) > kMaxRecordData) {
        throw std::invalid_argument("S-record data size must be 1 to 252 bytes");
    }
    if (options.header.size() > kMaxRecordData) {
        throw std::invalid_argument("S-record header must be at most 252 characters");
    }
    std::string out;
    const auto* header = reinterpret_cast<const uint8_t*>(options.header.data());
    WriteRecord(out, '0', 0, {header, options.header.size()}, options.lineEnd);
    const auto recordBytes = static_cast<size_t>(options.recordBytes);
    size_t count = 0;
    for (size_t address = 0; address < data.size(); address += recordBytes) {
        WriteRecord(out, '1', static_cast<uint16_t>(address),
                    data.subspan(address, std::min(recordBytes, data.size() - address)),
                    options.lineEnd);
        ++count;
    }
    // S5 holds a 16-bit count; only 64 KiB in 1-byte records has more, and then goes without.
    if (count <= 0xFFFF) {
        WriteRecord(out, '5', static_cast<uint16_t>(count), {}, options.lineEnd);
    }
    WriteRecord(out, '9', 0, {}, options.lineEnd);
    return out;
}

}  // namespace formats
