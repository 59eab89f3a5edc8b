#include "usb/libftdi/eeprom_record.h"

#include <ftdi.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "usb/ft232r_string_space.h"

namespace usb::libftdi {
namespace {

// FT232R image: 64 words, the last one the checksum; the string descriptors start at 0x18.
constexpr std::size_t kImageSize = 0x80;
constexpr std::size_t kChecksumOffset = 0x7E;
constexpr int kFt232rRelease = 0x0600;           // bcdDevice of the FT232R
constexpr uint8_t kLastCbusOption = CBUS_BB_RD;  // CBUS0..3: 0 TXDEN .. 12 bit-bang RD#
constexpr uint8_t kLastCbus4Option = CBUS_CLK6;  // CBUS4 has no I/O or bit-bang options

template <class T>
struct ValueField {
    ftdi_eeprom_value value;
    T FtProgramData::*member;
};

// Record fields that libftdi keeps under a value of its own, unchanged (flags as 0 or 1): the
// base fields, and the FT232R's that a record of layout 2 carries.
constexpr ValueField<uint16_t> kBaseFields[] = {
    {VENDOR_ID, &FtProgramData::VendorId},       {PRODUCT_ID, &FtProgramData::ProductId},
    {MAX_POWER, &FtProgramData::MaxPower},  // mA both sides; the image keeps 2 mA units
    {SELF_POWERED, &FtProgramData::SelfPowered}, {REMOTE_WAKEUP, &FtProgramData::RemoteWakeup},
    {USB_VERSION, &FtProgramData::USBVersion},
};

constexpr ValueField<uint8_t> kFt232rFields[] = {
    {EXTERNAL_OSCILLATOR, &FtProgramData::UseExtOsc},
    {HIGH_CURRENT, &FtProgramData::HighDriveIOs},
    {SUSPEND_PULL_DOWNS, &FtProgramData::PullDownEnableR},
    {USE_SERIAL, &FtProgramData::SerNumEnableR},
    {CBUS_FUNCTION_0, &FtProgramData::Cbus0},
    {CBUS_FUNCTION_1, &FtProgramData::Cbus1},
    {CBUS_FUNCTION_2, &FtProgramData::Cbus2},
    {CBUS_FUNCTION_3, &FtProgramData::Cbus3},
    {CBUS_FUNCTION_4, &FtProgramData::Cbus4},
};

// libftdi's INVERT value is one byte with a bit per line.
struct InvertBit {
    uint8_t mask;
    uint8_t FtProgramData::*member;
};
constexpr InvertBit kInvertBits[] = {
    {0x01, &FtProgramData::InvertTXD}, {0x02, &FtProgramData::InvertRXD},
    {0x04, &FtProgramData::InvertRTS}, {0x08, &FtProgramData::InvertCTS},
    {0x10, &FtProgramData::InvertDTR}, {0x20, &FtProgramData::InvertDSR},
    {0x40, &FtProgramData::InvertDCD}, {0x80, &FtProgramData::InvertRI},
};

// Copies at most capacity - 1 characters and a NUL.
void CopyString(char* out, std::size_t capacity, const char* text) {
    const std::size_t length = std::min(std::strlen(text), capacity - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

int Get(ftdi_context* ctx, ftdi_eeprom_value name) {
    int value = 0;
    ftdi_get_eeprom_value(ctx, name, &value);
    return value;
}

// libftdi decodes no PnP flag: the FT232R image carries it in the third of the three legacy
// bytes 0x02, 0x03, flag that follow the serial-number descriptor. 1 (the chip's default) when
// they are not there.
uint16_t PnpFromImage(const std::array<uint8_t, 256>& image) {
    const std::size_t end = (image[0x12] & (kImageSize - 1)) + image[0x13];
    if (end + 2 >= kChecksumOffset || image[end] != 0x02 || image[end + 1] != 0x03) {
        return 1;
    }
    return image[end + 2] == 0 ? 1 : 0;
}

}  // namespace

bool StringsFitFt232r(std::size_t manufacturer, std::size_t description, std::size_t serial) {
    return manufacturer + description <= ft232r::kMaxManufacturerAndDescription &&
           serial <= ft232r::kMaxSerialNumber &&
           ft232r::StringSpaceNeeded(manufacturer, description, serial) <= ft232r::kStringSpace;
}

FtStatus ReadEepromRecord(ftdi_context* ctx, FtProgramData* data, std::string* error) {
    if (data == nullptr || data->Signature1 != 0x00000000 || data->Signature2 != 0xFFFFFFFF ||
        data->Manufacturer == nullptr || data->ManufacturerId == nullptr ||
        data->Description == nullptr || data->SerialNumber == nullptr) {
        *error = "FT_EE_Read: the record's header or a text buffer is missing";
        return FT_INVALID_PARAMETER;
    }
    if (ftdi_read_eeprom(ctx) < 0) {
        *error = std::string("ftdi_read_eeprom: ") + ftdi_get_error_string(ctx);
        return FT_EEPROM_READ_FAILED;
    }
    std::array<uint8_t, 256> image{};
    ftdi_get_eeprom_buf(ctx, image.data(), static_cast<int>(image.size()));
    const bool blank = std::all_of(image.begin(), image.begin() + kImageSize,
                                   [](uint8_t byte) { return byte == 0xFF; });
    if (ftdi_eeprom_decode(ctx, 0) < 0) {
        *error = std::string("ftdi_eeprom_decode: ") + ftdi_get_error_string(ctx);
        return blank ? FT_EEPROM_NOT_PROGRAMMED : FT_EEPROM_READ_FAILED;
    }

    for (const auto& field : kBaseFields) {
        data->*field.member = static_cast<uint16_t>(Get(ctx, field.value));
    }
    data->PnP = PnpFromImage(image);
    // libftdi decodes bit 4 of byte 0x0A for every chip, though it sets it only for older ones.
    data->USBVersionEnable = static_cast<uint8_t>(Get(ctx, USE_USB_VERSION));
    if (data->Version >= 2) {
        for (const auto& field : kFt232rFields) {
            data->*field.member = static_cast<uint8_t>(Get(ctx, field.value));
        }
        const int invert = Get(ctx, INVERT);
        for (const auto& bit : kInvertBits) {
            data->*bit.member = (invert & bit.mask) != 0 ? 1 : 0;
        }
        // libftdi's channel A driver flag means VCP; the record's flag means D2XX.
        data->RIsD2XX = Get(ctx, CHANNEL_A_DRIVER) != 0 ? 0 : 1;
        data->EndpointSize = image[0x01];
    }

    // libftdi leaves a string it found empty as null; ask only for those it has.
    std::array<char, 128> manufacturer{};
    std::array<char, 128> description{};
    std::array<char, 128> serial{};
    const bool hasManufacturer = image[0x0F] / 2 > 0;
    const bool hasDescription = image[0x11] / 2 > 0;
    const bool hasSerial = image[0x13] / 2 > 0;
    ftdi_eeprom_get_strings(
        ctx, hasManufacturer ? manufacturer.data() : nullptr, static_cast<int>(manufacturer.size()),
        hasDescription ? description.data() : nullptr, static_cast<int>(description.size()),
        hasSerial ? serial.data() : nullptr, static_cast<int>(serial.size()));
    CopyString(data->Manufacturer, kManufacturerCapacity, manufacturer.data());
    CopyString(data->Description, kDescriptionCapacity, description.data());
    CopyString(data->SerialNumber, kSerialNumberCapacity, serial.data());
    // The manufacturer ID has no place in the image: it is the serial number's prefix.
    const std::array<char, 3> prefix{serial[0], serial[0] != '\0' ? serial[1] : '\0', '\0'};
    CopyString(data->ManufacturerId, kManufacturerIdCapacity, prefix.data());
    return FT_OK;
}

FtStatus ProgramEepromRecord(ftdi_context* ctx, const FtProgramData& data, std::string* error) {
    const char* manufacturer = data.Manufacturer;
    const char* description = data.Description;
    const char* serial = data.SerialNumber;
    if (manufacturer == nullptr || description == nullptr || serial == nullptr) {
        *error = "FT_EE_Program: a text of the record is missing";
        return FT_INVALID_PARAMETER;
    }
    const bool cbusValid =
        data.Version < 2 || (data.Cbus0 <= kLastCbusOption && data.Cbus1 <= kLastCbusOption &&
                             data.Cbus2 <= kLastCbusOption && data.Cbus3 <= kLastCbusOption &&
                             data.Cbus4 <= kLastCbus4Option);
    if (data.Signature1 != 0x00000000 || data.Signature2 != 0xFFFFFFFF ||
        data.MaxPower < ft232r::kMinMaxPower || data.MaxPower > ft232r::kMaxMaxPower ||
        !cbusValid ||
        !StringsFitFt232r(std::strlen(manufacturer), std::strlen(description),
                          std::strlen(serial))) {
        *error = "FT_EE_Program: a value does not fit the FT232R's EEPROM";
        return FT_INVALID_PARAMETER;
    }

    // Reading first gives libftdi the image size of the connected chip.
    if (ftdi_read_eeprom(ctx) < 0) {
        *error = std::string("ftdi_read_eeprom: ") + ftdi_get_error_string(ctx);
        return FT_EEPROM_WRITE_FAILED;
    }
    ftdi_eeprom_set_strings(ctx, manufacturer, description, serial);
    for (const auto& field : kBaseFields) {
        ftdi_set_eeprom_value(ctx, field.value, data.*field.member);
    }
    // A record of an older layout has no FT232R fields: they go out as 0.
    const bool ft232rFields = data.Version >= 2;
    for (const auto& field : kFt232rFields) {
        ftdi_set_eeprom_value(ctx, field.value, ft232rFields ? data.*field.member : 0);
    }
    int invert = 0;
    for (const auto& bit : kInvertBits) {
        if (ft232rFields && data.*bit.member != 0) {
            invert |= bit.mask;
        }
    }
    ftdi_set_eeprom_value(ctx, INVERT, invert);
    ftdi_set_eeprom_value(ctx, CHANNEL_A_DRIVER, ft232rFields && data.RIsD2XX != 0 ? 0 : 1);
    ftdi_set_eeprom_value(ctx, IS_NOT_PNP, data.PnP != 0 ? 0 : 1);
    ftdi_set_eeprom_value(ctx, CHANNEL_A_TYPE, CHANNEL_IS_UART);
    // The FT232R has no isochronous endpoints.
    ftdi_set_eeprom_value(ctx, IN_IS_ISOCHRONOUS, 0);
    ftdi_set_eeprom_value(ctx, OUT_IS_ISOCHRONOUS, 0);
    ftdi_set_eeprom_value(ctx, RELEASE_NUMBER, kFt232rRelease);

    if (ftdi_eeprom_build(ctx) < 0) {
        *error = std::string("ftdi_eeprom_build: ") + ftdi_get_error_string(ctx);
        return FT_INVALID_PARAMETER;
    }
    if (ftdi_write_eeprom(ctx) < 0) {
        *error = std::string("ftdi_write_eeprom: ") + ftdi_get_error_string(ctx);
        return FT_EEPROM_WRITE_FAILED;
    }
    return FT_OK;
}

}  // namespace usb::libftdi
