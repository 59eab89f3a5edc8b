#pragma once
// Ctrl-C (and on POSIX SIGTERM) during a run. The system's handler only notes that the user
// interrupted; the run looks at the note at every wait, every unit of a transfer, every terminal
// tick and between its operations, and ends there by throwing Interrupted. The engine gives the
// link back on the way out (the USB chip back in serial mode, the target out of reset), the
// device is closed, and the top level ends the run with ExitStatus::Interrupted.
//
// POSIX: SIGINT and SIGTERM (interrupt_signals_posix.cpp). Windows: the console's Ctrl-C and
// Ctrl-Break events (interrupt_signals_windows.cpp); Windows has no SIGTERM, a program ended
// from outside is ended at once.

#include <memory>
#include <stdexcept>

namespace cli {

class Interrupted : public std::runtime_error {
  public:
    Interrupted() : std::runtime_error("interrupted") {}
};

// While it lives, the interruptions are noted instead of ending the process; the handlers in
// force before come back at its end.
class InterruptSignals {
  public:
    InterruptSignals();
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

  private:
    struct Previous;  // the system's handlers in force before
    std::unique_ptr<Previous> previous_;
};

// Notes an interruption. Safe inside a signal handler and on any thread.
void NoteInterrupt();

// Throws Interrupted once an interruption has been noted.
void ThrowIfInterrupted();

}  // namespace cli
