#include "usb/libftdi/libftdi_driver.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <array>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

#include "usb/libftdi/device_scan.h"
#include "usb/libftdi/eeprom_record.h"
#include "usb/libftdi/receive_queue.h"

namespace usb {
namespace {

using libftdi::ContextPtr;
using libftdi::DeviceListPtr;

// The FT232R's to-host FIFO: in synchronous bit-bang mode the chip stops clocking when it holds
// this many sampled bytes that the host has not fetched.
constexpr std::size_t kToHostFifo = 256;
// Each 64-byte IN packet carries 2 modem-status bytes (libftdi strips them) and 62 data bytes.
constexpr std::size_t kPacketData = 62;
// libftdi's bulk IN size: four packets, so a fetch of whole packets never waits for the
// latency timer.
constexpr unsigned kReadChunk = 4 * 64;
// The chip sends a short packet this long after the last one; 1 ms is the chip's minimum.
constexpr unsigned char kLatencyMs = 1;
constexpr std::size_t kFetchMax = 4096;
// A serial write goes out in chunks of about this much line time, each followed by a receive
// turn: well inside the 266 ms that the chip's to-host FIFO holds at 9600 baud, so that what a
// target echoes meanwhile is not lost.
constexpr uint32_t kSerialChunksPerSecond = 10;
constexpr uint32_t kBitsPerCharacter = 10;  // start, 8 data, stop
// The reader rests this long between its turns, outside the device's lock, so that callers get
// in. A turn itself waits up to the latency timer (1 ms) when the chip has less than a packet.
constexpr auto kReaderRest = std::chrono::milliseconds(1);

FtHandle HandleOf(uint64_t id) {
    return reinterpret_cast<FtHandle>(static_cast<uintptr_t>(id));
}

}  // namespace

// One open device: its libftdi context, the receive queue, the bit-bang bookkeeping and the
// reader thread. Every member but the handle is used under the device's lock: callers take it
// with lock(), the reader between its rests.
class LibftdiDriver::Device {
  public:
    Device(uint64_t id, uint32_t location, ContextPtr ctx, common::Clock& clock, Reader reader)
        : id_(id),
          location_(location),
          ctx_(std::move(ctx)),
          clock_(clock),
          queue_(kReceiveQueueCapacity) {
        if (reader == Reader::On) {
            reader_ = std::jthread([this](std::stop_token stop) { readerLoop(stop); });
        }
    }

    FtHandle handle() const { return HandleOf(id_); }
    // Where the device was on the bus when it was opened (bus << 8 | address); set once.
    uint32_t location() const { return location_; }
    std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }

    // Set by a failing call: libftdi's text, prefixed with the libftdi call.
    std::string error;

    uint64_t overruns() const { return overruns_; }

    // What the reader does each turn: in serial mode, take what the chip has sent into the
    // queue. Once the queue is full, what comes is dropped and counted, as a UART drops
    // characters on an overrun, unless a handshake is on: then it stays in the chip, whose
    // handshake holds the sender back. A failure is kept for the next read or queue status.
    void receiveTurn() {
        if (gone_ || syncBitBang()) {
            return;
        }
        std::size_t got = 0;
        FtStatus status = FT_OK;
        if (queue_.room() > 0) {
            status = fetch(kToHostFifo, &got);
        } else if (flowControl_ == FT_FLOW_NONE) {
            status = readChip(kToHostFifo, &got);
            overruns_ += got;
        }
        if (status != FT_OK && !gone_) {
            receiveFailure_ = std::move(error);
        }
        error.clear();
    }

    FtStatus read(uint8_t* out, uint32_t toRead, uint32_t* returned) {
        *returned = 0;
        if (const FtStatus status = receiveStatus(); status != FT_OK) {
            return status;
        }
        uint32_t done = 0;
        common::Clock::Duration lastProgress = clock_.now();
        while (true) {
            done += static_cast<uint32_t>(queue_.pop(out + done, toRead - done));
            if (done == toRead) {
                break;
            }
            // In bit-bang mode ask for no more than the chip will sample, so that libftdi
            // returns as soon as those bytes are in.
            std::size_t want = toRead - done;
            if (syncBitBang() && unsampled_ > 0) {
                want = std::min(want, unsampled_);
            }
            std::size_t got = 0;
            if (const FtStatus status = fetch(want, &got); status != FT_OK) {
                *returned = done + static_cast<uint32_t>(queue_.pop(out + done, toRead - done));
                return status;
            }
            if (got > 0) {
                lastProgress = clock_.now();
            } else if (clock_.now() - lastProgress >= kNoProgressTimeout) {
                break;
            }
        }
        *returned = done;
        return FT_OK;
    }

