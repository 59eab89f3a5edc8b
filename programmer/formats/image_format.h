#pragma once
// The file formats of memory images: Intel HEX (the window's format), raw binary and Motorola
// S-record. A file's format comes from its extension unless the user names one.

#include <filesystem>
#include <optional>
#include <string_view>

namespace formats {

enum class ImageFormat { IntelHex, Binary, SRecord };

// "hex", "bin" or "srec" (the names the command line takes), any letter case.
std::optional<ImageFormat> FormatFromName(std::string_view name);
std::string_view FormatName(ImageFormat format);

// .bin and .raw are raw binary; .s19, .s28, .s37, .srec, .mot and .s are S-records; every
// other name (.hex, .ihx, none) is read as Intel HEX, as the window reads every file.
ImageFormat FormatFromPath(const std::filesystem::path& path);

}  // namespace formats
