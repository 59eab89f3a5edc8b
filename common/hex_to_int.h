#pragma once
// The value of a hexadecimal text. Every reader of a grid cell or a HEX field uses it; a text
// that is not a hexadecimal number raises HexConversionError, which the application's general
// error handler reports.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace common {

class HexConversionError : public std::runtime_error {
  public:
    explicit HexConversionError(std::string_view text);
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// Digits 0-9, A-F, a-f only, at least one, value within 32 bits (as a signed 32-bit result,
// so FFFFFFFF gives -1).
int32_t HexToInt(std::string_view text);

// True when the text is a non-empty run of hexadecimal digits.
bool IsHexText(std::string_view text);

}  // namespace common
