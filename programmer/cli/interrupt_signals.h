#pragma once
// What ends a run early: SIGINT or SIGTERM, or an output (stdout or stderr) that can no longer
// be written, such as a pipe whose reader has gone (`vornik-cli ... | head -1`). Neither ends the
// process where it stands: the signal handler and the console only note it, and the run looks
// at the note at every wait, every unit of a transfer, every piece of a file read, every
// terminal tick and between its operations, and ends there by throwing Interrupted. The engine
// gives the link back on the way out (the USB chip back in serial mode, the target out of
// reset), the device is closed, the simulated chip saved, and the run ends with the status of
// the cause.

#include <csignal>
#include <stdexcept>
#include <string>

#include "programmer/cli/console.h"
#include "programmer/cli/exit_status.h"

namespace cli {

class Interrupted : public std::runtime_error {
  public:
    // `cause`: "interrupted", or what became of the output.
    Interrupted(std::string cause, ExitStatus status)
        : std::runtime_error(std::move(cause)), status_(status) {}
    ExitStatus status() const { return status_; }

  private:
    ExitStatus status_;
};

// While it lives, SIGINT and SIGTERM are noted instead of ending the process, and SIGPIPE and
// SIGXFSZ are ignored, so that a write to a closed pipe or beyond the file size limit fails
// with its error instead; the handlers in force before come back at its end.
class InterruptSignals {
  public:
    InterruptSignals();
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

  private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
    struct sigaction previousPipe_ {};
    struct sigaction previousFileSize_ {};
};

// An output could not be written; `error` is the errno of the failed write. The first one
// noted is kept.
void NoteOutputLost(int error);

// Throws Interrupted once a signal or a lost output has been noted (the signal first).
void ThrowIfInterrupted();

// Prints what ended the run and the step it had reached ("vornik-cli: interrupted during
// erase", "... after verify"), and gives the run's status.
ExitStatus ReportInterruption(const Interrupted& interruption, Console& console);

}  // namespace cli
