#pragma once
// Time as the programs and the simulated board see it. The programs run on the steady clock;
// tests run on a manual clock so that a 500 ms wait costs no real time and runs repeat exactly.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace common {

class Clock {
  public:
    using Duration = std::chrono::nanoseconds;

    virtual ~Clock() = default;

    // Time since an arbitrary, fixed epoch of this clock.
    virtual Duration now() const = 0;

    // A waiting caller wants time to pass up to t. The steady clock sleeps a little (never past
    // t) and returns, so callers loop; the manual clock jumps to t at once.
    virtual void sleepUntil(Duration t) = 0;

    // Modelled activity (a simulated wire transfer) lasts until t, and its caller may go on
    // only then. The manual clock moves forward to t; the steady clock waits until real time
    // reaches t, so that nothing modelled runs ahead of real time. A t already past costs
    // nothing.
    virtual void elapseTo(Duration t) = 0;

    // How far modelled activity may trail the clock. The host's own work between two transfers
    // is not modelled; on the steady clock it is absorbed within this slack rather than turned
    // into idle time on the simulated wire. The manual clock has none.
    virtual Duration slack() const { return Duration::zero(); }
};

class SteadyClock final : public Clock {
  public:
    SteadyClock();
    Duration now() const override;
    void sleepUntil(Duration t) override;
    void elapseTo(Duration t) override;
    Duration slack() const override { return std::chrono::milliseconds(2); }

  private:
    std::chrono::steady_clock::time_point epoch_;
};

// Its time moves on from the thread that runs what it times; any thread may read it (a device
// list looks at every simulated board, each on its own clock).
class ManualClock final : public Clock {
  public:
    Duration now() const override { return Duration{now_.load(std::memory_order_relaxed)}; }
    void sleepUntil(Duration t) override { elapseTo(t); }
    void elapseTo(Duration t) override {
        Duration::rep current = now_.load(std::memory_order_relaxed);
        while (t.count() > current &&
               !now_.compare_exchange_weak(current, t.count(), std::memory_order_relaxed)) {
        }
    }
    void advance(Duration d) { now_.fetch_add(d.count(), std::memory_order_relaxed); }

  private:
    std::atomic<Duration::rep> now_{0};
};

}  // namespace common