    FtStatus write(const uint8_t* in, uint32_t toWrite, uint32_t* written) {
        *written = 0;
        if (gone_) {
            return goneStatus();
        }
        return syncBitBang() ? writeSynchronous(in, toWrite, written)
                             : writeSerial(in, toWrite, written);
    }

    FtStatus reset() {
        if (gone_) {
            return goneStatus();
        }
        if (ftdi_usb_reset(ctx_.get()) < 0) {
            return failure(FT_IO_ERROR, "ftdi_usb_reset");
        }
        // The chip's reset empties its FIFOs.
        queue_.clear();
        unsampled_ = 0;
        receiveFailure_.clear();
        return FT_OK;
    }

    FtStatus setBaudRate(uint32_t baudRate) {
        if (gone_) {
            return goneStatus();
        }
        if (baudRate == 0 || baudRate > INT_MAX) {
            return FT_INVALID_BAUD_RATE;
        }
        // libftdi multiplies the rate by 4 while a bit-bang mode is on; the vendor's driver
        // sends the divisor of the rate as given (93,750 -> 32) in either mode.
        ftdi_context* ctx = ctx_.get();
        const unsigned char bitbang = ctx->bitbang_enabled;
        ctx->bitbang_enabled = 0;
        const int result = ftdi_set_baudrate(ctx, static_cast<int>(baudRate));
        ctx->bitbang_enabled = bitbang;
        if (result == -1) {
            return failure(FT_INVALID_BAUD_RATE, "ftdi_set_baudrate");
        }
        if (result < 0) {
            return failure(FT_IO_ERROR, "ftdi_set_baudrate");
        }
        baudRate_ = baudRate;
        return FT_OK;
    }

