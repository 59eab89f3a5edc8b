#pragma once
// Windows only: UTF-8, the programs' text, to and from UTF-16, the text of the system's wide
// functions (malformed input becomes U+FFFD), and the system's own words for its error codes.

#include <windows.h>

#include <string>
#include <string_view>

namespace common::win32 {

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

// The system's text for an error code (GetLastError), as UTF-8 without its line end, with the
// number: "Access is denied (error 5)".
std::string SystemMessage(DWORD code);

}  // namespace common::win32
