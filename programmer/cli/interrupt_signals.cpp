#include "programmer/cli/interrupt_signals.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace cli {

namespace {

// A signal handler can reach no object, so the note is process-wide by its nature; a lost
// output stands for the SIGPIPE that would have ended the process, so it is noted beside it.
// Lock-free, so that setting them is safe inside the handler.
std::atomic<bool> signalNoted{false};
std::atomic<int> outputError{0};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

void NoteSignal(int) {
    signalNoted.store(true, std::memory_order_relaxed);
}

}  // namespace

InterruptSignals::InterruptSignals() {
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call the run makes (opening a FIFO, the file and terminal
    // polls) returns, and the run looks at the note.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipe_);
    sigaction(SIGXFSZ, &ignore, &previousFileSize_);
}

InterruptSignals::~InterruptSignals() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
    sigaction(SIGPIPE, &previousPipe_, nullptr);
    sigaction(SIGXFSZ, &previousFileSize_, nullptr);
}

void NoteOutputLost(int error) {
    int none = 0;
    outputError.compare_exchange_strong(none, error == 0 ? EIO : error, std::memory_order_relaxed);
}

void ThrowIfInterrupted() {
    if (signalNoted.load(std::memory_order_relaxed)) {
        throw Interrupted("interrupted", ExitStatus::Interrupted);
    }
    if (const int error = outputError.load(std::memory_order_relaxed); error != 0) {
        throw Interrupted(std::string("output lost (") + std::strerror(error) + ")",
                          ExitStatus::OutputLost);
    }
}

ExitStatus ReportInterruption(const Interrupted& interruption, Console& console) {
    std::string text = interruption.what();
    if (!console.step().empty()) {
        text += (console.isStepDone() ? " after " : " during ") + console.step();
    }
    console.error(text);
    return interruption.status();
}

}  // namespace cli
