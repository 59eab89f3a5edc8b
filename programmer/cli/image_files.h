#pragma once
// Memory images from and to files: the window's loader for the images and the simulated
// chip's preloads, the writer for everything read back.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "programmer/cli/console.h"
#include "programmer/hex/intel_hex_reader.h"
#include "programmer/image/memory_image.h"

namespace cli {

struct ImageSource {
    std::string_view source;        // a file, or the test program (FLASH only)
    hex::MemoryKind kind;           // picks the address-limit message
    bool acceptMissingEnd = false;  // use a file without an end record
};

// Clears the image (which has the target's size, the address limit) and loads the source
// into it, as the window's loader does. A refused file leaves the image cleared and prints
// the loader's text with the file and line; a file without an end record is refused unless
// accepted. With `report` the loader's information text is printed.
bool LoadImage(programmer::MemoryImage& image, const ImageSource& source, Console& console,
               bool report);

// The value of every cell, address by address.
std::vector<uint8_t> ImageBytes(const programmer::MemoryImage& image);

// Writes the memory as an Intel HEX file (16-byte records, every byte); false after printing
// why it could not.
bool WriteHexFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                  Console& console);

}  // namespace cli
