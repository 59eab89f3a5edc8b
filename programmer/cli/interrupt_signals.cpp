#include "programmer/cli/interrupt_signals.h"

#include <atomic>

namespace cli {

namespace {

// A signal handler can reach no object, so the note is process-wide by its nature. Lock-free,
// so that setting it is safe inside the handler.
std::atomic<bool> signalNoted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void NoteSignal(int) {
    signalNoted.store(true, std::memory_order_relaxed);
}

}  // namespace

InterruptSignals::InterruptSignals() {
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call the run makes (the terminal's poll) returns, and the run
    // looks at the note.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
}

InterruptSignals::~InterruptSignals() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
}

void ThrowIfInterrupted() {
    if (signalNoted.load(std::memory_order_relaxed)) {
        throw Interrupted();
    }
}

}  // namespace cli
