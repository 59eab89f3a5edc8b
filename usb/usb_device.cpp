#include "usb/usb_device.h"

#include <string>

#include "usb/status_text.h"

namespace usb {

FtStatus UsbDevice::Checked(std::string_view label, FtStatus status) {
    if (status != FT_OK) {
        ReportUsbError(label, status);
    }
    return status;
}

FtStatus UsbDevice::OpenUsbDevice() {
    if (!UsbDeviceChoice.serialNumber.empty()) {
        return Checked("FT_OpenEx", driver_.OpenEx(UsbDeviceChoice.serialNumber.c_str(),
                                                   FT_OPEN_BY_SERIAL_NUMBER, &UsbHandle));
    }
    return Checked("FT_Open", driver_.Open(UsbDeviceChoice.index, &UsbHandle));
}

FtStatus UsbDevice::CloseUsbDevice() {
    return Checked("FT_Close", driver_.Close(UsbHandle));
}

uint32_t UsbDevice::ReadUsbDevice(uint32_t count) {
    uint32_t returned = 0;
    Checked("FT_Read", driver_.Read(UsbHandle, UsbRxBuffer.data(), count, &returned));
    return returned;
}

uint32_t UsbDevice::WriteUsbDevice(uint32_t count) {
    uint32_t written = 0;
    Checked("FT_Write", driver_.Write(UsbHandle, UsbTxBuffer.data(), count, &written));
    return written;
}

FtStatus UsbDevice::ResetUsbDevice() {
    return Checked("FT_ResetDevice", driver_.ResetDevice(UsbHandle));
}

FtStatus UsbDevice::SetUsbBaudRate() {
    return Checked("FT_SetBaudRate", driver_.SetBaudRate(UsbHandle, UsbBaudRate));
}

FtStatus UsbDevice::SetUsbDataCharacteristics() {
    return Checked(
        "FT_SetDataCharacteristics",
        driver_.SetDataCharacteristics(UsbHandle, UsbWordLength, UsbStopBits, UsbParity));
}

FtStatus UsbDevice::SetUsbFlowControl() {
    return Checked("FT_SetFlowControl",
                   driver_.SetFlowControl(UsbHandle, UsbFlowControl, kXon, kXoff));
}

FtStatus UsbDevice::PurgeUsbReceive() {
    return Checked("FT_Purge RX", driver_.Purge(UsbHandle, FT_PURGE_RX));
}

FtStatus UsbDevice::PurgeUsbTransmit() {
    return Checked("FT_Purge TX", driver_.Purge(UsbHandle, FT_PURGE_TX));
}

FtStatus UsbDevice::GetUsbQueueStatus() {
    return Checked("FT_GetQueueStatus", driver_.GetQueueStatus(UsbHandle, &UsbRxQueueLength));
}

FtStatus UsbDevice::SetUsbBitMode(uint8_t mask, uint8_t mode) {
    return Checked("FT_SetBitMode", driver_.SetBitMode(UsbHandle, mask, mode));
}

FtStatus UsbDevice::CycleUsbPort() {
    return Checked("FT_CyclePort", driver_.CyclePort(UsbHandle));
}

FtStatus UsbDevice::ReadUsbEeprom() {
    // Preset: header values, the text fields pointing at the read buffers, all else zero. The
    // buffers keep their contents until the driver overwrites them.
    EepromProgramData = FtProgramData{};
    EepromProgramData.Signature1 = 0x00000000;
    EepromProgramData.Signature2 = 0xFFFFFFFF;
    EepromProgramData.Version = 2;
    EepromProgramData.Manufacturer = ManufacturerBuffer.data();
    EepromProgramData.ManufacturerId = ManufacturerIdBuffer.data();
    EepromProgramData.Description = DescriptionBuffer.data();
    EepromProgramData.SerialNumber = SerialNumberBuffer.data();
    return Checked("FT_EE_Read", driver_.EE_Read(UsbHandle, &EepromProgramData));
}

FtStatus UsbDevice::ProgramUsbEeprom() {
    return Checked("FT_EE_Program", driver_.EE_Program(UsbHandle, &EepromProgramData));
}

void UsbDevice::ReportUsbError(std::string_view label, FtStatus status) {
    if (!UsbErrorReportEnabled || status == FT_OK) {
        return;
    }
    std::string text(label);
    text += StatusText(status);
    dialogs_.message(common::DialogKind::Error, text);
}

}  // namespace usb
