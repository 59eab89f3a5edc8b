#pragma once
// One character on an asynchronous serial line: a start bit (low), the data bits LSB first and
// one stop bit (high), at a fixed bit rate. Both directions of the simulated UART use it.

#include <cstdint>

#include "common/clock.h"

namespace sim::mcs51 {

struct SerialFrame {
    std::uint16_t data = 0;  // 8 bits in mode 1; 9 in modes 2 and 3 (bit 8 is the ninth bit)
    int dataBits = 8;
    common::Clock::Duration start{};  // falling edge of the start bit
    double bitRate = 0;               // bits per second

    // Whole frame, start bit to the end of the stop bit. A frame without a positive bit rate
    // takes no time.
    int totalBits() const { return dataBits + 2; }
    common::Clock::Duration bitTime() const { return duration(1); }
    common::Clock::Duration end() const { return start + duration(totalBits()); }

  private:
    common::Clock::Duration duration(int bits) const {
        if (!(bitRate > 0)) {
            return {};
        }
        return common::Clock::Duration(
            static_cast<common::Clock::Duration::rep>(bits * 1e9 / bitRate));
    }
};

}  // namespace sim::mcs51
