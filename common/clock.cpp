#include "common/clock.h"

#include <algorithm>
#include <thread>

namespace common {

SteadyClock::SteadyClock() : epoch_(std::chrono::steady_clock::now()) {}

Clock::Duration SteadyClock::now() const {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - epoch_);
}

void SteadyClock::sleepUntil(Duration t) {
    // Short naps keep a waiting event loop responsive without spinning a core.
    constexpr Duration kNap = std::chrono::milliseconds(1);
    const Duration left = t - now();
    if (left > Duration::zero()) {
        std::this_thread::sleep_for(std::min(left, kNap));
    }
}

void SteadyClock::elapseTo(Duration t) {
    for (Duration left = t - now(); left > Duration::zero(); left = t - now()) {
        std::this_thread::sleep_for(left);
    }
}

}  // namespace common
