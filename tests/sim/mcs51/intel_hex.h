#pragma once
// Reads the Intel HEX files of the test fixtures into a 64 KB code image (unused bytes FF).

#include <cstdint>
#include <string>
#include <vector>

namespace sim::mcs51::test {

// Throws std::runtime_error on a missing file or a malformed record.
std::vector<std::uint8_t> readIntelHex(const std::string& path);

}  // namespace sim::mcs51::test
