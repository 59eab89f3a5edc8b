#pragma once
// SIGINT and SIGTERM during a run. The handler only notes that a signal came; the run looks at
// the note at every wait, every unit of a transfer, every terminal tick and between its
// operations, and ends there by throwing Interrupted. The engine gives the link back on the
// way out (the USB chip back in serial mode, the target out of reset), the device is closed,
// and the top level ends the run with ExitStatus::Interrupted.

#include <csignal>
#include <stdexcept>

namespace cli {

class Interrupted : public std::runtime_error {
  public:
    Interrupted() : std::runtime_error("interrupted") {}
};

// While it lives, SIGINT and SIGTERM are noted instead of ending the process; the handlers in
// force before come back at its end.
class InterruptSignals {
  public:
    InterruptSignals();
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

  private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

// Throws Interrupted once a signal has been noted.
void ThrowIfInterrupted();

}  // namespace cli
