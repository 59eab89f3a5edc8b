#pragma once
// Windows only: UTF-8, the programs' text, to and from UTF-16, the text of the system's wide
// functions. Malformed input becomes U+FFFD.

#include <string>
#include <string_view>

namespace common::win32 {

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace common::win32