    FtStatus setDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
        if (gone_) {
            return goneStatus();
        }
        // The vendor's codes are libftdi's numbers: 7/8 bits, stop bits 0 (1) or 2 (2), parity
        // none, odd, even, mark, space as 0..4.
        if ((wordLength != FT_BITS_7 && wordLength != FT_BITS_8) ||
            (stopBits != FT_STOP_BITS_1 && stopBits != FT_STOP_BITS_2) ||
            parity > FT_PARITY_SPACE) {
            return FT_INVALID_PARAMETER;
        }
        if (ftdi_set_line_property(ctx_.get(), static_cast<ftdi_bits_type>(wordLength),
                                   static_cast<ftdi_stopbits_type>(stopBits),
                                   static_cast<ftdi_parity_type>(parity)) < 0) {
            return failure(FT_IO_ERROR, "ftdi_set_line_property");
        }
        return FT_OK;
    }

    FtStatus setFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff) {
        if (gone_) {
            return goneStatus();
        }
        int result = 0;
        switch (mode) {
            case FT_FLOW_NONE:
            case FT_FLOW_RTS_CTS:
            case FT_FLOW_DTR_DSR:
                result = ftdi_setflowctrl(ctx_.get(), mode);
                break;
            case FT_FLOW_XON_XOFF:
                result = ftdi_setflowctrl_xonxoff(ctx_.get(), xon, xoff);
                break;
            default:
                return FT_INVALID_PARAMETER;
        }
        if (result < 0) {
            return failure(FT_IO_ERROR, "ftdi_setflowctrl");
        }
        flowControl_ = mode;
        return FT_OK;
    }

    FtStatus purge(uint32_t mask) {
        if (gone_) {
            return goneStatus();
        }
        // The vendor's RX is the host's receive side: libftdi's tciflush (the chip's to-host
        // FIFO and libftdi's buffer). TX is tcoflush (the from-host FIFO). libftdi's older
        // purge_rx/purge_tx names have the directions the other way round.
        if ((mask & FT_PURGE_TX) != 0 && ftdi_tcoflush(ctx_.get()) < 0) {
            return failure(FT_IO_ERROR, "ftdi_tcoflush");
        }
        if ((mask & FT_PURGE_RX) != 0) {
            if (ftdi_tciflush(ctx_.get()) < 0) {
                return failure(FT_IO_ERROR, "ftdi_tciflush");
            }
            queue_.clear();
            unsampled_ = 0;
            receiveFailure_.clear();
        }
        return FT_OK;
    }

    FtStatus queueStatus(uint32_t* rxBytes) {
        if (const FtStatus status = receiveStatus(); status != FT_OK) {
            return status;
        }
        // Drain the chip first; a fetch that fills the scratch buffer may leave more behind.
        std::size_t got = 0;
        do {
            if (const FtStatus status = fetch(kFetchMax, &got); status != FT_OK) {
                return status;
            }
        } while (got == kFetchMax);
        *rxBytes = static_cast<uint32_t>(queue_.size());
        return FT_OK;
    }

    FtStatus setBitMode(uint8_t mask, uint8_t mode) {
        if (gone_) {
            return goneStatus();
        }
        if (ftdi_set_bitmode(ctx_.get(), mask, mode) < 0) {
            return failure(FT_IO_ERROR, "ftdi_set_bitmode");
        }
        mode_ = mode;
        unsampled_ = 0;
        wake_.notify_all();  // the reader pauses in synchronous bit-bang mode
        return FT_OK;
    }

    FtStatus cyclePort() {
        if (gone_) {
            return goneStatus();
        }
        // A USB port reset makes the chip enumerate again with what its EEPROM now holds. As
        // with the vendor's driver the handle is finished: every call but Close fails.
        const int result = libusb_reset_device(ctx_.get()->usb_dev);
        gone_ = true;
        if (result != 0 && result != LIBUSB_ERROR_NOT_FOUND) {
            error = std::string("libusb_reset_device: ") + libusb_error_name(result);
            return FT_IO_ERROR;
        }
        return FT_OK;
    }

    FtStatus readEeprom(FtProgramData* data) {
        if (gone_) {
            return goneStatus();
        }
        return unlessGone(libftdi::ReadEepromRecord(ctx_.get(), data, &error));
    }

    FtStatus programEeprom(const FtProgramData& data) {
        if (gone_) {
            return goneStatus();
        }
        const FtStatus status = libftdi::ProgramEepromRecord(ctx_.get(), data, &error);
        // libftdi resets the chip and sets its own latency before it writes the EEPROM.
        queue_.clear();
        unsampled_ = 0;
        ftdi_set_latency_timer(ctx_.get(), kLatencyMs);
        return unlessGone(status);
    }

  private:
    bool syncBitBang() const { return mode_ == FT_BITMODE_SYNC_BITBANG; }

    // The reader thread: a turn, then a rest with the lock released. It pauses in synchronous
    // bit-bang mode and ends when the device is gone or closed.
    void readerLoop(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        while (!stop.stop_requested()) {
            wake_.wait(lock, stop, [this] { return gone_ || !syncBitBang(); });
            if (gone_ || stop.stop_requested()) {
                return;
            }
            receiveTurn();
            wake_.wait_for(lock, stop, kReaderRest, [] { return false; });
        }
    }

    // What a read or a queue status reports before it looks at the queue: a device that is
    // gone, or once, a failure of the reader since the last such call.
    FtStatus receiveStatus() {
        if (gone_) {
            return goneStatus();
        }
        if (!receiveFailure_.empty()) {
            error = std::exchange(receiveFailure_, {});
            return FT_IO_ERROR;
        }
        return FT_OK;
    }

    FtStatus goneStatus() {
        error = "the device is gone (unplugged or re-enumerated); close and open it again";
        return FT_IO_ERROR;
    }

    // libftdi's EEPROM calls hide libusb's code: a failure may be a device that went. A fetch
    // tells (and keeps what it fetches); a device that is gone fails with FT_IO_ERROR, as every
    // other call does.
    FtStatus unlessGone(FtStatus status) {
        if (status == FT_EEPROM_READ_FAILED || status == FT_EEPROM_WRITE_FAILED) {
            const std::string eepromError = error;
            std::size_t got = 0;
            fetch(kFetchMax, &got);
            error = eepromError;
            if (gone_) {
                return FT_IO_ERROR;
            }
        }
        return status;
    }

    FtStatus failure(FtStatus status, const char* call) {
        error = std::string(call) + ": " + ftdi_get_error_string(ctx_.get());
        return status;
    }

    // Takes what the chip has sent, at most `limit` bytes, into scratch_. A device that is
    // gone fails from now on.
    FtStatus readChip(std::size_t limit, std::size_t* got) {
        *got = 0;
        limit = std::min(limit, scratch_.size());
        if (limit == 0) {
            return FT_OK;
        }
        const int result = ftdi_read_data(ctx_.get(), scratch_.data(), static_cast<int>(limit));
        if (result < 0) {
            if (result == LIBUSB_ERROR_NO_DEVICE) {
                gone_ = true;
            }
            return failure(FT_IO_ERROR, "ftdi_read_data");
        }
        *got = static_cast<std::size_t>(result);
        return FT_OK;
    }

    // Takes what the chip has sent, at most `limit` bytes, into the queue.
    FtStatus fetch(std::size_t limit, std::size_t* got) {
        *got = 0;
        std::size_t read = 0;
        if (const FtStatus status = readChip(std::min(limit, queue_.room()), &read);
            status != FT_OK) {
            return status;
        }
        *got = queue_.push(scratch_.data(), read);
        unsampled_ -= std::min(unsampled_, *got);
        return FT_OK;
    }

    // Synchronous bit-bang: every byte written yields one sampled byte, and the chip only
    // clocks while its to-host FIFO has room. Write no further ahead of the fetched samples
    // than that FIFO holds, fetching whole packets in between, so that no transfer stalls.
    FtStatus writeSynchronous(const uint8_t* in, uint32_t toWrite, uint32_t* written) {
        uint32_t done = 0;
        common::Clock::Duration lastProgress = clock_.now();
        while (done < toWrite) {
            const std::size_t window = kToHostFifo - std::min(unsampled_, kToHostFifo);
            // Every sample in flight must find room in the queue.
            const std::size_t room = queue_.room() - std::min(queue_.room(), unsampled_);
            if (room == 0) {
                break;  // the caller has not read the earlier samples
            }
            const std::size_t chunk = std::min<std::size_t>({toWrite - done, window, room});
            if (chunk > 0) {
                const int result = ftdi_write_data(ctx_.get(), in + done, static_cast<int>(chunk));
                if (result < 0) {
                    *written = done;
                    return failure(FT_IO_ERROR, "ftdi_write_data");
                }
                done += static_cast<uint32_t>(result);
                unsampled_ += static_cast<std::size_t>(result);
                lastProgress = clock_.now();
                continue;
            }
            const std::size_t wholePackets = unsampled_ / kPacketData * kPacketData;
            std::size_t got = 0;
            if (const FtStatus status = fetch(wholePackets, &got); status != FT_OK) {
                *written = done;
                return status;
            }
            if (got > 0) {
                lastProgress = clock_.now();
            } else if (clock_.now() - lastProgress >= kNoProgressTimeout) {
                break;
            }
        }
        *written = done;
        return FT_OK;
    }

    // Serial mode: the chip takes bytes as fast as the line sends them. A transfer lasts about
    // its line time (well inside libusb's time-out); between transfers a receive turn takes in
    // what the target sent meanwhile.
    FtStatus writeSerial(const uint8_t* in, uint32_t toWrite, uint32_t* written) {
        const std::size_t chunkMax = std::clamp<std::size_t>(
            baudRate_ / kBitsPerCharacter / kSerialChunksPerSecond, 16, kFetchMax);
        uint32_t done = 0;
        while (done < toWrite) {
            if (done > 0) {
                receiveTurn();
            }
            const std::size_t chunk = std::min<std::size_t>(toWrite - done, chunkMax);
            const int result = ftdi_write_data(ctx_.get(), in + done, static_cast<int>(chunk));
            if (result < 0) {
                *written = done;
                return failure(FT_IO_ERROR, "ftdi_write_data");
            }
            done += static_cast<uint32_t>(result);
        }
        *written = done;
        return FT_OK;
    }

    uint64_t id_;
    uint32_t location_;
    ContextPtr ctx_;
    common::Clock& clock_;
    std::mutex mutex_;
    std::condition_variable_any wake_;  // the reader waits here while it pauses or rests
    libftdi::ReceiveQueue queue_;
    std::array<uint8_t, kFetchMax> scratch_{};
    uint8_t mode_ = FT_BITMODE_RESET;
    uint16_t flowControl_ = FT_FLOW_NONE;
    uint32_t baudRate_ = 9600;   // libftdi's open sets 9600
    std::size_t unsampled_ = 0;  // bit-bang bytes written whose samples are not yet fetched
    uint64_t overruns_ = 0;
    std::string receiveFailure_;  // the reader's last failure, not yet reported
    bool gone_ = false;
    // Last: stops and joins before the context and the queue go.
    std::jthread reader_;
};

