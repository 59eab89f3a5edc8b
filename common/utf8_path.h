#pragma once
// File names travel through the programs as UTF-8 text. These turn them into paths and back
// without the system's narrow encoding, which on Windows is an ANSI code page: a path built
// from char8_t is UTF-8 on every system.

#include <filesystem>
#include <string>
#include <string_view>

namespace common {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

}  // namespace common
