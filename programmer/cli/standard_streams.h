#pragma once
// The standard streams as vornik-cli uses them, the same on every system: UTF-8 text, lines
// ended as the system ends them (LF on POSIX; CR LF on Windows, where the streams stay in
// text mode), the terminal's received bytes exactly as they came, and the ANSI sequences of the
// progress line where the terminal takes them. One file per system (standard_streams_posix.cpp,
// standard_streams_windows.cpp).

#include <cstdio>
#include <memory>
#include <string_view>

namespace cli {

// While it lives, a Windows console shows UTF-8 and takes the progress line's control
// sequences; what the console was set to comes back at its end. Nothing to do on POSIX.
class StandardStreams {
  public:
    StandardStreams();
    ~StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

  private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// True when the stream is a terminal that redraws a line in place (CR, ESC [K).
bool RedrawsInPlace(std::FILE* stream);

// Writes the bytes as they are, without line-end translation, and flushes.
void WriteUntranslated(std::FILE* stream, std::string_view bytes);

}  // namespace cli