LibftdiDriver::LibftdiDriver(common::Clock& clock, LogSink log, Reader reader)
    : clock_(clock), log_(std::move(log)), reader_(reader) {}

LibftdiDriver::~LibftdiDriver() = default;

LibftdiDriver::Device* LibftdiDriver::find(FtHandle handle) {
    const std::lock_guard lock(tableLock_);
    for (const auto& device : devices_) {
        if (device->handle() == handle) {
            return device.get();
        }
    }
    return nullptr;
}

std::string LibftdiDriver::lastError() const {
    const std::lock_guard lock(errorLock_);
    return lastError_;
}

FtStatus LibftdiDriver::fail(FtStatus status, std::string text) {
    const std::lock_guard lock(errorLock_);
    lastError_ = std::move(text);
    // The device scans retry every 100 ms: log a failure once until something else happens.
    if (log_ && lastError_ != lastLogged_) {
        log_(lastError_);
        lastLogged_ = lastError_;
    }
    return status;
}

template <class Op>
FtStatus LibftdiDriver::call(FtHandle handle, Op op) {
    Device* device = find(handle);
    if (device == nullptr) {
        return FT_INVALID_HANDLE;
    }
    FtStatus status = FT_OK;
    std::string error;
    {
        const auto lock = device->lock();
        status = op(*device);
        error = std::exchange(device->error, {});
    }
    if (status != FT_OK && !error.empty()) {
        fail(status, std::move(error));
    }
    return status;
}

