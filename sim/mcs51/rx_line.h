#pragma once
// The receive line (RXD) as levels over time: the frames a sender has put on it, idle high in
// between. Times are oscillator clocks of the receiving core, so the receiver can sample the
// line at its own rate and see what a real UART sees when the two rates differ.

#include <cstdint>
#include <deque>

#include "sim/mcs51/serial_frame.h"

namespace sim::mcs51 {

class RxLine {
  public:
    // A frame that would start before `earliest` (or before the previous frame has ended; one
    // sender cannot overlap its own frames) is moved to start then.
    void add(const SerialFrame& frame, double clocksPerSecond, double earliest);

    // Level at clock t.
    bool levelAt(double t) const;
    // Forgets the frames that ended by clock t.
    void dropBefore(double t);

    bool idle() const { return frames_.empty(); }
    void clear() { frames_.clear(); }

  private:
    struct Segment {
        double start;        // clocks
        double bitTime;      // clocks per bit
        std::uint32_t bits;  // whole frame LSB first: start bit, data, stop bit
        int count;
        double end() const { return start + bitTime * count; }
    };
    std::deque<Segment> frames_;
};

}  // namespace sim::mcs51
