#include "tests/usb/libusb_standin/ft232r_usb_device.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <span>
#include <utility>

namespace standin {
namespace {

// Vendor requests (bRequest) of the FTDI chips.
enum Request : uint8_t {
    kReset = 0x00,
    kModemControl = 0x01,
    kFlowControl = 0x02,
    kBaudRate = 0x03,
    kData = 0x04,
    kPollModemStatus = 0x05,
    kEventChar = 0x06,
    kErrorChar = 0x07,
    kSetLatency = 0x09,
    kGetLatency = 0x0A,
    kBitMode = 0x0B,
    kReadPins = 0x0C,
    kReadEeprom = 0x90,
    kWriteEeprom = 0x91,
    kEraseEeprom = 0x92,
};

// Reset request values, named from the chip's side: 1 empties the FIFO of bytes from the host,
// 2 the FIFO of bytes to the host.
constexpr uint16_t kResetSio = 0;
constexpr uint16_t kPurgeFromHost = 1;
constexpr uint16_t kPurgeToHost = 2;

// bmRequestType: vendor request to the device, host to device (0x40) or device to host (0xC0).
constexpr uint8_t kVendorOut = 0x40;
constexpr uint8_t kVendorIn = 0xC0;

// Modem status of every IN packet: the low nibble reads 0001, CTS/DSR/RI/DCD inactive; line
// status: transmitter holding register and transmitter empty.
constexpr uint8_t kModemStatus = 0x01;
constexpr uint8_t kLineStatus = 0x60;

constexpr std::size_t kEepromWords = sim::Ft232rEeprom::kSize / 2;

}  // namespace

Ft232rUsbDevice::Ft232rUsbDevice(sim::SimBoard& board)
    : board_(board), savedQueueCapacity_(board.settings().rxQueueCapacity) {
    board_.settings().rxQueueCapacity = kToHostFifo;
    fromHost_.reserve(kFromHostFifo);
    PlugDevice(this);
}

Ft232rUsbDevice::~Ft232rUsbDevice() {
    UnplugDevice(this);
    board_.settings().rxQueueCapacity = savedQueueCapacity_;
}

uint32_t Ft232rUsbDevice::BaudOfDivisor(uint16_t value, uint16_t index) {
    const uint32_t encoded = value | (uint32_t{index & 1u} << 16);
    if (encoded == 0) {
        return 3'000'000;
    }
    if (encoded == 1) {
        return 2'000'000;
    }
    // Sub-integer codes 0..7 stand for 0, 1/2, 1/4, 1/8, 3/8, 5/8, 3/4, 7/8.
    static constexpr uint32_t kEighths[8] = {0, 4, 2, 1, 3, 5, 6, 7};
    const uint32_t eighths = (encoded & 0x3FFF) * 8 + kEighths[encoded >> 14];
    return (24'000'000 + eighths / 2) / eighths;
}

uint64_t Ft232rUsbDevice::arrival() {
    const std::lock_guard lock(mutex_);
    return board_.enumeration();
}

DeviceIdentity Ft232rUsbDevice::identity() {
    const std::lock_guard lock(mutex_);
    const sim::UsbIdentity& id = board_.identity();
    return DeviceIdentity{id.vendorId,     id.productId,   kBcdDevice,     id.maxPower,
                          id.manufacturer, id.description, id.serialNumber};
}

bool Ft232rUsbDevice::current(uint64_t arrival) {
    const uint64_t now = board_.enumeration();
    if (now != seenArrival_) {
        seenArrival_ = now;
        fromHost_.clear();
        latencyMs_ = kDefaultLatencyMs;
    }
    return arrival != 0 && arrival == now;
}

int Ft232rUsbDevice::open(uint64_t arrival) {
    const std::lock_guard lock(mutex_);
    if (!current(arrival)) {
        return LIBUSB_ERROR_NO_DEVICE;
    }
    return denyAccess_ ? LIBUSB_ERROR_ACCESS : LIBUSB_SUCCESS;
}

int Ft232rUsbDevice::claim(uint64_t arrival) {
    const std::lock_guard lock(mutex_);
    if (!current(arrival)) {
        return LIBUSB_ERROR_NO_DEVICE;
    }
    switch (board_.openDevice()) {
        case usb::FT_OK:
            return LIBUSB_SUCCESS;
        case usb::FT_DEVICE_NOT_OPENED:
            return LIBUSB_ERROR_BUSY;
        default:
            return LIBUSB_ERROR_NO_DEVICE;
    }
}

void Ft232rUsbDevice::release(uint64_t arrival) {
    const std::lock_guard lock(mutex_);
    board_.closeDevice(arrival);
}

void Ft232rUsbDevice::waitMs(std::unique_lock<std::mutex>& lock, unsigned ms) {
    common::Clock& clock = board_.clock();
    const common::Clock::Duration until = clock.now() + std::chrono::milliseconds(ms);
    lock.unlock();
    while (clock.now() < until) {
        clock.sleepUntil(until);
    }
    lock.lock();
}

bool Ft232rUsbDevice::clockFromHost() {
    while (!fromHost_.empty()) {
        std::size_t count = fromHost_.size();
        if (board_.chip().mode() == sim::ChipMode::SyncBitBang) {
            // Each byte clocked puts its sample into the to-host FIFO first.
            const std::size_t queued = board_.chip().queueLength();
            if (queued >= kToHostFifo) {
                return true;
            }
            count = std::min(count, kToHostFifo - queued);
        }
        uint32_t written = 0;
        const usb::FtStatus status =
            board_.write(std::span<const uint8_t>(fromHost_.data(), count), &written);
        fromHost_.erase(fromHost_.begin(), fromHost_.begin() + written);
        if (status != usb::FT_OK || written < count) {
            // The bytes that did not get through are lost with the board's fault.
            fromHost_.clear();
            return board_.present();
        }
    }
    return true;
}

int Ft232rUsbDevice::bulkOut(uint64_t arrival, const uint8_t* data, int length, int* transferred,
                             unsigned timeoutMs) {
    std::unique_lock lock(mutex_);
    *transferred = 0;
    if (!current(arrival)) {
        return LIBUSB_ERROR_NO_DEVICE;
    }
    ++outTransfers_;
    int accepted = 0;
    while (accepted < length) {
        if (!clockFromHost() || !current(arrival)) {
            *transferred = accepted;
            return LIBUSB_ERROR_NO_DEVICE;
        }
        const std::size_t room = kFromHostFifo - fromHost_.size();
        if (room == 0) {
            // Both FIFOs full: the chip NAKs the host's packets until the transfer times out.
            ++stalls_;
            waitMs(lock, timeoutMs);
            *transferred = accepted;
            return LIBUSB_ERROR_TIMEOUT;
        }
        const std::size_t take = std::min(room, static_cast<std::size_t>(length - accepted));
        fromHost_.insert(fromHost_.end(), data + accepted, data + accepted + take);
        accepted += static_cast<int>(take);
    }
    if (!clockFromHost()) {
        *transferred = accepted;
        return LIBUSB_ERROR_NO_DEVICE;
    }
    *transferred = accepted;
    return LIBUSB_SUCCESS;
}

int Ft232rUsbDevice::bulkIn(uint64_t arrival, uint8_t* data, int length, int* transferred,
                            unsigned) {
    std::unique_lock lock(mutex_);
    *transferred = 0;
    if (!current(arrival)) {
        return LIBUSB_ERROR_NO_DEVICE;
    }
    ++inTransfers_;
    if (const int error = std::exchange(failBulkIn_, 0); error != 0) {
        return error;
    }
    // A running target has sent what it sent until now.
    board_.advance();
    int out = 0;
    while (length - out >= 2) {
        const auto room =
            std::min<std::size_t>(kPacketData, static_cast<std::size_t>(length - out - 2));
        if (!clockFromHost()) {
            *transferred = out;
            return LIBUSB_ERROR_NO_DEVICE;
        }
        std::size_t count = board_.chip().queueLength();
        const bool full = count >= room;
        if (!full) {
            // Less than a packet: the chip answers when its latency timer expires.
            waitMs(lock, latencyMs_);
            if (!current(arrival) || !clockFromHost()) {
                *transferred = out;
                return LIBUSB_ERROR_NO_DEVICE;
            }
            count = board_.chip().queueLength();
        }
        count = std::min(count, room);
        data[out] = kModemStatus;
        data[out + 1] = kLineStatus;
        const uint32_t taken =
            count > 0 ? board_.read(data + out + 2, static_cast<uint32_t>(count)) : 0;
        out += 2 + static_cast<int>(taken);
        if (taken < kPacketData) {
            break;  // a short packet ends the transfer
        }
    }
    *transferred = out;
    return LIBUSB_SUCCESS;
}

int Ft232rUsbDevice::control(uint64_t arrival, uint8_t requestType, uint8_t request, uint16_t value,
                             uint16_t index, uint8_t* data, uint16_t length, unsigned) {
    const std::lock_guard lock(mutex_);
    if (!current(arrival)) {
        return LIBUSB_ERROR_NO_DEVICE;
    }
    requests_.push({requestType, request, value, index});
    // The chip goes on clocking between requests.
    if (!clockFromHost()) {
        return LIBUSB_ERROR_NO_DEVICE;
    }
    if (requestType == kVendorOut) {
        return vendorOut(request, value, index);
    }
    if (requestType == kVendorIn) {
        return vendorIn(request, index, data, length);
    }
    return LIBUSB_ERROR_PIPE;
}

int Ft232rUsbDevice::vendorOut(uint8_t request, uint16_t value, uint16_t index) {
    sim::Ft232rModel& chip = board_.chip();
    bool accepted = true;
    switch (request) {
        case kReset:
            if (value == kResetSio) {
                chip.resetDevice();
                fromHost_.clear();
            } else if (value == kPurgeFromHost) {
                fromHost_.clear();
            } else if (value == kPurgeToHost) {
                chip.purge(usb::FT_PURGE_RX);
            } else {
                accepted = false;
            }
            break;
        case kBaudRate:
            accepted = chip.setBaudRate(BaudOfDivisor(value, index));
            break;
        case kData: {
            // Bits 0-7 word length, 8-10 parity, 11-13 stop bits (0: 1, 1: 1.5, 2: 2), 14 break.
            const auto stop = static_cast<uint8_t>((value >> 11) & 0x07);
            accepted =
                stop != 1 && chip.setDataCharacteristics(static_cast<uint8_t>(value & 0xFF), stop,
                                                         static_cast<uint8_t>((value >> 8) & 0x07));
            break;
        }
        case kFlowControl:
            // The handshake is the high byte of the index; XON and XOFF are the value's bytes.
            accepted = chip.setFlowControl(static_cast<uint16_t>(index & 0xFF00),
                                           static_cast<uint8_t>(value & 0xFF),
                                           static_cast<uint8_t>(value >> 8));
            break;
        case kSetLatency:
            latencyMs_ = static_cast<uint8_t>(value & 0xFF);
            accepted = latencyMs_ != 0;
            break;
        case kBitMode:
            accepted = chip.setBitMode(static_cast<uint8_t>(value & 0xFF),
                                       static_cast<uint8_t>(value >> 8));
            break;
        case kWriteEeprom: {
            sim::Ft232rEeprom* eeprom = board_.ft232rEeprom();
            if (eeprom == nullptr) {
                accepted = false;
                break;
            }
            sim::Ft232rEeprom::Image image = eeprom->image();
            const std::size_t at = 2 * (index % kEepromWords);
            image[at] = static_cast<uint8_t>(value);
            image[at + 1] = static_cast<uint8_t>(value >> 8);
            eeprom->setImage(image);
            break;
        }
        case kModemControl:
        case kEventChar:
        case kErrorChar:
        case kEraseEeprom:  // the internal EEPROM of the FT232R has nothing to erase
            break;
        default:
            accepted = false;
    }
    return accepted ? 0 : LIBUSB_ERROR_PIPE;
}

int Ft232rUsbDevice::vendorIn(uint8_t request, uint16_t index, uint8_t* data, uint16_t length) {
    switch (request) {
        case kPollModemStatus:
            if (length < 2) {
                return LIBUSB_ERROR_OVERFLOW;
            }
            data[0] = kModemStatus;
            data[1] = kLineStatus;
            return 2;
        case kGetLatency:
            if (length < 1) {
                return LIBUSB_ERROR_OVERFLOW;
            }
            data[0] = latencyMs_;
            return 1;
        case kReadPins:
            if (length < 1) {
                return LIBUSB_ERROR_OVERFLOW;
            }
            data[0] = board_.chip().pinLevels();
            return 1;
        case kReadEeprom: {
            if (length < 2) {
                return LIBUSB_ERROR_OVERFLOW;
            }
            // The word address wraps at the end of the 64 words; no EEPROM reads as blank.
            const sim::Ft232rEeprom* eeprom = board_.ft232rEeprom();
            const std::size_t at = 2 * (index % kEepromWords);
            data[0] = eeprom != nullptr ? eeprom->image()[at] : 0xFF;
            data[1] = eeprom != nullptr ? eeprom->image()[at + 1] : 0xFF;
            return 2;
        }
        default:
            return LIBUSB_ERROR_PIPE;
    }
}

int Ft232rUsbDevice::resetPort(uint64_t arrival) {
    const std::lock_guard lock(mutex_);
    if (!current(arrival)) {
        return LIBUSB_ERROR_NO_DEVICE;
    }
    // The device leaves the bus and enumerates again with what its EEPROM holds now.
    board_.cyclePort();
    return LIBUSB_SUCCESS;
}

}  // namespace standin
