#pragma once
// How the parameters of table-driven tests appear in test names and logs: chip kinds by name,
// bytes as two hexadecimal digits.

#include <cstdint>
#include <ostream>
#include <string>

#include "sim/at89/chip_kind.h"

namespace testing_support {

// "C8": a byte among the values a case prints.
inline std::string HexByte(uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

}  // namespace testing_support

namespace sim::at89 {

inline void PrintTo(ChipKind kind, std::ostream* os) {
    *os << chipKindName(kind);
}

}  // namespace sim::at89
