#pragma once
// The receiving half of a UART as a chip samples its RXD pin: it watches the line for the
// falling edge of a start bit at 16 samples a bit, takes each bit as the majority of the three
// samples around its middle, and checks the stop bit. The line holds the frames a sender put on
// it at the sender's own rate (mcs51::RxLine, idle high in between), so a sender that runs more
// than a few per cent off the receiver's rate comes out as wrong characters and framing errors,
// as on a real line.
//
// Frames may be handed over late: a sender that reports a frame only once its stop bit begins
// still has it sampled from its start bit, as long as the receiver was waiting for a start bit.

#include <cstdint>
#include <functional>

#include "common/clock.h"
#include "sim/mcs51/rx_line.h"
#include "sim/mcs51/serial_frame.h"

namespace sim {

class UartReceiver {
  public:
    using Duration = common::Clock::Duration;

    // What the receiver is set up for; it checks one stop bit whatever the sender sends.
    struct Format {
        double bitRate = 9600;
        int dataBits = 8;     // 5 to 9
        bool parity = false;  // a parity bit after the data, taken but not checked
        bool operator==(const Format&) const = default;
    };
    struct Character {
        std::uint16_t data = 0;
        bool framingError = false;  // the stop bit was sampled low
        Duration time{};            // middle of the stop bit
        bool operator==(const Character&) const = default;
    };
    using Sink = std::function<void(const Character&)>;

    // A frame the sender put on the line.
    void send(const mcs51::SerialFrame& frame);
    // Samples the line up to t at the format's rate; `sink` gets every character whose stop bit
    // has been sampled by then, in order. A frame in progress at t goes on at the next call.
    void receiveUntil(Duration t, const Format& format, const Sink& sink);
    // Forgets the line and any character in progress (the pin is given another function).
    void clear();

    bool idle() const { return hunting_ && line_.idle(); }

  private:
    static constexpr double kClocksPerSecond = 1e9;  // line times in nanoseconds

    bool sampleMajority(double middle, double sampleTime) const;

    mcs51::RxLine line_;
    bool hunting_ = true;    // waiting for a falling edge
    bool lastLevel_ = true;  // the previous hunting sample
    double position_ = 0;    // time of the last sample taken
    double lastStop_ = 0;    // stop-bit sample of the last character
    double edge_ = 0;        // first low sample of the start bit being received
    int bit_ = 0;            // next bit of the character: 0 start, then data, parity, stop
    std::uint16_t shift_ = 0;
};

}  // namespace sim
