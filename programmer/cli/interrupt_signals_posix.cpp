// POSIX: SIGINT and SIGTERM.

#include <csignal>

#include "programmer/cli/interrupt_signals.h"

namespace cli {

namespace {

void NoteSignal(int) {
    NoteInterrupt();
}

}  // namespace

struct InterruptSignals::Previous {
    struct sigaction interrupt {};
    struct sigaction terminate {};
};

InterruptSignals::InterruptSignals() : previous_(std::make_unique<Previous>()) {
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call the run makes (the terminal's poll) returns, and the run
    // looks at the note.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &previous_->interrupt);
    sigaction(SIGTERM, &action, &previous_->terminate);
}

InterruptSignals::~InterruptSignals() {
    sigaction(SIGINT, &previous_->interrupt, nullptr);
    sigaction(SIGTERM, &previous_->terminate, nullptr);
}

}  // namespace cli
