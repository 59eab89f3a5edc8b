#pragma once
// Between the USB device and the driver: passes every call through unchanged and watches the
// bit-mode requests, so that the command line can tell whether the link was given back. The
// engine releases the link without examining the result (the window's design), and a USB
// chip left in bit-bang mode is no serial port until the board is plugged in again.

#include <optional>

#include "usb/ft_driver.h"

namespace cli {

class ReleaseWatch final : public usb::FtDriver {
  public:
    // The driver must outlive the watch.
    explicit ReleaseWatch(usb::FtDriver& driver) : driver_(driver) {}

    // The status of the last request that failed to put the chip back in serial mode, or of a
    // bit-bang mode never left; nothing when the chip is in serial mode (or never left it).
    std::optional<usb::FtStatus> leftInBitBang() const { return leftInBitBang_; }

    usb::FtStatus SetBitMode(usb::FtHandle handle, uint8_t mask, uint8_t mode) override {
        const usb::FtStatus status = driver_.SetBitMode(handle, mask, mode);
        if (mode == usb::FT_BITMODE_RESET) {
            if (status == usb::FT_OK) {
                leftInBitBang_.reset();
            } else {
                leftInBitBang_ = status;
            }
        } else if (status == usb::FT_OK) {
            leftInBitBang_ = usb::FT_OK;
        }
        return status;
    }

    // Everything else as the driver does it.
    usb::FtStatus Open(int deviceIndex, usb::FtHandle* handle) override {
        return driver_.Open(deviceIndex, handle);
    }
    usb::FtStatus OpenEx(const void* arg, uint32_t flags, usb::FtHandle* handle) override {
        return driver_.OpenEx(arg, flags, handle);
    }
    usb::FtStatus CreateDeviceInfoList(uint32_t* count) override {
        return driver_.CreateDeviceInfoList(count);
    }
    usb::FtStatus GetDeviceInfoDetail(uint32_t index, uint32_t* flags, uint32_t* type, uint32_t* id,
                                      uint32_t* locId, char* serialNumber, char* description,
                                      usb::FtHandle* handle) override {
        return driver_.GetDeviceInfoDetail(index, flags, type, id, locId, serialNumber, description,
                                           handle);
    }
    usb::FtStatus Close(usb::FtHandle handle) override { return driver_.Close(handle); }
    usb::FtStatus Read(usb::FtHandle handle, void* buffer, uint32_t toRead,
                       uint32_t* returned) override {
        return driver_.Read(handle, buffer, toRead, returned);
    }
    usb::FtStatus Write(usb::FtHandle handle, const void* buffer, uint32_t toWrite,
                        uint32_t* written) override {
        return driver_.Write(handle, buffer, toWrite, written);
    }
    usb::FtStatus ResetDevice(usb::FtHandle handle) override { return driver_.ResetDevice(handle); }
    usb::FtStatus SetBaudRate(usb::FtHandle handle, uint32_t baudRate) override {
        return driver_.SetBaudRate(handle, baudRate);
    }
    usb::FtStatus SetDataCharacteristics(usb::FtHandle handle, uint8_t wordLength, uint8_t stopBits,
                                         uint8_t parity) override {
        return driver_.SetDataCharacteristics(handle, wordLength, stopBits, parity);
    }
    usb::FtStatus SetFlowControl(usb::FtHandle handle, uint16_t mode, uint8_t xon,
                                 uint8_t xoff) override {
        return driver_.SetFlowControl(handle, mode, xon, xoff);
    }
    usb::FtStatus Purge(usb::FtHandle handle, uint32_t mask) override {
        return driver_.Purge(handle, mask);
    }
    usb::FtStatus GetQueueStatus(usb::FtHandle handle, uint32_t* rxBytes) override {
        return driver_.GetQueueStatus(handle, rxBytes);
    }
    usb::FtStatus CyclePort(usb::FtHandle handle) override { return driver_.CyclePort(handle); }
    usb::FtStatus EE_Read(usb::FtHandle handle, usb::FtProgramData* data) override {
        return driver_.EE_Read(handle, data);
    }
    usb::FtStatus EE_Program(usb::FtHandle handle, usb::FtProgramData* data) override {
        return driver_.EE_Program(handle, data);
    }

  private:
    usb::FtDriver& driver_;
    std::optional<usb::FtStatus> leftInBitBang_;
};

}  // namespace cli
