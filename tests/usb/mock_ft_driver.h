#pragma once

#include <gmock/gmock.h>

#include "usb/ft_driver.h"

namespace usb {

class MockFtDriver : public FtDriver {
  public:
    MOCK_METHOD(FtStatus, Open, (int, FtHandle*), (override));
    MOCK_METHOD(FtStatus, OpenEx, (const void*, uint32_t, FtHandle*), (override));
    MOCK_METHOD(FtStatus, CreateDeviceInfoList, (uint32_t*), (override));
    MOCK_METHOD(FtStatus, GetDeviceInfoDetail,
                (uint32_t, uint32_t*, uint32_t*, uint32_t*, uint32_t*, char*, char*, FtHandle*),
                (override));
    MOCK_METHOD(FtStatus, Close, (FtHandle), (override));
    MOCK_METHOD(FtStatus, Read, (FtHandle, void*, uint32_t, uint32_t*), (override));
    MOCK_METHOD(FtStatus, Write, (FtHandle, const void*, uint32_t, uint32_t*), (override));
    MOCK_METHOD(FtStatus, ResetDevice, (FtHandle), (override));
    MOCK_METHOD(FtStatus, SetBaudRate, (FtHandle, uint32_t), (override));
    MOCK_METHOD(FtStatus, SetDataCharacteristics, (FtHandle, uint8_t, uint8_t, uint8_t),
                (override));
    MOCK_METHOD(FtStatus, SetFlowControl, (FtHandle, uint16_t, uint8_t, uint8_t), (override));
    MOCK_METHOD(FtStatus, Purge, (FtHandle, uint32_t), (override));
    MOCK_METHOD(FtStatus, GetQueueStatus, (FtHandle, uint32_t*), (override));
    MOCK_METHOD(FtStatus, SetBitMode, (FtHandle, uint8_t, uint8_t), (override));
    MOCK_METHOD(FtStatus, CyclePort, (FtHandle), (override));
    MOCK_METHOD(FtStatus, EE_Read, (FtHandle, FtProgramData*), (override));
    MOCK_METHOD(FtStatus, EE_Program, (FtHandle, FtProgramData*), (override));
};

}  // namespace usb
