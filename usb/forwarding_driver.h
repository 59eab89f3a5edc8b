#pragma once
// A driver in front of another one that passes every call on; the drivers that watch or alter
// the traffic (the command line's watch on the link's release, the tests' taps) derive from it
// and override only the calls they look at.

#include <cstdint>

#include "usb/ft_driver.h"

namespace usb {

class ForwardingDriver : public FtDriver {
  public:
    // The inner driver must outlive this one.
    explicit ForwardingDriver(FtDriver& inner) : inner_(inner) {}

    FtStatus Open(int index, FtHandle* handle) override { return inner_.Open(index, handle); }
    FtStatus OpenEx(const void* arg, uint32_t flags, FtHandle* handle) override {
        return inner_.OpenEx(arg, flags, handle);
    }
    FtStatus CreateDeviceInfoList(uint32_t* count) override {
        return inner_.CreateDeviceInfoList(count);
    }
    FtStatus GetDeviceInfoDetail(uint32_t index, uint32_t* flags, uint32_t* type, uint32_t* id,
                                 uint32_t* locId, char* serialNumber, char* description,
                                 FtHandle* handle) override {
        return inner_.GetDeviceInfoDetail(index, flags, type, id, locId, serialNumber, description,
                                          handle);
    }
    FtStatus Close(FtHandle handle) override { return inner_.Close(handle); }
    FtStatus Read(FtHandle handle, void* buffer, uint32_t toRead, uint32_t* returned) override {
        return inner_.Read(handle, buffer, toRead, returned);
    }
    FtStatus Write(FtHandle handle, const void* buffer, uint32_t toWrite,
                   uint32_t* written) override {
        return inner_.Write(handle, buffer, toWrite, written);
    }
    FtStatus ResetDevice(FtHandle handle) override { return inner_.ResetDevice(handle); }
    FtStatus SetBaudRate(FtHandle handle, uint32_t baud) override {
        return inner_.SetBaudRate(handle, baud);
    }
    FtStatus SetDataCharacteristics(FtHandle handle, uint8_t wordLength, uint8_t stopBits,
                                    uint8_t parity) override {
        return inner_.SetDataCharacteristics(handle, wordLength, stopBits, parity);
    }
    FtStatus SetFlowControl(FtHandle handle, uint16_t mode, uint8_t xon, uint8_t xoff) override {
        return inner_.SetFlowControl(handle, mode, xon, xoff);
    }
    FtStatus Purge(FtHandle handle, uint32_t mask) override { return inner_.Purge(handle, mask); }
    FtStatus GetQueueStatus(FtHandle handle, uint32_t* rxBytes) override {
        return inner_.GetQueueStatus(handle, rxBytes);
    }
    FtStatus SetBitMode(FtHandle handle, uint8_t mask, uint8_t mode) override {
        return inner_.SetBitMode(handle, mask, mode);
    }
    FtStatus CyclePort(FtHandle handle) override { return inner_.CyclePort(handle); }
    FtStatus EE_Read(FtHandle handle, FtProgramData* data) override {
        return inner_.EE_Read(handle, data);
    }
    FtStatus EE_Program(FtHandle handle, FtProgramData* data) override {
        return inner_.EE_Program(handle, data);
    }

  protected:
    FtDriver& inner() { return inner_; }

  private:
    FtDriver& inner_;
};

}  // namespace usb
