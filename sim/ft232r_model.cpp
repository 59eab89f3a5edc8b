#include "sim/ft232r_model.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Time of `units` ticks of a clock running at `perSecond`, counted from 0.
Duration ticks(uint64_t units, uint64_t perSecond) {
    constexpr uint64_t kNanosPerSecond = 1'000'000'000;
    return Duration(units / perSecond * kNanosPerSecond +
                    units % perSecond * kNanosPerSecond / perSecond);
}

// Pins released to the serial function: RST is low (the target runs), the programming lines
// float high on their pull-ups.
constexpr TargetPins kReleased{.rst = false, .sck = true, .mosi = true};

}  // namespace

Ft232rModel::Ft232rModel(common::Clock& clock, const BoardSettings& settings,
                         BoardCounters& counters)
    : clock_(clock),
      settings_(settings),
      counters_(counters),
      wire_(clock.now()),
      uartLog_(settings.logCapacity) {}

void Ft232rModel::connectTarget(Target* target) {
    target_ = target;
    drivenValid_ = false;
    updatePins();
}

void Ft232rModel::powerUp() {
    powered_ = true;
    mode_ = ChipMode::Serial;
    mask_ = 0;
    latch_ = 0xFF;
    line_ = LineSettings{};
    rx_.clear();
    receiver_.clear();
    updatePins();
}

void Ft232rModel::powerDown() {
    powered_ = false;
    mode_ = ChipMode::Serial;
    mask_ = 0;
    rx_.clear();
    receiver_.clear();
    updatePins();
}

void Ft232rModel::advance() {
    const Duration t = syncTime();
    if (target_ != nullptr) {
        target_->advanceTo(t);
    }
    receiveUntil(t);
}

Duration Ft232rModel::syncTime() {
    wire_ = std::max(wire_, clock_.now());
    return wire_;
}

TargetPins Ft232rModel::targetPins() const {
    if (!powered_ || mode_ != ChipMode::SyncBitBang) {
        return kReleased;
    }
    // A pin that is not an output is not driven and floats high.
    auto level = [this](uint8_t pin) { return (mask_ & pin) == 0 || (latch_ & pin) != 0; };
    // The reset control drives RST through an inverter: 0 holds the target in reset.
    return TargetPins{
        .rst = !level(pins::kResetControl), .sck = level(pins::kSck), .mosi = level(pins::kMosi)};
}

uint8_t Ft232rModel::pinLevels() const {
    // Inputs read the wire: MISO from the target (high on an empty socket), the spare inputs
    // on their pull-ups. Outputs read back what they drive.
    uint8_t wire = 0xFF;
    if (target_ != nullptr && !target_->miso()) {
        wire &= static_cast<uint8_t>(~pins::kMiso);
    }
    return static_cast<uint8_t>((latch_ & mask_) | (wire & ~mask_));
}

void Ft232rModel::updatePins() {
    const TargetPins now = targetPins();
    if (drivenValid_ && now == driven_) {
        return;
    }
    driven_ = now;
    drivenValid_ = true;
    if (target_ != nullptr) {
        target_->drive(now, syncTime());
    }
}

void Ft232rModel::enqueue(uint8_t byte) {
    if (rx_.size() >= settings_.rxQueueCapacity) {
        ++counters_.rxOverrun;
        return;
    }
    rx_.push_back(byte);
}

void Ft232rModel::write(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    const Duration start = syncTime();
    if (mode_ == ChipMode::SyncBitBang) {
        writeBitBang(bytes, start);
    } else {
        writeSerial(bytes, start);
    }
    counters_.wireTime += wire_ - start;
    clock_.elapseTo(wire_);
}

void Ft232rModel::writeBitBang(std::span<const uint8_t> bytes, Duration start) {
    // Synchronous bit-bang, one byte behind: at each tick the chip samples the pins (the state
    // the previous byte left) into the receive queue, then drives the new byte.
    const uint64_t rate = std::max<uint64_t>(sampleRate(), 1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        enqueue(pinLevels());
        latch_ = bytes[i];
        driven_ = targetPins();
        drivenValid_ = true;
        if (target_ != nullptr) {
            target_->drive(driven_, start + ticks(i, rate));
        }
    }
    wire_ = start + ticks(bytes.size(), rate);
}

uint32_t Ft232rModel::frameBits() const {
    const uint32_t parity = line_.parity == usb::FT_PARITY_NONE ? 0 : 1;
    const uint32_t stop = line_.stopBits == usb::FT_STOP_BITS_2 ? 2 : 1;
    return 1 + line_.wordLength + parity + stop;
}

void Ft232rModel::writeSerial(std::span<const uint8_t> bytes, Duration start) {
    const uint32_t bits = frameBits();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const UartByte sent{UartDirection::HostToTarget, bytes[i], line_.baudRate,
                            start + ticks((i + 1) * bits, line_.baudRate)};
        uartLog_.push(sent);
        if (peer_ != nullptr) {
            peer_->receiveFromHost(sent);
        }
        if (settings_.loopback) {
            enqueue(bytes[i]);
        }
    }
    wire_ = start + ticks(bytes.size() * bits, line_.baudRate);
}

