/*
 * Turns queued serial frames into line levels that can be sampled at any clock. Adding a frame
 * converts it to clocks and appends it behind its predecessor, so the queue stays in time order;
 * both sampling and discarding rely on that order.
 */
#include "sim/mcs51/rx_line.h"

#include <algorithm>

namespace sim::mcs51 {

void RxLine::add(const SerialFrame& frame, double clocksPerSecond, double earliest) {
    // Written as a negated comparison so that a NaN bit rate is rejected as well.
    if (!(frame.bitRate > 0) || frame.dataBits < 1 || frame.dataBits > 9) {
        return;
    }
    Segment s;
    s.bitTime = clocksPerSecond / frame.bitRate;
    s.start = static_cast<double>(frame.start.count()) * clocksPerSecond / 1e9;
    s.start = std::max(s.start, earliest);
    if (!frames_.empty()) {
        s.start = std::max(s.start, frames_.back().end());
    }
    const std::uint32_t data = frame.data & ((1u << frame.dataBits) - 1);
    // For 41h with 8 data bits: 82h | 200h = 282h, 10 bits in all.
    s.bits = (data << 1) | (1u << (frame.dataBits + 1));  // start bit 0, stop bit 1
    s.count = frame.dataBits + 2;
    frames_.push_back(s);
}

bool RxLine::levelAt(double t) const {
    for (const Segment& s : frames_) {
        if (t < s.start) {
            return true;
        }
        if (t < s.end()) {
            // The clamp keeps floating-point rounding near the end of the frame from indexing past
            // the stop bit.
            const int index = std::min(static_cast<int>((t - s.start) / s.bitTime), s.count - 1);
            return ((s.bits >> index) & 1u) != 0;
        }
    }
    return true;
}

void RxLine::dropBefore(double t) {
    while (!frames_.empty() && frames_.front().end() <= t) {
        frames_.pop_front();
    }
}

}  // namespace sim::mcs51
