// Windows: the file opened by its wide name and read in pieces. A pipe or device that keeps
// the read waiting holds the run until it delivers.

#include <windows.h>

#include <array>

#include "common/utf8_path.h"
#include "common/win32/utf16.h"
#include "programmer/cli/image_reading.h"
#include "programmer/cli/interrupt_signals.h"
#include "programmer/hex/intel_hex_file.h"

namespace cli {

namespace {

hex::LoadResult FileError(std::string_view text, std::string_view name, DWORD error) {
    hex::LoadResult result;
    result.outcome = hex::LoadOutcome::Error;
    result.message =
        std::string(text) + std::string(name) + " (" + common::win32::SystemMessage(error) + ")";
    return result;
}

// Closes the handle when it goes.
struct OpenFile {
    HANDLE handle;
    ~OpenFile() {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};

}  // namespace

hex::LoadResult ReadImageFile(const std::string& name, formats::ImageReader& reader,
                              bool* fileError) {
    *fileError = true;
    ThrowIfInterrupted();
    const OpenFile file{CreateFileW(common::PathFromUtf8(name).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) {
        return FileError(hex::kCannotOpen, name, GetLastError());
    }
    std::array<char, 64 * 1024> piece{};
    for (;;) {
        ThrowIfInterrupted();
        DWORD n = 0;
        if (::ReadFile(file.handle, piece.data(), static_cast<DWORD>(piece.size()), &n, nullptr) ==
            0) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE) {
                break;  // the writer of a pipe has closed it: the end of the file
            }
            return FileError(hex::kCannotRead, name, error);
        }
        if (n == 0 || !reader.feed({piece.data(), n})) {
            break;
        }
    }
    *fileError = false;
    return reader.finish();
}

}  // namespace cli
