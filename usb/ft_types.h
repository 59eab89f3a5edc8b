#pragma once
// The chip vendor's driver vocabulary: handles, statuses, constants and the configuration
// record (layout version 2). Declared here from the vendor's published documentation.

#include <cstdint>

namespace usb {

using FtHandle = void*;     // opaque, as the vendor's driver hands it out
using FtStatus = uint32_t;  // 0 success, 1..19 the vendor's failure codes

enum FtStatusCode : FtStatus {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
    FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
    FT_FAILED_TO_WRITE_DEVICE = 10,
    FT_EEPROM_READ_FAILED = 11,
    FT_EEPROM_WRITE_FAILED = 12,
    FT_EEPROM_ERASE_FAILED = 13,
    FT_EEPROM_NOT_PRESENT = 14,
    FT_EEPROM_NOT_PROGRAMMED = 15,
    FT_INVALID_ARGS = 16,
    FT_NOT_SUPPORTED = 17,
    FT_OTHER_ERROR = 18,
    FT_DEVICE_LIST_NOT_READY = 19,
};

// FT_OpenEx: what its argument names.
inline constexpr uint32_t FT_OPEN_BY_SERIAL_NUMBER = 1;
inline constexpr uint32_t FT_OPEN_BY_DESCRIPTION = 2;
inline constexpr uint32_t FT_OPEN_BY_LOCATION = 4;

// FT_GetDeviceInfoDetail: the flags, the chip types the programs meet, and the sizes of the two
// text buffers the caller passes (each string ends with a NUL within them).
inline constexpr uint32_t FT_FLAGS_OPENED = 1;
inline constexpr uint32_t FT_DEVICE_BM = 0;
inline constexpr uint32_t FT_DEVICE_AM = 1;
inline constexpr uint32_t FT_DEVICE_100AX = 2;
inline constexpr uint32_t FT_DEVICE_UNKNOWN = 3;
inline constexpr uint32_t FT_DEVICE_2232C = 4;
inline constexpr uint32_t FT_DEVICE_232R = 5;
inline constexpr uint32_t FT_DEVICE_2232H = 6;
inline constexpr uint32_t FT_DEVICE_4232H = 7;
inline constexpr uint32_t FT_DEVICE_232H = 8;
inline constexpr uint32_t kFtSerialNumberSize = 16;
inline constexpr uint32_t kFtDescriptionSize = 64;

inline constexpr uint32_t FT_PURGE_RX = 1;
inline constexpr uint32_t FT_PURGE_TX = 2;

inline constexpr uint8_t FT_BITMODE_RESET = 0x00;
inline constexpr uint8_t FT_BITMODE_ASYNC_BITBANG = 0x01;
inline constexpr uint8_t FT_BITMODE_MPSSE = 0x02;
inline constexpr uint8_t FT_BITMODE_SYNC_BITBANG = 0x04;
inline constexpr uint8_t FT_BITMODE_CBUS_BITBANG = 0x20;

inline constexpr uint8_t FT_BITS_7 = 7;
inline constexpr uint8_t FT_BITS_8 = 8;
inline constexpr uint8_t FT_STOP_BITS_1 = 0;
inline constexpr uint8_t FT_STOP_BITS_2 = 2;
inline constexpr uint8_t FT_PARITY_NONE = 0;
inline constexpr uint8_t FT_PARITY_ODD = 1;
inline constexpr uint8_t FT_PARITY_EVEN = 2;
inline constexpr uint8_t FT_PARITY_MARK = 3;
inline constexpr uint8_t FT_PARITY_SPACE = 4;

inline constexpr uint16_t FT_FLOW_NONE = 0x0000;
inline constexpr uint16_t FT_FLOW_RTS_CTS = 0x0100;
inline constexpr uint16_t FT_FLOW_DTR_DSR = 0x0200;
inline constexpr uint16_t FT_FLOW_XON_XOFF = 0x0400;

// The vendor's configuration record, fields in the vendor's order. A caller fills Version with
// 2 and never sees fields of later layouts. The driver reads and writes the strings through the
// four pointers and checks no sizes.
struct FtProgramData {
    uint32_t Signature1;  // 0x00000000
    uint32_t Signature2;  // 0xFFFFFFFF
    uint32_t Version;     // layout version: 2 carries the FT232R fields
    uint16_t VendorId;
    uint16_t ProductId;
    char* Manufacturer;
    char* ManufacturerId;
    char* Description;
    char* SerialNumber;
    uint16_t MaxPower;  // mA, 1..500
    uint16_t PnP;
    uint16_t SelfPowered;
    uint16_t RemoteWakeup;
    // Older chip revision (layout 0).
    uint8_t Rev4;
    uint8_t IsoIn;
    uint8_t IsoOut;
    uint8_t PullDownEnable;
    uint8_t SerNumEnable;
    uint8_t USBVersionEnable;
    uint16_t USBVersion;  // BCD
    // Dual-channel chips (layout 1).
    uint8_t Rev5;
    uint8_t IsoInA;
    uint8_t IsoInB;
    uint8_t IsoOutA;
    uint8_t IsoOutB;
    uint8_t PullDownEnable5;
    uint8_t SerNumEnable5;
    uint8_t USBVersionEnable5;
    uint16_t USBVersion5;
    uint8_t AIsHighCurrent;
    uint8_t BIsHighCurrent;
    uint8_t IFAIsFifo;
    uint8_t IFAIsFifoTar;
    uint8_t IFAIsFastSer;
    uint8_t AIsVCP;
    uint8_t IFBIsFifo;
    uint8_t IFBIsFifoTar;
    uint8_t IFBIsFastSer;
    uint8_t BIsVCP;
    // FT232R (layout 2).
    uint8_t UseExtOsc;
    uint8_t HighDriveIOs;
    uint8_t EndpointSize;
    uint8_t PullDownEnableR;
    uint8_t SerNumEnableR;
    uint8_t InvertTXD;
    uint8_t InvertRXD;
    uint8_t InvertRTS;
    uint8_t InvertCTS;
    uint8_t InvertDTR;
    uint8_t InvertDSR;
    uint8_t InvertDCD;
    uint8_t InvertRI;
    uint8_t Cbus0;
    uint8_t Cbus1;
    uint8_t Cbus2;
    uint8_t Cbus3;
    uint8_t Cbus4;
    uint8_t RIsD2XX;  // shown as "RIsVCP" by the configurator
};

}  // namespace usb
