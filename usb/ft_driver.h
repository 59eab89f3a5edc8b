#pragma once
// The seam to the hardware: one call per vendor-driver function that either program uses, with
// the vendor's meaning of arguments, statuses and counts. Backends: the simulated board, the
// libftdi backend, and the vendor's own library loaded at run time.

#include <cstdint>

#include "usb/ft_types.h"

namespace usb {

class FtDriver {
  public:
    virtual ~FtDriver() = default;

    virtual FtStatus Open(int deviceIndex, FtHandle* handle) = 0;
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
