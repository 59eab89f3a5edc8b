#pragma once
// The bit-banged serial programming link. The USB chip runs in synchronous bit-bang mode and
// every bit of an instruction becomes four samples on its pins; every sample written yields one
// sample read back, from which the target's answer is decoded.

#include <cstdint>

#include "programmer/isp/isp_host.h"
#include "usb/usb_device.h"

namespace isp {

// Pins of the USB chip's data bus as the board wires them in bit-bang mode.
inline constexpr uint8_t kPinMosi = 0x80;   // D7, data to the target
inline constexpr uint8_t kPinSck = 0x40;    // D6, serial clock
inline constexpr uint8_t kPinMiso = 0x20;   // D5, data from the target
inline constexpr uint8_t kPinReset = 0x08;  // D3, reset control: 0 holds RST high
inline constexpr uint8_t kDirectionMask = 0xC8;
inline constexpr uint32_t kIspBaudRate = 93750;
inline constexpr int kSamplesPerBit = 4;
inline constexpr int kSamplesPerByte = 32;
inline constexpr int kSamplesPerInstruction = 128;

// Send4BProtocol failure values; callers treat any result above 0xFFF0 (unsigned) as failure.
inline constexpr int16_t kWriteFailed = -1;
inline constexpr int16_t kReadFailed = -2;
inline bool IsFailure(int16_t result) {
    return static_cast<uint16_t>(result) > 0xFFF0;
}

class IspLink {
  public:
    IspLink(usb::UsbDevice& usb, IspHost& host) : usb_(usb), host_(host) {}

    // Bit-bang mode, target reset into programming mode, programming enable and (unless
    // "Vypnout ověření" is checked) the signature check. On failure it has reported the
    // failure and called EndConnection. An exception from the host's Wait goes on up with the
    // link as it is; the caller releases it.
    bool SetupConnection();
    // Back to the chip's serial function, provided the board is connected.
    void EndConnection();
    // Appends the 32 samples of one instruction byte at UsbTxBuffer[TxLength].
    void InsertByteToBuffer(uint8_t value);
    // One four-byte instruction; the answer during byte4, or kWriteFailed / kReadFailed.
    int16_t Send4BProtocol(uint8_t byte1, uint8_t byte2, uint8_t byte3, uint8_t byte4);

    // The byte the target shifted out during the instruction byte that starts at the given
    // sample offset of UsbRxBuffer, read at the family's answer sample.
    uint8_t DecodeByte(uint32_t offset) const;
    uint8_t DecodeByte(uint32_t offset, int answerSample) const;
    // Answer sample of the family in force: 3 for the AT89S8253, 2 for the AT89S51/52.
    int AnswerSample() const { return host_.S8253Checked() ? 3 : 2; }

    usb::UsbDevice& usb() { return usb_; }
    IspHost& host() { return host_; }

    int32_t TxLength = 0;
    uint8_t LastMosiLevel = 0;

  private:
    void ShowError(const char* text);

    usb::UsbDevice& usb_;
    IspHost& host_;
};

}  // namespace isp
