#include "sim/sim_board.h"

#include <algorithm>

#include "sim/at89/chip_factory.h"

namespace sim {

SimBoard::SimBoard(common::Clock& clock, std::unique_ptr<Target> target, BoardSettings settings)
    : clock_(clock),
      settings_(settings),
      chip_(clock_, settings_, counters_),
      eeprom_(std::make_unique<Ft232rEeprom>()),
      callLog_(settings.logCapacity) {
    setTarget(std::move(target));
    enumerate();
}

SimBoard::~SimBoard() {
    connectUartPeer(nullptr);
}

void SimBoard::enumerate() {
    enumeration_ = ++lastEnumeration_;
    opened_ = false;
    bus_ = Bus::Present;
    identity_ = readIdentity();
    chip_.powerUp();
    // The board is powered from the bus, and so is the target in its socket.
    if (at89::At89Chip* chip = at89Chip()) {
        chip->powerUp(std::max(clock_.now(), chip_.wireTime()));
    }
}

void SimBoard::leaveBus(Bus next) {
    if (bus_ == Bus::Present) {
        chip_.powerDown();
    }
    enumeration_ = 0;
    opened_ = false;
    bus_ = next;
}

void SimBoard::plug() {
    if (bus_ != Bus::Present) {
        enumerate();
    }
}

void SimBoard::unplug() {
    leaveBus(Bus::Absent);
}

bool SimBoard::present() {
    if (bus_ == Bus::Cycling && clock_.now() >= returnAt_) {
        enumerate();
    }
    return bus_ == Bus::Present;
}

uint64_t SimBoard::enumeration() {
    return present() ? enumeration_ : 0;
}

void SimBoard::cyclePort() {
    // The device re-enumerates as if unplugged and plugged in again, reloading its EEPROM.
    leaveBus(Bus::Cycling);
    returnAt_ = std::max(clock_.now(), chip_.wireTime()) + settings_.cycleDelay;
}

UsbIdentity SimBoard::readIdentity() const {
    if (const auto* eeprom = dynamic_cast<const Ft232rEeprom*>(eeprom_.get())) {
        return eeprom->identity();
    }
    // A blank EEPROM leaves the chip with its built-in descriptors.
    return Ft232rEeprom(Ft232rEeprom::BlankImage()).identity();
}

usb::FtStatus SimBoard::openDevice() {
    if (!present()) {
        return usb::FT_DEVICE_NOT_FOUND;
    }
    if (opened_) {
        return usb::FT_DEVICE_NOT_OPENED;
    }
    opened_ = true;
    return usb::FT_OK;
}

void SimBoard::closeDevice(uint64_t enumeration) {
    if (enumeration != 0 && enumeration == this->enumeration()) {
        opened_ = false;
    }
}

void SimBoard::advance() {
    if (present()) {
        chip_.advance();
    }
}

usb::FtStatus SimBoard::write(std::span<const uint8_t> bytes, uint32_t* written) {
    *written = 0;
    if (bytes.empty()) {
        return usb::FT_OK;
    }
    ++counters_.writeTransfers;
    auto count = static_cast<uint32_t>(bytes.size());
    if (const auto limit = faults_.onWriteTransfer()) {
        count = std::min(count, *limit);
    }
    const uint32_t through = faults_.bytesBeforeUnplug(count);
    chip_.write(bytes.first(through));
    counters_.bytesWritten += through;
    *written = through;
    if (through < count) {
        unplug();
        return usb::FT_IO_ERROR;
    }
    return usb::FT_OK;
}

uint32_t SimBoard::read(uint8_t* out, uint32_t count) {
    ++counters_.readTransfers;
    const uint32_t limit = faults_.onReadTransfer().value_or(count);
    const uint32_t taken = chip_.read(out, count, limit);
    counters_.bytesRead += taken;
    return taken;
}

void SimBoard::setTarget(std::unique_ptr<Target> target) {
    if (peer_ != nullptr && peer_ == dynamic_cast<UartPeer*>(target_.get())) {
        connectUartPeer(nullptr);
    }
    chip_.connectTarget(nullptr);
    target_ = std::move(target);
    chip_.connectTarget(target_.get());
    if (auto* peer = dynamic_cast<UartPeer*>(target_.get())) {
        connectUartPeer(peer);
    }
}

void SimBoard::setChip(at89::ChipKind kind) {
    setTarget(at89::makeTarget(kind));
}

void SimBoard::setUartPeer(UartPeer* peer) {
    connectUartPeer(peer);
}

void SimBoard::connectUartPeer(UartPeer* peer) {
    if (peer_ == peer) {
        return;
    }
    if (peer_ != nullptr) {
        peer_->attachHost(nullptr);
    }
    peer_ = peer;
    chip_.connectUart(peer_);
    if (peer_ != nullptr) {
        peer_->attachHost(this);
    }
}

void SimBoard::sendToHost(std::span<const uint8_t> bytes, uint32_t baud) {
    if (present()) {
        chip_.receiveFromTarget(bytes, baud);
    }
}

void SimBoard::sendFrameToHost(const mcs51::SerialFrame& frame) {
    if (present()) {
        chip_.receiveFrame(frame);
    }
}

void SimBoard::resetCounters() {
    counters_ = BoardCounters{};
    callLog_.clear();
    chip_.clearUartLog();
}

void SimBoard::countCall(FtCall call, uint32_t purgeMask) {
    ++counters_.calls[static_cast<std::size_t>(call)];
    if (purgeMask & usb::FT_PURGE_RX) {
        ++counters_.purgeRx;
    }
    if (purgeMask & usb::FT_PURGE_TX) {
        ++counters_.purgeTx;
    }
}

}  // namespace sim
