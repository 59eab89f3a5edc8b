// POSIX: the descriptor, polled so that a signal is seen while a FIFO or a terminal keeps the
// read waiting.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "programmer/cli/file_descriptor.h"
#include "programmer/cli/image_reading.h"
#include "programmer/cli/interrupt_signals.h"
#include "programmer/hex/intel_hex_file.h"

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

}  // namespace

hex::LoadResult ReadImageFile(const std::string& name, formats::ImageReader& reader,
                              bool* fileError) {
    *fileError = true;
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
        if (!reader.feed({piece.data(), static_cast<size_t>(n)})) {
            break;
        }
    }
    *fileError = false;
    return reader.finish();
}

}  // namespace cli
