#include "common/hex_to_int.h"

namespace common {

namespace {
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Appended piece by piece: GCC 12 at -O3 mistakes `"'" + std::string(...)` for an overlapping
// copy (a false -Wrestrict inside std::string::insert).
std::string NotHexMessage(std::string_view text) {
    std::string message;
    message.append("'").append(text).append("' není platné hexadecimální číslo.");
    return message;
}
}  // namespace

HexConversionError::HexConversionError(std::string_view text)
    : std::runtime_error(NotHexMessage(text)), text_(text) {}

bool IsHexText(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (HexDigitValue(c) < 0) {
            return false;
        }
    }
    return true;
}

int32_t HexToInt(std::string_view text) {
    if (!IsHexText(text)) {
        throw HexConversionError(text);
    }
    uint64_t value = 0;
    for (char c : text) {
        value = value * 16 + static_cast<uint64_t>(HexDigitValue(c));
        if (value > 0xFFFFFFFFu) {
            throw HexConversionError(text);
        }
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace common