void Ft232rModel::receiveFrame(const mcs51::SerialFrame& frame) {
    if (!powered_ || mode_ != ChipMode::Serial) {
        return;
    }
    // The log shows the wire, what the target sent; the queue gets what the receiver makes of it.
    uartLog_.push({UartDirection::TargetToHost, static_cast<uint8_t>(frame.data),
                   static_cast<uint32_t>(std::lround(frame.bitRate)), frame.end()});
    receiver_.send(frame);
}

void Ft232rModel::receiveUntil(Duration t) {
    if (!powered_ || mode_ != ChipMode::Serial || receiver_.idle()) {
        return;
    }
    const UartReceiver::Format format{.bitRate = static_cast<double>(line_.baudRate),
                                      .dataBits = line_.wordLength,
                                      .parity = line_.parity != usb::FT_PARITY_NONE};
    const uint16_t dataMask = static_cast<uint16_t>((1u << line_.wordLength) - 1);
    receiver_.receiveUntil(t, format, [this, dataMask](const UartReceiver::Character& c) {
        if (c.framingError) {
            ++counters_.uartFramingErrors;
        }
        enqueue(static_cast<uint8_t>(c.data & dataMask));
    });
}

void Ft232rModel::receiveFromTarget(std::span<const uint8_t> bytes, uint32_t baud) {
    // In bit-bang mode RXD is a data pin; characters sent to it are not received.
    if (!powered_ || mode_ != ChipMode::Serial) {
        return;
    }
    const Duration t = syncTime();
    for (uint8_t byte : bytes) {
        uartLog_.push({UartDirection::TargetToHost, byte, baud, t});
        enqueue(byte);
    }
}

uint32_t Ft232rModel::read(uint8_t* out, uint32_t count, uint32_t limit) {
    // Bytes still to come are waited for in steps, each taking its time on the clock, until
    // enough are queued or the read time-out has passed. A read cut short by a fault is a read
    // that timed out: it waits the whole time-out.
    const Duration deadline = syncTime() + settings_.readTimeout;
    while ((limit < count || rx_.size() < count) && wire_ < deadline) {
        const Duration before = wire_;
        wire_ = std::min(deadline, wire_ + settings_.readPollStep);
        clock_.elapseTo(wire_);
        advance();
        counters_.readWaitTime += wire_ - before;
    }
    const auto take = static_cast<uint32_t>(std::min<std::size_t>({count, limit, rx_.size()}));
    std::copy_n(rx_.begin(), take, out);
    rx_.erase(rx_.begin(), rx_.begin() + take);
    return take;
}

void Ft232rModel::purge(uint32_t mask) {
    if (mask & usb::FT_PURGE_RX) {
        rx_.clear();
    }
    // FT_PURGE_TX: the model sends every byte during the write call, so nothing is pending.
}

void Ft232rModel::resetDevice() {
    rx_.clear();
}

bool Ft232rModel::baudRateAchievable(uint32_t baud) {
    if (baud == 0) {
        return false;
    }
    // Divisors in eighths: 16 (2.0) .. 131071 (16383.875), plus the special 3 MBd and 2 MBd.
    const double eighths = std::clamp(std::round(24'000'000.0 / baud), 16.0, 131071.0);
    for (double rate : {24'000'000.0 / eighths, 3'000'000.0, 2'000'000.0}) {
        if (std::abs(rate - baud) <= 0.03 * baud) {
            return true;
        }
    }
    return false;
}

bool Ft232rModel::setBaudRate(uint32_t baud) {
    if (!baudRateAchievable(baud)) {
        return false;
    }
    line_.baudRate = baud;
    return true;
}

bool Ft232rModel::setDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
    const bool valid = (wordLength == usb::FT_BITS_7 || wordLength == usb::FT_BITS_8) &&
                       (stopBits == usb::FT_STOP_BITS_1 || stopBits == usb::FT_STOP_BITS_2) &&
                       parity <= usb::FT_PARITY_SPACE;
    if (valid) {
        line_.wordLength = wordLength;
        line_.stopBits = stopBits;
        line_.parity = parity;
    }
    return valid;
}

bool Ft232rModel::setFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff) {
    const bool valid = mode == usb::FT_FLOW_NONE || mode == usb::FT_FLOW_RTS_CTS ||
                       mode == usb::FT_FLOW_DTR_DSR || mode == usb::FT_FLOW_XON_XOFF;
    if (valid) {
        line_.flowControl = mode;
        line_.xon = xon;
        line_.xoff = xoff;
    }
    return valid;
}

bool Ft232rModel::setBitMode(uint8_t mask, uint8_t mode) {
    if (mode == usb::FT_BITMODE_RESET) {
        mode_ = ChipMode::Serial;
    } else if (mode == usb::FT_BITMODE_SYNC_BITBANG) {
        mode_ = ChipMode::SyncBitBang;
        receiver_.clear();  // RXD becomes a data pin
    } else {
        return false;
    }
    mask_ = mask;
    updatePins();
    return true;
}

}  // namespace sim
