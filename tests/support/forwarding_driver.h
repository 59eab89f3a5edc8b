#pragma once
// A driver in front of another one that passes every call on; the drivers that watch or alter
// the traffic derive from it and override only the calls they look at.

#include <cstdint>

#include "usb/ft_driver.h"

namespace testing_support {

class ForwardingDriver : public usb::FtDriver {
  public:
    // The inner driver must outlive this one.
    explicit ForwardingDriver(usb::FtDriver& inner) : inner_(inner) {}

    usb::FtStatus Open(int index, usb::FtHandle* handle) override {
        return inner_.Open(index, handle);
    }
    usb::FtStatus OpenEx(const void* arg, uint32_t flags, usb::FtHandle* handle) override {
        return inner_.OpenEx(arg, flags, handle);
    }
    usb::FtStatus CreateDeviceInfoList(uint32_t* count) override {
        return inner_.CreateDeviceInfoList(count);
    }
    usb::FtStatus GetDeviceInfoDetail(uint32_t index, uint32_t* flags, uint32_t* type, uint32_t* id,
                                      uint32_t* locId, char* serialNumber, char* description,
                                      usb::FtHandle* handle) override {
        return inner_.GetDeviceInfoDetail(index, flags, type, id, locId, serialNumber, description,
                                          handle);
    }
    usb::FtStatus Close(usb::FtHandle handle) override { return inner_.Close(handle); }
    usb::FtStatus Read(usb::FtHandle handle, void* buffer, uint32_t toRead,
                       uint32_t* returned) override {
        return inner_.Read(handle, buffer, toRead, returned);
    }
    usb::FtStatus Write(usb::FtHandle handle, const void* buffer, uint32_t toWrite,
                        uint32_t* written) override {
        return inner_.Write(handle, buffer, toWrite, written);
    }
    usb::FtStatus ResetDevice(usb::FtHandle handle) override { return inner_.ResetDevice(handle); }
    usb::FtStatus SetBaudRate(usb::FtHandle handle, uint32_t baud) override {
        return inner_.SetBaudRate(handle, baud);
    }
    usb::FtStatus SetDataCharacteristics(usb::FtHandle handle, uint8_t wordLength, uint8_t stopBits,
                                         uint8_t parity) override {
        return inner_.SetDataCharacteristics(handle, wordLength, stopBits, parity);
    }
    usb::FtStatus SetFlowControl(usb::FtHandle handle, uint16_t mode, uint8_t xon,
                                 uint8_t xoff) override {
        return inner_.SetFlowControl(handle, mode, xon, xoff);
    }
    usb::FtStatus Purge(usb::FtHandle handle, uint32_t mask) override {
        return inner_.Purge(handle, mask);
    }
    usb::FtStatus GetQueueStatus(usb::FtHandle handle, uint32_t* rxBytes) override {
        return inner_.GetQueueStatus(handle, rxBytes);
    }
    usb::FtStatus SetBitMode(usb::FtHandle handle, uint8_t mask, uint8_t mode) override {
        return inner_.SetBitMode(handle, mask, mode);
    }
    usb::FtStatus CyclePort(usb::FtHandle handle) override { return inner_.CyclePort(handle); }
    usb::FtStatus EE_Read(usb::FtHandle handle, usb::FtProgramData* data) override {
        return inner_.EE_Read(handle, data);
    }
    usb::FtStatus EE_Program(usb::FtHandle handle, usb::FtProgramData* data) override {
        return inner_.EE_Program(handle, data);
    }

  protected:
    usb::FtDriver& inner() { return inner_; }

  private:
    usb::FtDriver& inner_;
};

}  // namespace testing_support
