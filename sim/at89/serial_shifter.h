#pragma once
// The bit level of the serial programming interface: bytes in on MOSI, answers out on MISO,
// most significant bit first, clocked by SCK. There is no chip select; reset() re-frames.

#include <cstdint>
#include <optional>

namespace sim::at89 {

enum class SpiMode {
    // AT89S51/52: MOSI sampled on the rising edge; MISO changes after the falling edge, so the
    // first answer bit is valid before the first rising edge of the byte.
    Mode0,
    // AT89S8253: MISO changes after the rising edge; MOSI sampled on the falling edge.
    Mode1,
};

class SerialShifter {
  public:
    explicit SerialShifter(SpiMode mode) : mode_(mode) {}

    // Starts a fresh byte; the first answer is `answer`.
    void reset(uint8_t answer);
    // An SCK edge with MOSI at the given level. Returns the byte this edge completed, if any;
    // the caller then loads the answer for the next byte before the next edge.
    std::optional<uint8_t> clock(bool rising, bool mosi);
    void load(uint8_t answer) { answer_ = answer; }
    bool miso() const { return miso_; }

  private:
    bool answerBit() const { return ((answer_ << bits_) & 0x80) != 0; }
    std::optional<uint8_t> shiftIn(bool mosi);

    SpiMode mode_;
    uint8_t in_ = 0;
    uint8_t answer_ = 0xFF;
    int bits_ = 0;  // bits of the current byte shifted in so far
    bool miso_ = true;
};

}  // namespace sim::at89
