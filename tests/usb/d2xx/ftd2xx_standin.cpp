// The vendor's functions over an attached FtDriver. Built twice: with FT_CyclePort, as the
// vendor ships the library on Windows, and without it (VORNIK_STANDIN_WITHOUT_CYCLE_PORT), as on
// Linux and macOS.

#include "tests/usb/d2xx/ftd2xx_standin.h"

namespace d2xx_standin {
namespace {

usb::FtDriver*& Attached() {
    static usb::FtDriver* driver = nullptr;
    return driver;
}

}  // namespace

void Attach(usb::FtDriver* driver) {
    Attached() = driver;
}

}  // namespace d2xx_standin

using usb::FtHandle;
using usb::FtProgramData;
using usb::FtStatus;

namespace {

// Runs the call on the attached driver, or fails as a library that sees no device.
template <class Call>
FtStatus Forward(FtStatus without, Call call) {
    usb::FtDriver* driver = d2xx_standin::Attached();
    return driver != nullptr ? call(*driver) : without;
}

}  // namespace

extern "C" {

FtStatus FT_Open(int deviceNumber, FtHandle* handle) {
    return Forward(usb::FT_DEVICE_NOT_FOUND,
                   [&](usb::FtDriver& d) { return d.Open(deviceNumber, handle); });
}

FtStatus FT_OpenEx(void* arg, uint32_t flags, FtHandle* handle) {
    return Forward(usb::FT_DEVICE_NOT_FOUND,
                   [&](usb::FtDriver& d) { return d.OpenEx(arg, flags, handle); });
}

FtStatus FT_CreateDeviceInfoList(uint32_t* count) {
    return Forward(usb::FT_DEVICE_NOT_FOUND,
                   [&](usb::FtDriver& d) { return d.CreateDeviceInfoList(count); });
}

FtStatus FT_GetDeviceInfoDetail(uint32_t index, uint32_t* flags, uint32_t* type, uint32_t* id,
                                uint32_t* locId, void* serialNumber, void* description,
                                FtHandle* handle) {
    return Forward(usb::FT_DEVICE_NOT_FOUND, [&](usb::FtDriver& d) {
        return d.GetDeviceInfoDetail(index, flags, type, id, locId,
                                     static_cast<char*>(serialNumber),
                                     static_cast<char*>(description), handle);
    });
}

FtStatus FT_Close(FtHandle handle) {
    return Forward(usb::FT_INVALID_HANDLE, [&](usb::FtDriver& d) { return d.Close(handle); });
}

FtStatus FT_Read(FtHandle handle, void* buffer, uint32_t toRead, uint32_t* returned) {
    return Forward(usb::FT_INVALID_HANDLE,
                   [&](usb::FtDriver& d) { return d.Read(handle, buffer, toRead, returned); });
}

FtStatus FT_Write(FtHandle handle, void* buffer, uint32_t toWrite, uint32_t* written) {
    return Forward(usb::FT_INVALID_HANDLE,
                   [&](usb::FtDriver& d) { return d.Write(handle, buffer, toWrite, written); });
}

FtStatus FT_ResetDevice(FtHandle handle) {
    return Forward(usb::FT_INVALID_HANDLE, [&](usb::FtDriver& d) { return d.ResetDevice(handle); });
}

FtStatus FT_SetBaudRate(FtHandle handle, uint32_t baudRate) {
    return Forward(usb::FT_INVALID_HANDLE,
                   [&](usb::FtDriver& d) { return d.SetBaudRate(handle, baudRate); });
}

FtStatus FT_SetDataCharacteristics(FtHandle handle, uint8_t wordLength, uint8_t stopBits,
                                   uint8_t parity) {
    return Forward(usb::FT_INVALID_HANDLE, [&](usb::FtDriver& d) {
        return d.SetDataCharacteristics(handle, wordLength, stopBits, parity);
    });
}

FtStatus FT_SetFlowControl(FtHandle handle, uint16_t mode, uint8_t xon, uint8_t xoff) {
    return Forward(usb::FT_INVALID_HANDLE,
                   [&](usb::FtDriver& d) { return d.SetFlowControl(handle, mode, xon, xoff); });
}

FtStatus FT_Purge(FtHandle handle, uint32_t mask) {
    return Forward(usb::FT_INVALID_HANDLE, [&](usb::FtDriver& d) { return d.Purge(handle, mask); });
}

FtStatus FT_GetQueueStatus(FtHandle handle, uint32_t* rxBytes) {
    return Forward(usb::FT_INVALID_HANDLE,
                   [&](usb::FtDriver& d) { return d.GetQueueStatus(handle, rxBytes); });
}

FtStatus FT_SetBitMode(FtHandle handle, uint8_t mask, uint8_t mode) {
    return Forward(usb::FT_INVALID_HANDLE,
                   [&](usb::FtDriver& d) { return d.SetBitMode(handle, mask, mode); });
}

#ifndef VORNIK_STANDIN_WITHOUT_CYCLE_PORT
FtStatus FT_CyclePort(FtHandle handle) {
    return Forward(usb::FT_INVALID_HANDLE, [&](usb::FtDriver& d) { return d.CyclePort(handle); });
}
#endif

FtStatus FT_EE_Read(FtHandle handle, FtProgramData* data) {
    return Forward(usb::FT_INVALID_HANDLE,
                   [&](usb::FtDriver& d) { return d.EE_Read(handle, data); });
}

FtStatus FT_EE_Program(FtHandle handle, FtProgramData* data) {
    return Forward(usb::FT_INVALID_HANDLE,
                   [&](usb::FtDriver& d) { return d.EE_Program(handle, data); });
}

}  // extern "C"
