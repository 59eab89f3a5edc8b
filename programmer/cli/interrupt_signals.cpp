#include "programmer/cli/interrupt_signals.h"

#include <atomic>

namespace cli {

namespace {

// A signal handler can reach no object, so the note is process-wide by its nature. Lock-free,
// so that setting it is safe inside the handler.
std::atomic<bool> interruptNoted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void NoteInterrupt() {
    interruptNoted.store(true, std::memory_order_relaxed);
}

void ThrowIfInterrupted() {
    if (interruptNoted.load(std::memory_order_relaxed)) {
        throw Interrupted();
    }
}

}  // namespace cli
