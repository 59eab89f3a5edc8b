#pragma once
// The seam to the hardware: one call per vendor-driver function that either program uses, with
// the vendor's meaning of arguments, statuses and counts. Backends: the simulated board, the
// libftdi backend, and the vendor's own library loaded at run time.
//
// Several devices: the device list is a snapshot that CreateDeviceInfoList takes and
// GetDeviceInfoDetail reads; index n of it is the device Open(n) opens while nothing is plugged
// in or pulled out meanwhile. Calls on different handles may come from different threads at
// once (one device per thread); calls on one handle come from one thread at a time. The three
// listing calls are optional: a backend without them returns FT_NOT_SUPPORTED.

#include <cstdint>

#include "usb/ft_types.h"

namespace usb {

class FtDriver {
  public:
    virtual ~FtDriver() = default;

    virtual FtStatus Open(int deviceIndex, FtHandle* handle) = 0;
    // FT_OpenEx with FT_OPEN_BY_SERIAL_NUMBER and a NUL-terminated serial number: the device
    // with that serial number, FT_DEVICE_NOT_FOUND if none is attached. Other flags
    // FT_INVALID_PARAMETER, except where the vendor's library takes them itself.
    virtual FtStatus OpenEx(const void* /*arg*/, uint32_t /*flags*/, FtHandle* /*handle*/) {
        return FT_NOT_SUPPORTED;
    }
    // FT_CreateDeviceInfoList: takes the snapshot of the devices attached now, gives their
    // number.
    virtual FtStatus CreateDeviceInfoList(uint32_t* /*count*/) { return FT_NOT_SUPPORTED; }
    // FT_GetDeviceInfoDetail: entry `index` of the snapshot (FT_DEVICE_NOT_FOUND beyond it).
    // Any out-pointer may be null; serialNumber and description take kFtSerialNumberSize and
    // kFtDescriptionSize bytes. Never opens or writes to the device; *handle is the device's
    // handle where this driver has it open, else null.
    virtual FtStatus GetDeviceInfoDetail(uint32_t /*index*/, uint32_t* /*flags*/,
                                         uint32_t* /*type*/, uint32_t* /*id*/, uint32_t* /*locId*/,
                                         char* /*serialNumber*/, char* /*description*/,
                                         FtHandle* /*handle*/) {
        return FT_NOT_SUPPORTED;
    }
    virtual FtStatus Close(FtHandle handle) = 0;
    // Without time-outs a read waits for all bytes; *returned may fall short after a failure.
    virtual FtStatus Read(FtHandle handle, void* buffer, uint32_t toRead, uint32_t* returned) = 0;
    virtual FtStatus Write(FtHandle handle, const void* buffer, uint32_t toWrite,
                           uint32_t* written) = 0;
    virtual FtStatus ResetDevice(FtHandle handle) = 0;
    virtual FtStatus SetBaudRate(FtHandle handle, uint32_t baudRate) = 0;
    virtual FtStatus SetDataCharacteristics(FtHandle handle, uint8_t wordLength, uint8_t stopBits,
                                            uint8_t parity) = 0;
    virtual FtStatus SetFlowControl(FtHandle handle, uint16_t mode, uint8_t xon, uint8_t xoff) = 0;
    virtual FtStatus Purge(FtHandle handle, uint32_t mask) = 0;
    virtual FtStatus GetQueueStatus(FtHandle handle, uint32_t* rxBytes) = 0;
    virtual FtStatus SetBitMode(FtHandle handle, uint8_t mask, uint8_t mode) = 0;
    virtual FtStatus CyclePort(FtHandle handle) = 0;
    virtual FtStatus EE_Read(FtHandle handle, FtProgramData* data) = 0;
    virtual FtStatus EE_Program(FtHandle handle, FtProgramData* data) = 0;
};

}  // namespace usb
