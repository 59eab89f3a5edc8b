#include "programmer/cli/console.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "programmer/core/status_texts.h"

namespace cli {

namespace {
constexpr int kBarWidth = 30;
constexpr std::string_view kProgram = "vornik-cli";
}  // namespace

Console::Console(std::FILE* out, std::FILE* err, bool quiet)
    : out_(out), err_(err), quiet_(quiet), progressOnTerminal_(isatty(fileno(err)) != 0) {}

Console::~Console() {
    clearProgress();
}

void Console::line(std::FILE* stream, std::string_view a, std::string_view b, std::string_view c) {
    clearProgress();
    std::string text;
    text.reserve(a.size() + b.size() + c.size() + 2);
    if (stream == out_ && outMidLine_) {
        text.push_back('\n');
        outMidLine_ = false;
    }
    text.append(a).append(b).append(c).push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void Console::result(std::string_view operation, std::string_view outcome) {
    line(out_, operation, ": ", outcome);
}

void Console::info(std::string_view text) {
    if (!quiet_) {
        line(out_, text);
    }
}

void Console::data(std::string_view text) {
    line(out_, text);
}

void Console::error(std::string_view text) {
    line(err_, kProgram, ": ", text);
}

void Console::error(std::string_view where, std::string_view text) {
    line(err_, where, ": ", text);
}

void Console::progress(int kind, uint32_t percent) {
    if (quiet_) {
        return;
    }
    const std::string_view prefix = programmer::StatusPrefix(kind);
    if (prefix.empty()) {
        clearProgress();
        kind_ = 0;
        lastStep_ = -1;
        return;
    }
    const int p = static_cast<int>(std::min<uint32_t>(percent, 100));
    if (kind != kind_ || p < lastStep_) {
        // A new operation, or the next memory of the same one starting again from 0.
        kind_ = kind;
        lastStep_ = -1;
    }
    std::string text(prefix);
    if (progressOnTerminal_) {
        if (p == lastStep_) {
            return;
        }
        lastStep_ = p;
        const int filled = p * kBarWidth / 100;
        text.append("[")
            .append(static_cast<size_t>(filled), '#')
            .append(static_cast<size_t>(kBarWidth - filled), '.')
            .append("] ")
            .append(std::to_string(p))
            .append("%");
        std::fputs("\r\033[K", err_);
        std::fwrite(text.data(), 1, text.size(), err_);
        std::fflush(err_);
        progressShown_ = true;
        return;
    }
    const int quarter = p / 25 * 25;
    if (quarter == lastStep_) {
        return;
    }
    lastStep_ = quarter;
    text.append(std::to_string(quarter)).append("%\n");
    std::fwrite(text.data(), 1, text.size(), err_);
    std::fflush(err_);
}

void Console::terminalOutput(std::string_view utf8) {
    clearProgress();
    std::fwrite(utf8.data(), 1, utf8.size(), out_);
    std::fflush(out_);
    if (!utf8.empty()) {
        outMidLine_ = utf8.back() != '\n';
    }
}

void Console::clearProgress() {
    if (progressShown_) {
        std::fputs("\r\033[K", err_);
        std::fflush(err_);
        progressShown_ = false;
    }
}

}  // namespace cli
