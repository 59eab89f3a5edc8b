#pragma once
// The program-wide USB device state and its operations, one object owned by each program and
// handed to its users. Each operation calls exactly one driver function and, on a failing
// status, reports it through ReportUsbError. The data path never allocates: the two buffers
// are fixed arrays that live as long as the object.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/dialogs.h"
#include "usb/ft_driver.h"

namespace usb {

class UsbDevice {
  public:
    static constexpr uint32_t kBufferSize = 65536;
    static constexpr uint8_t kXon = 17;
    static constexpr uint8_t kXoff = 19;

    // Driver and dialogs must outlive the device.
    UsbDevice(FtDriver& driver, common::Dialogs& dialogs) : driver_(driver), dialogs_(dialogs) {}
    UsbDevice(const UsbDevice&) = delete;
    UsbDevice& operator=(const UsbDevice&) = delete;

    // The device UsbDeviceChoice names: FT_Open by index, or FT_OpenEx by serial number.
    FtStatus OpenUsbDevice();
    FtStatus CloseUsbDevice();
    uint32_t ReadUsbDevice(uint32_t count);   // bytes returned; fills UsbRxBuffer from 0
    uint32_t WriteUsbDevice(uint32_t count);  // bytes written; sends UsbTxBuffer from 0
    FtStatus ResetUsbDevice();
    FtStatus SetUsbBaudRate();
    FtStatus SetUsbDataCharacteristics();
    FtStatus SetUsbFlowControl();
    FtStatus PurgeUsbReceive();
    FtStatus PurgeUsbTransmit();
    FtStatus GetUsbQueueStatus();
    FtStatus SetUsbBitMode(uint8_t mask, uint8_t mode);
    FtStatus CycleUsbPort();
    FtStatus ReadUsbEeprom();  // presets EepromProgramData, then reads into it
    FtStatus ProgramUsbEeprom();

    // Shows "<label><status text>" in an error dialog, unless switched off or status is 0.
    void ReportUsbError(std::string_view label, FtStatus status);

    FtDriver& driver() { return driver_; }

    // Which device OpenUsbDevice opens. The default is the first device the driver lists, as
    // the window and the configurator always open; a serial number, when given, wins.
    struct DeviceChoice {
        int index = 0;
        std::string serialNumber;
    };
    DeviceChoice UsbDeviceChoice;

    // State shared by the callers, who fill and read it directly.
    FtHandle UsbHandle = nullptr;
    std::array<uint8_t, kBufferSize> UsbTxBuffer{};
    std::array<uint8_t, kBufferSize> UsbRxBuffer{};
    uint32_t UsbRxQueueLength = 0;
    uint32_t UsbBaudRate = 0;
    uint8_t UsbWordLength = 0;
    uint8_t UsbStopBits = 0;
    uint8_t UsbParity = 0;
    uint16_t UsbFlowControl = 0;
    bool UsbErrorReportEnabled = true;

    // The configurator's record and the buffers a read fills.
    FtProgramData EepromProgramData{};
    std::array<char, 64> ManufacturerBuffer{};
    std::array<char, 16> ManufacturerIdBuffer{};
    std::array<char, 64> DescriptionBuffer{};
    std::array<char, 16> SerialNumberBuffer{};

  private:
    FtStatus Checked(std::string_view label, FtStatus status);

    FtDriver& driver_;
    common::Dialogs& dialogs_;
};

}  // namespace usb
