// Windows: a console is switched to the UTF-8 code page and to virtual-terminal processing
// (Windows 10 and later; without it the progress is printed as plain lines). The C runtime's
// text mode turns every LF the program writes into CR LF; the terminal's received bytes go out
// in binary mode for the time of the write.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "programmer/cli/standard_streams.h"

namespace cli {

namespace {

HANDLE HandleOf(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

}  // namespace

struct StandardStreams::Saved {
    UINT outputCodePage = 0;
    DWORD outMode = 0, errMode = 0;
    bool outConsole = false, errConsole = false;
};

StandardStreams::StandardStreams() : saved_(std::make_unique<Saved>()) {
    saved_->outputCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    const auto enable = [](HANDLE handle, DWORD& mode) {
        if (GetConsoleMode(handle, &mode) == 0) {
            return false;
        }
        SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        return true;
    };
    saved_->outConsole = enable(GetStdHandle(STD_OUTPUT_HANDLE), saved_->outMode);
    saved_->errConsole = enable(GetStdHandle(STD_ERROR_HANDLE), saved_->errMode);
}

StandardStreams::~StandardStreams() {
    if (saved_->outConsole) {
        SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), saved_->outMode);
    }
    if (saved_->errConsole) {
        SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), saved_->errMode);
    }
    if (saved_->outputCodePage != 0) {
        SetConsoleOutputCP(saved_->outputCodePage);
    }
}

bool RedrawsInPlace(std::FILE* stream) {
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(stream), &mode) != 0 &&
           (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void WriteUntranslated(std::FILE* stream, std::string_view bytes) {
    std::fflush(stream);
    const int fd = _fileno(stream);
    const int previous = _setmode(fd, _O_BINARY);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
    if (previous != -1) {
        _setmode(fd, previous);
    }
}

}  // namespace cli
