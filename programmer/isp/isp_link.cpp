#include "programmer/isp/isp_link.h"

namespace isp {

namespace {
// Samples with D5 and the spare inputs (0x37) high; only data, clock and reset vary.
constexpr uint8_t kIdle = 0x37;
constexpr uint8_t kClockHigh = 0x77;
// Connection sequence: reset control 1 (target runs), then 0 (RST high, programming possible).
constexpr uint8_t kResetReleased = 0xBF;
constexpr uint8_t kResetHeld = 0xB7;

struct Signature {
    uint16_t address;
    uint8_t value;
};
constexpr Signature kS8253Signature{0x0031, 0x73};
constexpr Signature kS52Signature{0x0100, 0x52};
constexpr Signature kS51Signature{0x0100, 0x51};
}  // namespace

void IspLink::ShowError(const char* text) {
    host_.dialogs().message(common::DialogKind::Error, text);
}

void IspLink::InsertByteToBuffer(uint8_t value) {
    uint8_t* out = usb_.UsbTxBuffer.data() + TxLength;
    const bool s8253 = host_.S8253Checked();
    for (int i = 0; i < 8; ++i) {
        const uint8_t d = (value & (0x80 >> i)) ? kPinMosi : 0x00;
        const uint8_t p = LastMosiLevel;
        if (s8253) {
            // Mode 1: the clock rises with the previous data level still on the line, the data
            // changes while the clock is high and the target samples it on the falling edge.
            out[0] = kClockHigh + p;
            out[1] = kClockHigh + d;
            out[2] = kIdle + d;
            out[3] = kIdle + d;
        } else {
            // Mode 0: data set up while the clock is low, sampled on the rising edge.
            out[0] = kIdle + d;
            out[1] = kClockHigh + d;
            out[2] = kClockHigh + d;
            out[3] = kIdle + d;
        }
        LastMosiLevel = d;
        out += kSamplesPerBit;
    }
    TxLength += kSamplesPerByte;
}

uint8_t IspLink::DecodeByte(uint32_t offset, int answerSample) const {
    // The chip samples its pins one byte behind what it drives, so the level the target put on
    // MISO for a bit shows in the sample taken at the family's answer position.
    const uint8_t* in = usb_.UsbRxBuffer.data() + offset + answerSample;
    uint8_t result = 0;
    for (int b = 0; b < 8; ++b) {
        if (in[kSamplesPerBit * b] & kPinMiso) {
            result |= static_cast<uint8_t>(0x80 >> b);
        }
    }
    return result;
}

uint8_t IspLink::DecodeByte(uint32_t offset) const {
    return DecodeByte(offset, AnswerSample());
}

int16_t IspLink::Send4BProtocol(uint8_t byte1, uint8_t byte2, uint8_t byte3, uint8_t byte4) {
    // Results not examined: a failed purge shows up in the exchange itself.
    usb_.PurgeUsbTransmit();
    usb_.PurgeUsbReceive();
    TxLength = 0;
    InsertByteToBuffer(byte1);
    InsertByteToBuffer(byte2);
    InsertByteToBuffer(byte3);
    InsertByteToBuffer(byte4);
    const auto length = static_cast<uint32_t>(TxLength);
    if (usb_.WriteUsbDevice(length) != length) {
        ShowError("Chyba zápisu!");
        return kWriteFailed;
    }
    if (usb_.ReadUsbDevice(length) != length) {
        ShowError("Chyba zápisu!");
        return kReadFailed;
    }
    return DecodeByte(3 * kSamplesPerByte);
}

bool IspLink::SetupConnection() {
    auto fail = [this](const char* text) {
        ShowError(text);
        EndConnection();
        return false;
    };

    // Steps whose results are not examined: a board that does not take them fails below.
    usb_.UsbBaudRate = kIspBaudRate;
    usb_.SetUsbBaudRate();
    usb_.SetUsbBitMode(kDirectionMask, usb::FT_BITMODE_SYNC_BITBANG);
    usb_.UsbTxBuffer[0] = kResetReleased;
    usb_.WriteUsbDevice(1);
    host_.Wait(500);

    usb_.UsbTxBuffer[0] = kResetHeld;
    if (usb_.WriteUsbDevice(1) != 1) {
        return fail("Nepodařilo se nastavit připojení!");
    }
    // The datasheets ask for RST high well before programming enable.
    host_.Wait(510);
    LastMosiLevel = kPinMosi;

    if (IsFailure(Send4BProtocol(0xAC, 0x53, 0xFF, 0xFF))) {
        return fail("Chyba inicializace programování!");
    }
    if (host_.VerifyDisabledChecked()) {
        return true;
    }

    const Signature expected = host_.S8253Checked() ? kS8253Signature
                               : host_.S52Checked() ? kS52Signature
                                                    : kS51Signature;
    const int16_t answer = Send4BProtocol(0x28, static_cast<uint8_t>(expected.address >> 8),
                                          static_cast<uint8_t>(expected.address & 0xFF), 0xFF);
    if (answer != expected.value) {
        return fail("Zvolený mikrokontrolér nesouhlasí s podpisem!");
    }
    return true;
}

void IspLink::EndConnection() {
    if (host_.DeviceConnected()) {
        // Result not examined: the pins return to the serial function or the board is gone.
        usb_.SetUsbBitMode(0, usb::FT_BITMODE_RESET);
    }
}

}  // namespace isp
