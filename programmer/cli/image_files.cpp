#include "programmer/cli/image_files.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "programmer/cli/cli_options.h"
#include "programmer/cli/file_descriptor.h"
#include "programmer/cli/interrupt_signals.h"
#include "programmer/cli/output_files.h"
#include "programmer/hex/image_sink.h"
#include "programmer/hex/intel_hex_file.h"
#include "programmer/hex/intel_hex_writer.h"
#include "programmer/isp/memory_operations.h"
#include "programmer/main/test_program.h"

namespace cli {

namespace {

// The longest a wait for the next piece goes without looking for a signal that came just
// before it began.
constexpr int kPollMs = 200;

hex::LoadResult FileError(std::string_view text, std::string_view name, int error) {
    hex::LoadResult result;
    result.outcome = hex::LoadOutcome::Error;
    result.message = std::string(text) + std::string(name) + " (" + std::strerror(error) + ")";
    return result;
}

// Feeds the file to the reader until the load ends or the file does, keeping what was read.
hex::LoadResult ReadFile(const std::string& name, hex::IntelHexReader& reader,
                         std::string& content) {
    FileDescriptor fd;
    // Opening a FIFO waits for its writer; a signal ends the wait.
    while (!fd.valid()) {
        ThrowIfInterrupted();
        fd = FileDescriptor(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.valid() && errno != EINTR) {
            return FileError(hex::kCannotOpen, name, errno);
        }
    }
    std::array<char, 64 * 1024> piece{};
    for (;;) {
        ThrowIfInterrupted();
        pollfd p{fd.get(), POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0) {
            continue;  // nothing yet, or a signal: looked at above
        }
        const ssize_t n = ::read(fd.get(), piece.data(), piece.size());
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return FileError(hex::kCannotRead, name, errno);
        }
        if (n == 0) {
            break;
        }
        const std::string_view read(piece.data(), static_cast<size_t>(n));
        content.append(read);
        if (!reader.feed(read)) {
            break;
        }
    }
    return reader.finish();
}

}  // namespace

bool ImageInput::Read(programmer::MemoryImage& image, Console& console, bool report) {
    image.reset("FF");
    if (source_.source == kTestProgramSource) {
        return Load(image, console, report);
    }
    const std::string name(source_.source);
    console.step("reading " + name);
    content_.clear();
    hex::ImageSink sink(image);
    hex::IntelHexReader reader(image.sizeBytes(), source_.kind, sink);
    return Take(ReadFile(name, reader, content_), image, console, report);
}

bool ImageInput::Load(programmer::MemoryImage& image, Console& console, bool report) const {
    image.reset("FF");
    const std::string name(source_.source);
    if (source_.source == kTestProgramSource) {
        programmer::InsertTestProgram(image);
        if (report) {
            console.info(name + ": " + std::string(programmer::kTestProgramLoaded));
        }
        return true;
    }
    hex::ImageSink sink(image);
    return Take(hex::ParseIntelHex(content_, image.sizeBytes(), source_.kind, sink), image, console,
                report);
}

bool ImageInput::Take(const hex::LoadResult& result, programmer::MemoryImage& image,
                      Console& console, bool report) const {
    const std::string name(source_.source);
    switch (result.outcome) {
        case hex::LoadOutcome::EndRecord:
            if (report) {
                console.info(name + ": " + result.message);
            }
            return true;
        case hex::LoadOutcome::MissingEnd:
            if (source_.acceptMissingEnd) {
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

std::string CannotWriteText(const std::filesystem::path& path, std::string_view reason) {
    return "Soubor nelze zapsat: " + path.string() + " (" + std::string(reason) + ")";
}

bool WriteHexFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                  Console& console) {
    const std::string reason = WriteWholeFile(path, hex::WriteIntelHex(bytes));
    if (!reason.empty()) {
        console.error(CannotWriteText(path, reason));
        return false;
    }
    return true;
}

}  // namespace cli
