#pragma once
// The simulated board's FT232R as the USB bus sees it, for the libusb stand-in: the vendor
// control requests libftdi sends (reset and purges, baud divisor, data characteristics, flow
// control, latency timer, bit mode, modem status, pins, EEPROM words) and bulk transfers with
// the chip's two FIFOs:
// - OUT bytes wait in the 128-byte from-host FIFO until the chip clocks them; in synchronous
//   bit-bang mode it clocks a byte only while its 256-byte to-host FIFO has room for the
//   sample, so a host that writes without reading stalls the chip, and an OUT transfer that
//   cannot finish times out;
// - each 64-byte IN packet starts with 2 modem-status bytes; a packet with fewer than 62 data
//   bytes goes out only when the latency timer expires (in the board's modelled time), and
//   ends the transfer.
// Constructing one plugs it into the stand-in's bus (at the next port), destroying it pulls it
// out; the board's receive queue becomes the chip's to-host FIFO (256 bytes) for as long as it
// is attached.
//
// The host may call from several threads, as a reader thread does: every call holds the
// device's lock, except while it waits for the latency timer or a time-out. A test thread that
// plays the target meanwhile reaches the board through withBoard; the other inspections are
// for when no other thread uses the device.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/bounded_log.h"
#include "sim/sim_board.h"
#include "tests/usb/libusb_standin/usb_bus.h"

namespace standin {

struct ControlRequest {
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    bool operator==(const ControlRequest&) const = default;
};

class Ft232rUsbDevice final : public UsbDeviceModel {
  public:
    static constexpr std::size_t kFromHostFifo = 128;
    static constexpr std::size_t kToHostFifo = 256;
    static constexpr std::size_t kPacketData = 62;
    static constexpr uint16_t kBcdDevice = 0x0600;  // FT232R
    static constexpr uint8_t kDefaultLatencyMs = 16;

    explicit Ft232rUsbDevice(sim::SimBoard& board);  // the board must outlive the device
    ~Ft232rUsbDevice() override;
    Ft232rUsbDevice(const Ft232rUsbDevice&) = delete;
    Ft232rUsbDevice& operator=(const Ft232rUsbDevice&) = delete;

    // libusb_open fails with LIBUSB_ERROR_ACCESS, as without the udev rule.
    void denyAccess(bool on) { denyAccess_ = on; }
    // The next bulk IN transfer fails with `libusbError` (a halted endpoint, a CRC error) and
    // moves nothing.
    void failNextBulkIn(int libusbError) { failBulkIn_ = libusbError; }

    // Runs f(board) under the device's lock.
    template <class F>
    decltype(auto) withBoard(F&& f) {
        const std::lock_guard lock(mutex_);
        return f(board_);
    }

    const sim::BoundedLog<ControlRequest>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    uint8_t latencyMs() const { return latencyMs_; }
    uint64_t outTransfers() const { return locked(outTransfers_); }
    uint64_t inTransfers() const { return locked(inTransfers_); }
    uint64_t stalledOutTransfers() const { return locked(stalls_); }

    // The baud rate a divisor request gives: 3 MBd / (value[13:0] + an eighths code in
    // value[15:14] and index[0]), with 0 and 1 meaning 3 MBd and 2 MBd.
    static uint32_t BaudOfDivisor(uint16_t value, uint16_t index);

    uint64_t arrival() override;
    DeviceIdentity identity() override;
    int open(uint64_t arrival) override;
    int claim(uint64_t arrival) override;
    void release(uint64_t arrival) override;
    int control(uint64_t arrival, uint8_t requestType, uint8_t request, uint16_t value,
                uint16_t index, uint8_t* data, uint16_t length, unsigned timeoutMs) override;
    int bulkOut(uint64_t arrival, const uint8_t* data, int length, int* transferred,
                unsigned timeoutMs) override;
    int bulkIn(uint64_t arrival, uint8_t* data, int length, int* transferred,
               unsigned timeoutMs) override;
    int resetPort(uint64_t arrival) override;

  private:
    // False when `arrival` is not the device's current enumeration. A new enumeration starts
    // with empty FIFOs and the default latency.
    bool current(uint64_t arrival);
    // The chip takes what it can from its from-host FIFO. False when the board dropped off the
    // bus meanwhile (an unplug fault).
    bool clockFromHost();
    int vendorOut(uint8_t request, uint16_t value, uint16_t index);
    int vendorIn(uint8_t request, uint16_t index, uint8_t* data, uint16_t length);
    // Lets the board's time pass with the lock released.
    void waitMs(std::unique_lock<std::mutex>& lock, unsigned ms);
    uint64_t locked(const uint64_t& counter) const {
        const std::lock_guard lock(mutex_);
        return counter;
    }

    mutable std::mutex mutex_;
    sim::SimBoard& board_;
    std::size_t savedQueueCapacity_;
    std::vector<uint8_t> fromHost_;
    uint8_t latencyMs_ = kDefaultLatencyMs;
    uint64_t seenArrival_ = 0;
    bool denyAccess_ = false;
    int failBulkIn_ = 0;
    sim::BoundedLog<ControlRequest> requests_;
    uint64_t outTransfers_ = 0;
    uint64_t inTransfers_ = 0;
    uint64_t stalls_ = 0;
};

}  // namespace standin
