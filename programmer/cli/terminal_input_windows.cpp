// Windows: standard input can be a console, a pipe or a file, and only a console can be waited
// on. A console gives its key presses as they are typed, each character sent at once (the
// target's echo shows it; Enter is CR, as the console reports it); Ctrl-Z ends the input, as it
// does for the console's own programs. A pipe is peeked into every few milliseconds; a file is
// read to its end.

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <string>

#include "common/win32/utf16.h"
#include "programmer/cli/terminal_input.h"

namespace cli {

namespace {

enum class Kind { Console, Pipe, File };

constexpr wchar_t kEndOfInput = 0x1A;  // Ctrl-Z
constexpr std::chrono::milliseconds kPipePeek{5};

Kind KindOf(HANDLE handle) {
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode) != 0) {
        return Kind::Console;
    }
    return GetFileType(handle) == FILE_TYPE_PIPE ? Kind::Pipe : Kind::File;
}

}  // namespace

struct TerminalInput::Source {
    Source(HANDLE h, Kind k) : handle(h), kind(k) {}

    HANDLE handle;
    Kind kind;
    bool open = true;
    std::array<char, 4096> buffer{};
    std::string typed;       // a console's key presses as UTF-8
    wchar_t highSurrogate{};  // the first half of a character whose second key event is to come

    std::string_view ReadConsoleKeys(std::chrono::milliseconds wait);
    std::string_view ReadPipe(std::chrono::milliseconds wait);
    std::string_view ReadFileBytes();
};

TerminalInput::TerminalInput(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    source_ = std::make_unique<Source>(handle, KindOf(handle));
    source_->open = handle != INVALID_HANDLE_VALUE;
}

TerminalInput::~TerminalInput() = default;

bool TerminalInput::open() const {
    return source_->open;
}

std::string_view TerminalInput::Read(std::chrono::milliseconds wait) {
    switch (source_->kind) {
        case Kind::Console:
            return source_->ReadConsoleKeys(wait);
        case Kind::Pipe:
            return source_->ReadPipe(wait);
        case Kind::File:
            return source_->ReadFileBytes();
    }
    return {};
}

std::string_view TerminalInput::Source::ReadConsoleKeys(std::chrono::milliseconds wait) {
    const DWORD waited = WaitForSingleObject(handle, static_cast<DWORD>(wait.count()));
    if (waited == WAIT_TIMEOUT) {
        return {};
    }
    std::array<INPUT_RECORD, 128> records{};
    DWORD count = 0;
    if (waited != WAIT_OBJECT_0 ||
        ReadConsoleInputW(handle, records.data(), static_cast<DWORD>(records.size()), &count) ==
            0) {
        open = false;
        return {};
    }
    std::wstring keys;
    if (highSurrogate != 0) {
        keys.push_back(highSurrogate);
        highSurrogate = 0;
    }
    for (DWORD i = 0; i < count && open; ++i) {
        const INPUT_RECORD& r = records[i];
        if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) {
            continue;
        }
        const wchar_t c = r.Event.KeyEvent.uChar.UnicodeChar;
        if (c == kEndOfInput) {
            open = false;
        } else if (c != 0) {
            keys.append(std::max<WORD>(r.Event.KeyEvent.wRepeatCount, 1), c);
        }
    }
    if (!keys.empty() && IS_HIGH_SURROGATE(keys.back())) {
        highSurrogate = keys.back();
        keys.pop_back();
    }
    typed = common::win32::Utf8FromWide(keys);
    return typed;
}

std::string_view TerminalInput::Source::ReadPipe(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        DWORD available = 0;
        if (PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) == 0) {
            open = false;  // the writer has closed its end (or the pipe failed)
            return {};
        }
        if (available > 0) {
            DWORD n = 0;
            const DWORD wanted = std::min<DWORD>(available, static_cast<DWORD>(buffer.size()));
            if (::ReadFile(handle, buffer.data(), wanted, &n, nullptr) == 0 || n == 0) {
                open = false;
                return {};
            }
            return {buffer.data(), n};
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return {};
        }
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        Sleep(static_cast<DWORD>(std::min(rest, kPipePeek).count()));
    }
}

std::string_view TerminalInput::Source::ReadFileBytes() {
    DWORD n = 0;
    if (::ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr) == 0 ||
        n == 0) {
        open = false;
        return {};
    }
    return {buffer.data(), n};
}

}  // namespace cli
