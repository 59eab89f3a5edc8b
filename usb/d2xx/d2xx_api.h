#pragma once
// The vendor library's functions that the programs call, declared from the vendor's published
// programmer's guide: handles are opaque pointers, statuses and counts 32-bit unsigned, and on
// Windows every function is stdcall. The configuration record is FtProgramData (layout 2).

#include <cstdint>

#include "usb/ft_types.h"

#if defined(_WIN32) && !defined(_WIN64)
#define VORNIK_D2XX_CALL __stdcall
#else
#define VORNIK_D2XX_CALL
#endif

namespace usb::d2xx {

struct Api {
    FtStatus(VORNIK_D2XX_CALL* open)(int deviceNumber, FtHandle* handle) = nullptr;
    FtStatus(VORNIK_D2XX_CALL* openEx)(void* arg, uint32_t flags, FtHandle* handle) = nullptr;
    FtStatus(VORNIK_D2XX_CALL* createDeviceInfoList)(uint32_t* count) = nullptr;
    FtStatus(VORNIK_D2XX_CALL* getDeviceInfoDetail)(uint32_t index, uint32_t* flags, uint32_t* type,
                                                    uint32_t* id, uint32_t* locId,
                                                    void* serialNumber, void* description,
                                                    FtHandle* handle) = nullptr;
    FtStatus(VORNIK_D2XX_CALL* close)(FtHandle handle) = nullptr;
    FtStatus(VORNIK_D2XX_CALL* read)(FtHandle handle, void* buffer, uint32_t toRead,
                                     uint32_t* returned) = nullptr;
    FtStatus(VORNIK_D2XX_CALL* write)(FtHandle handle, void* buffer, uint32_t toWrite,
                                      uint32_t* written) = nullptr;
    FtStatus(VORNIK_D2XX_CALL* resetDevice)(FtHandle handle) = nullptr;
    FtStatus(VORNIK_D2XX_CALL* setBaudRate)(FtHandle handle, uint32_t baudRate) = nullptr;
    FtStatus(VORNIK_D2XX_CALL* setDataCharacteristics)(FtHandle handle, uint8_t wordLength,
                                                       uint8_t stopBits, uint8_t parity) = nullptr;
    FtStatus(VORNIK_D2XX_CALL* setFlowControl)(FtHandle handle, uint16_t mode, uint8_t xon,
                                               uint8_t xoff) = nullptr;
    FtStatus(VORNIK_D2XX_CALL* purge)(FtHandle handle, uint32_t mask) = nullptr;
    FtStatus(VORNIK_D2XX_CALL* getQueueStatus)(FtHandle handle, uint32_t* rxBytes) = nullptr;
    FtStatus(VORNIK_D2XX_CALL* setBitMode)(FtHandle handle, uint8_t mask, uint8_t mode) = nullptr;
    FtStatus(VORNIK_D2XX_CALL* cyclePort)(FtHandle handle) = nullptr;
    FtStatus(VORNIK_D2XX_CALL* eeRead)(FtHandle handle, FtProgramData* data) = nullptr;
    FtStatus(VORNIK_D2XX_CALL* eeProgram)(FtHandle handle, FtProgramData* data) = nullptr;
};

}  // namespace usb::d2xx
