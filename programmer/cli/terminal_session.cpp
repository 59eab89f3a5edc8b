#include "programmer/cli/terminal_session.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string_view>

#include "programmer/cli/interrupt_signals.h"
#include "programmer/cli/utf8_text.h"
#include "programmer/core/terminal_line.h"
#include "programmer/core/terminal_text.h"
#include "programmer/core/windows1250.h"

namespace cli {

namespace {

using Duration = common::Clock::Duration;

// The input descriptor, read without blocking longer than asked.
class InputPoll {
  public:
    explicit InputPoll(int fd) : fd_(fd) {}

    bool open() const { return open_; }
    // Waits up to the time for input; the bytes read, empty when none came or a signal cut
    // the wait short. Marks the input closed at its end or on an error.
    std::string_view Read(std::chrono::milliseconds wait) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(wait.count()));
        if (ready <= 0) {
            if (ready < 0 && errno != EINTR) {
                open_ = false;
            }
            return {};
        }
        const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
        if (n <= 0) {
            open_ = n < 0 && errno == EINTR;
            return {};
        }
        return {buffer_.data(), static_cast<size_t>(n)};
    }

  private:
    int fd_;
    bool open_ = true;
    std::array<char, 4096> buffer_{};
};

void WaitUntil(common::Clock& clock, Duration t) {
    while (clock.now() < t) {
        clock.sleepUntil(t);
    }
}

}  // namespace

void TerminalSession::Run(const TerminalSettings& settings, int inputFd) {
    using std::chrono::milliseconds;
    tools::TerminalLine line(usb_);
    line.SetupTerminal(settings.baud);

    InputPoll input(inputFd);
    Utf8Decoder decoder;
    auto send = [&](const std::u16string& text) {
        if (!text.empty()) {
            const std::vector<uint8_t> bytes = tools::EncodeWindows1250(text);
            line.SendTerminal(bytes);
        }
    };

    const Duration start = clock_.now();
    Duration lastActivity = start;
    for (;;) {
        ThrowIfInterrupted();
        const Duration now = clock_.now();
        const Duration next = now + milliseconds(kTickMs);
        if (settings.milliseconds) {
            if (now - start >= milliseconds(*settings.milliseconds)) {
                break;
            }
        } else if (!input.open() && now - lastActivity >= milliseconds(kQuietEndMs)) {
            break;
        }
        if (input.open() && now - start >= milliseconds(settings.startupMs)) {
            send(decoder.Decode(input.Read(milliseconds(kTickMs))));
            if (!input.open()) {
                send(decoder.Finish());
                lastActivity = clock_.now();
            }
        }
        WaitUntil(clock_, next);
        const std::span<const uint8_t> received = line.ReadTerminal();
        if (!received.empty()) {
            console_.terminalOutput(Utf16ToUtf8(tools::ReceivedText(received, settings.crToCrLf)));
            lastActivity = clock_.now();
        }
    }
}

}  // namespace cli
