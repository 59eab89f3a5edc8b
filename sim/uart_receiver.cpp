#include "sim/uart_receiver.h"

#include <algorithm>
#include <cmath>

namespace sim {

void UartReceiver::send(const mcs51::SerialFrame& frame) {
    const auto start = static_cast<double>(frame.start.count());
    if (hunting_ && line_.idle() && start >= lastStop_) {
        // The line is idle up to this frame: look for its start bit from just before it, also
        // when the receiver has already sampled past it while it was not yet known.
        position_ = start - 1;
        lastLevel_ = true;
    }
    line_.add(frame, kClocksPerSecond, 0);
}

bool UartReceiver::sampleMajority(double middle, double sampleTime) const {
    const int high = int{line_.levelAt(middle - sampleTime)} + int{line_.levelAt(middle)} +
                     int{line_.levelAt(middle + sampleTime)};
    return high >= 2;
}

void UartReceiver::receiveUntil(Duration t, const Format& format, const Sink& sink) {
    if (!(format.bitRate > 0) || format.dataBits < 1 || format.dataBits > 9) {
        return;
    }
    const auto end = static_cast<double>(t.count());
    const double sampleTime = kClocksPerSecond / format.bitRate / 16;
    const int stopBit = 1 + format.dataBits + (format.parity ? 1 : 0);
    for (;;) {
        if (hunting_) {
            if (line_.idle()) {
                position_ = std::max(position_, end);
                lastLevel_ = true;
                return;
            }
            const double next = position_ + sampleTime;
            if (next > end) {
                return;
            }
            position_ = next;
            const bool level = line_.levelAt(next);
            if (lastLevel_ && !level) {
                hunting_ = false;
                edge_ = next;
                bit_ = 0;
                shift_ = 0;
            } else if (level) {
                line_.dropBefore(next);
            }
            lastLevel_ = level;
            continue;
        }
        // Bit n is taken at samples 7, 8 and 9 of its 16, counted from the detected edge.
        const double middle = edge_ + (16.0 * bit_ + 8) * sampleTime;
        if (middle + sampleTime > end) {
            return;
        }
        const bool value = sampleMajority(middle, sampleTime);
        position_ = middle + sampleTime;
        if (bit_ == 0 && value) {
            hunting_ = true;  // false start: the line went back high
            lastLevel_ = true;
            continue;
        }
        if (bit_ >= 1 && bit_ <= format.dataBits && value) {
            shift_ = static_cast<std::uint16_t>(shift_ | 1u << (bit_ - 1));
        }
        if (bit_ == stopBit) {
            sink(Character{shift_, !value, Duration(std::llround(middle))});
            lastStop_ = position_;
            hunting_ = true;  // from the middle of the stop bit on, wait for the next edge
            lastLevel_ = value;
            continue;
        }
        ++bit_;
    }
}

void UartReceiver::clear() {
    line_.clear();
    hunting_ = true;
    lastLevel_ = true;
    bit_ = 0;
    shift_ = 0;
}

}  // namespace sim
