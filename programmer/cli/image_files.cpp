#include "programmer/cli/image_files.h"

#include <fstream>
#include <string>

#include "programmer/cli/cli_options.h"
#include "programmer/core/test_program.h"
#include "programmer/hex/image_sink.h"
#include "programmer/hex/intel_hex_file.h"
#include "programmer/hex/intel_hex_writer.h"
#include "programmer/isp/memory_operations.h"

namespace cli {

bool LoadImage(programmer::MemoryImage& image, const ImageSource& source, Console& console,
               bool report) {
    image.reset("FF");
    const std::string name(source.source);
    if (source.source == kTestProgramSource) {
        programmer::InsertTestProgram(image);
        if (report) {
            console.info(name + ": " + std::string(programmer::kTestProgramLoaded));
        }
        return true;
    }
    hex::ImageSink sink(image);
    const hex::LoadResult result =
        hex::LoadIntelHexFile(std::filesystem::path(name), image.sizeBytes(), source.kind, sink);
    switch (result.outcome) {
        case hex::LoadOutcome::EndRecord:
            if (report) {
                console.info(name + ": " + result.message);
            }
            return true;
        case hex::LoadOutcome::MissingEnd:
            if (source.acceptMissingEnd) {
                if (report) {
                    console.info(name + ": " + result.message);
                }
                return true;
            }
            // The window does not mark such an image for use either.
            image.reset("FF");
            console.error(name, result.message);
            console.error("an image without an end record is not used (--accept-missing-end)");
            return false;
        case hex::LoadOutcome::Error:
            // Nothing of a failing file survives.
            image.reset("FF");
            if (result.line > 0) {
                console.error(name + ":" + std::to_string(result.line), result.message);
            } else {
                console.error(result.message);
            }
            return false;
    }
    return false;
}

std::vector<uint8_t> ImageBytes(const programmer::MemoryImage& image) {
    std::vector<uint8_t> bytes(image.sizeBytes());
    for (uint32_t a = 0; a < bytes.size(); ++a) {
        bytes[a] = isp::CellValue(image, a);
    }
    return bytes;
}

bool WriteHexFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                  Console& console) {
    const std::string text = hex::WriteIntelHex(bytes);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) {
        console.error("Soubor nelze zapsat: " + path.string());
        return false;
    }
    return true;
}

}  // namespace cli
