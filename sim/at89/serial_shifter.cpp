#include "sim/at89/serial_shifter.h"

namespace sim::at89 {

void SerialShifter::reset(uint8_t answer) {
    in_ = 0;
    bits_ = 0;
    answer_ = answer;
    miso_ = answerBit();
}

std::optional<uint8_t> SerialShifter::shiftIn(bool mosi) {
    in_ = static_cast<uint8_t>((in_ << 1) | (mosi ? 1 : 0));
    if (++bits_ < 8) {
        return std::nullopt;
    }
    bits_ = 0;
    return in_;
}

std::optional<uint8_t> SerialShifter::clock(bool rising, bool mosi) {
    if (mode_ == SpiMode::Mode0) {
        if (rising) {
            return shiftIn(mosi);
        }
        miso_ = answerBit();
        return std::nullopt;
    }
    if (rising) {
        miso_ = answerBit();
        return std::nullopt;
    }
    return shiftIn(mosi);
}

}  // namespace sim::at89