FtStatus LibftdiDriver::findDevices(ContextPtr* ctx, DeviceListPtr* list,
                                    std::vector<libusb_device*>* found) {
    ctx->reset(ftdi_new());
    if (*ctx == nullptr) {
        return fail(FT_INSUFFICIENT_RESOURCES, "ftdi_new: libusb_init() failed");
    }
    if (libftdi::FindDevices(ctx->get(), list, found) < 0) {
        return fail(FT_IO_ERROR,
                    std::string("ftdi_usb_find_all: ") + ftdi_get_error_string(ctx->get()));
    }
    return FT_OK;
}

FtStatus LibftdiDriver::Open(int deviceIndex, FtHandle* handle) {
    if (handle == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    ContextPtr ctx;
    DeviceListPtr list;
    std::vector<libusb_device*> found;
    if (const FtStatus status = findDevices(&ctx, &list, &found); status != FT_OK) {
        return status;
    }
    if (deviceIndex < 0 || static_cast<std::size_t>(deviceIndex) >= found.size()) {
        return fail(FT_DEVICE_NOT_FOUND,
                    "ftdi_usb_find_all: no FTDI device with a default ID (0403:6001, 6010, "
                    "6011, 6014, 6015) at index " +
                        std::to_string(deviceIndex));
    }
    return openOn(std::move(ctx), found[static_cast<std::size_t>(deviceIndex)], handle);
}

FtStatus LibftdiDriver::OpenEx(const void* arg, uint32_t flags, FtHandle* handle) {
    if (handle == nullptr || arg == nullptr || flags != FT_OPEN_BY_SERIAL_NUMBER) {
        return FT_INVALID_PARAMETER;
    }
    const std::string serialNumber = static_cast<const char*>(arg);
    ContextPtr ctx;
    DeviceListPtr list;
    std::vector<libusb_device*> found;
    if (const FtStatus status = findDevices(&ctx, &list, &found); status != FT_OK) {
        return status;
    }
    for (libusb_device* device : found) {
        if (libftdi::DescribeDevice(ctx.get(), device).serialNumber == serialNumber) {
            return openOn(std::move(ctx), device, handle);
        }
    }
    return fail(FT_DEVICE_NOT_FOUND,
                "ftdi_usb_get_strings: no FTDI device with the serial number " + serialNumber);
}

FtStatus LibftdiDriver::openOn(ContextPtr ctx, libusb_device* device, FtHandle* handle) {
    // Opening detaches the kernel's serial driver, resets the chip and sets 9600 baud. Missing
    // permissions show as "libusb_open() failed" or "inappropriate permissions on device!".
    if (ftdi_usb_open_dev(ctx.get(), device) < 0) {
        return fail(FT_DEVICE_NOT_OPENED,
                    std::string("ftdi_usb_open_dev: ") + ftdi_get_error_string(ctx.get()));
    }
    if (ftdi_read_data_set_chunksize(ctx.get(), kReadChunk) < 0 ||
        ftdi_set_latency_timer(ctx.get(), kLatencyMs) < 0) {
        return fail(FT_IO_ERROR,
                    std::string("ftdi_set_latency_timer: ") + ftdi_get_error_string(ctx.get()));
    }
    const uint32_t location = libftdi::LocationOf(device);
    {
        const std::lock_guard lock(tableLock_);
        devices_.push_back(
            std::make_unique<Device>(++lastId_, location, std::move(ctx), clock_, reader_));
        *handle = devices_.back()->handle();
    }
    const std::lock_guard lock(errorLock_);
    lastLogged_.clear();
    return FT_OK;
}

FtStatus LibftdiDriver::CreateDeviceInfoList(uint32_t* count) {
    if (count == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    ContextPtr ctx;
    DeviceListPtr list;
    std::vector<libusb_device*> found;
    if (const FtStatus status = findDevices(&ctx, &list, &found); status != FT_OK) {
        return status;
    }
    std::vector<Listed> listed;
    for (libusb_device* device : found) {
        listed.push_back({libftdi::DescribeDevice(ctx.get(), device)});
    }
    const std::lock_guard lock(tableLock_);
    for (Listed& entry : listed) {
        for (const auto& open : devices_) {
            if (open->location() == entry.detail.locId) {
                entry.handle = open->handle();
            }
        }
    }
    snapshot_ = std::move(listed);
    *count = static_cast<uint32_t>(snapshot_.size());
    return FT_OK;
}

FtStatus LibftdiDriver::GetDeviceInfoDetail(uint32_t index, uint32_t* flags, uint32_t* type,
                                            uint32_t* id, uint32_t* locId, char* serialNumber,
                                            char* description, FtHandle* handle) {
    const std::lock_guard lock(tableLock_);
    if (index >= snapshot_.size()) {
        return FT_DEVICE_NOT_FOUND;
    }
    const Listed& entry = snapshot_[index];
    const auto copy = [](const std::string& text, char* out, std::size_t size) {
        if (out != nullptr) {
            const std::size_t length = std::min(text.size(), size - 1);
            std::copy_n(text.data(), length, out);
            out[length] = '\0';
        }
    };
    if (flags != nullptr) {
        *flags = entry.handle != nullptr ? FT_FLAGS_OPENED : 0;
    }
    if (type != nullptr) {
        *type = entry.detail.type;
    }
    if (id != nullptr) {
        *id = entry.detail.id;
    }
    if (locId != nullptr) {
        *locId = entry.detail.locId;
    }
    copy(entry.detail.serialNumber, serialNumber, kFtSerialNumberSize);
    copy(entry.detail.description, description, kFtDescriptionSize);
    if (handle != nullptr) {
        *handle = entry.handle;
    }
    return FT_OK;
}

FtStatus LibftdiDriver::Close(FtHandle handle) {
    std::unique_ptr<Device> closed;
    {
        const std::lock_guard lock(tableLock_);
        const auto it =
            std::find_if(devices_.begin(), devices_.end(),
                         [handle](const auto& device) { return device->handle() == handle; });
        if (it == devices_.end()) {
            return FT_INVALID_HANDLE;
        }
        closed = std::move(*it);
        devices_.erase(it);
    }
    // Releasing the interface of a device that is gone fails; the handle is closed all the
    // same. The device (its reader thread joined) goes outside the table's lock.
    closed.reset();
    return FT_OK;
}

FtStatus LibftdiDriver::Read(FtHandle handle, void* buffer, uint32_t toRead, uint32_t* returned) {
    if (returned == nullptr || (buffer == nullptr && toRead > 0)) {
        return FT_INVALID_PARAMETER;
    }
    *returned = 0;
    return call(handle,
                [&](Device& d) { return d.read(static_cast<uint8_t*>(buffer), toRead, returned); });
}

FtStatus LibftdiDriver::Write(FtHandle handle, const void* buffer, uint32_t toWrite,
                              uint32_t* written) {
    if (written == nullptr || (buffer == nullptr && toWrite > 0)) {
        return FT_INVALID_PARAMETER;
    }
    *written = 0;
    return call(handle, [&](Device& d) {
        return d.write(static_cast<const uint8_t*>(buffer), toWrite, written);
    });
}

FtStatus LibftdiDriver::ResetDevice(FtHandle handle) {
    return call(handle, [](Device& d) { return d.reset(); });
}

FtStatus LibftdiDriver::SetBaudRate(FtHandle handle, uint32_t baudRate) {
    return call(handle, [&](Device& d) { return d.setBaudRate(baudRate); });
}

FtStatus LibftdiDriver::SetDataCharacteristics(FtHandle handle, uint8_t wordLength,
                                               uint8_t stopBits, uint8_t parity) {
    return call(handle,
                [&](Device& d) { return d.setDataCharacteristics(wordLength, stopBits, parity); });
}

FtStatus LibftdiDriver::SetFlowControl(FtHandle handle, uint16_t mode, uint8_t xon, uint8_t xoff) {
    return call(handle, [&](Device& d) { return d.setFlowControl(mode, xon, xoff); });
}

FtStatus LibftdiDriver::Purge(FtHandle handle, uint32_t mask) {
    return call(handle, [&](Device& d) { return d.purge(mask); });
}

FtStatus LibftdiDriver::GetQueueStatus(FtHandle handle, uint32_t* rxBytes) {
    if (rxBytes == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    return call(handle, [&](Device& d) { return d.queueStatus(rxBytes); });
}

FtStatus LibftdiDriver::SetBitMode(FtHandle handle, uint8_t mask, uint8_t mode) {
    return call(handle, [&](Device& d) { return d.setBitMode(mask, mode); });
}

FtStatus LibftdiDriver::CyclePort(FtHandle handle) {
    return call(handle, [](Device& d) { return d.cyclePort(); });
}

FtStatus LibftdiDriver::EE_Read(FtHandle handle, FtProgramData* data) {
    if (data == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    return call(handle, [&](Device& d) { return d.readEeprom(data); });
}

FtStatus LibftdiDriver::EE_Program(FtHandle handle, FtProgramData* data) {
    if (data == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    return call(handle, [&](Device& d) { return d.programEeprom(*data); });
}

void LibftdiDriver::runReceiveTurn(FtHandle handle) {
    call(handle, [](Device& d) {
        d.receiveTurn();
        return FT_OK;
    });
}

uint64_t LibftdiDriver::receiveOverruns(FtHandle handle) {
    uint64_t overruns = 0;
    call(handle, [&](Device& d) {
        overruns = d.overruns();
        return FT_OK;
    });
    return overruns;
}

std::unique_ptr<FtDriver> CreateLibftdiDriver(common::Clock& clock, LibftdiLog log) {
    LibftdiDriver::LogSink sink;
    if (log == LibftdiLog::StandardError) {
        sink = [](std::string_view text) { std::cerr << "vornik usb (libftdi): " << text << '\n'; };
    }
    return std::make_unique<LibftdiDriver>(clock, std::move(sink));
}

}  // namespace usb
