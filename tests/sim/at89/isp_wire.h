#pragma once
// Drives a simulated target's pins the way the board's USB chip does in synchronous bit-bang
// mode: one pin state per sample at 1.5 MHz, and the MISO level read for each write is the
// level left by the write before it (one sample behind).

#include <array>
#include <chrono>
#include <cstdint>

#include "sim/target.h"

namespace sim::at89::testing {

using namespace std::chrono_literals;

// How a byte is put on the pins, four samples per bit (SCK, MOSI):
// Mode0 (for the AT89S51/52): (0,d) (1,d) (1,d) (0,d), answer read at sample 2.
// Mode1 (for the AT89S8253): (1,previous d) (1,d) (0,d) (0,d), answer read at sample 3.
enum class Clocking { Mode0, Mode1 };

using ByteSamples = std::array<bool, 32>;

class IspWire {
  public:
    IspWire(sim::Target& target, Clocking clocking) : target_(target), clocking_(clocking) {}

    Duration now() const { return origin_ + Duration(samples_ * 2000 / 3); }

    // One sample: reads MISO, then drives the pins.
    bool write(const TargetPins& pins) {
        const bool sampled = target_.miso();
        target_.drive(pins, now());
        pins_ = pins;
        ++samples_;
        return sampled;
    }
    // Time passes with the pins unchanged; the target sees the pins again at its end.
    void hold(Duration d) {
        origin_ = now() + d;
        samples_ = 0;
        target_.drive(pins_, now());
    }
    void setReset(bool high) { write({.rst = high, .sck = false, .mosi = true}); }
    // RST low for a while, then high for rstHigh (the programmer holds it 510 ms).
    void enterReset(Duration rstHigh = 510ms) {
        setReset(false);
        hold(1ms);
        setReset(true);
        hold(rstHigh);
    }

    ByteSamples sendByte(uint8_t value) {
        ByteSamples read{};
        for (int bit = 0; bit < 8; ++bit) {
            const bool d = ((value << bit) & 0x80) != 0;
            const bool p = pins_.mosi;
            const bool rst = pins_.rst;
            const bool mode0 = clocking_ == Clocking::Mode0;
            const std::array<TargetPins, 4> pins{{
                {rst, !mode0, mode0 ? d : p},
                {rst, true, d},
                {rst, mode0, d},
                {rst, false, d},
            }};
            for (int s = 0; s < 4; ++s) {
                read[bit * 4 + s] = write(pins[s]);
            }
        }
        return read;
    }
    static uint8_t decode(const ByteSamples& read, int sample) {
        uint8_t value = 0;
        for (int bit = 0; bit < 8; ++bit) {
            value = static_cast<uint8_t>((value << 1) | (read[bit * 4 + sample] ? 1 : 0));
        }
        return value;
    }
    int answerSample() const { return clocking_ == Clocking::Mode0 ? 2 : 3; }
    // One byte out, the answer during it decoded at the clocking's answer sample.
    uint8_t byte(uint8_t value) { return decode(sendByte(value), answerSample()); }
    // A four-byte instruction; the answer during byte 4.
    uint8_t instruction(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4) {
        byte(b1);
        byte(b2);
        byte(b3);
        return byte(b4);
    }
    uint8_t enable() { return instruction(0xAC, 0x53, 0xFF, 0xFF); }

  private:
    sim::Target& target_;
    Clocking clocking_;
    TargetPins pins_{.rst = false, .sck = false, .mosi = true};
    Duration origin_{0};
    int64_t samples_ = 0;
};

}  // namespace sim::at89::testing
