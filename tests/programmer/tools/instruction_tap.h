#pragma once
// A driver in front of the simulated board's that reads the serial programming instructions
// off the bit-bang samples the host writes, and can make the write of a chosen instruction
// fall short (FT_OK, nothing written), as a driver whose write timed out does.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "usb/ft_driver.h"

namespace tools::testing {

using Instruction = std::array<uint8_t, 4>;

class InstructionTap final : public usb::FtDriver {
  public:
    explicit InstructionTap(usb::FtDriver& inner) : inner_(inner) {}

    // Every four-byte instruction written, in order.
    std::vector<Instruction> instructions;
    // The write of an instruction for which this says true gets nothing through.
    std::function<bool(const Instruction&)> failWhen;

    // The instructions whose first byte is one of `opcodes`.
    std::vector<Instruction> withOpcode(std::initializer_list<uint8_t> opcodes) const {
        std::vector<Instruction> out;
        for (const Instruction& i : instructions) {
            for (uint8_t op : opcodes) {
                if (i[0] == op) {
                    out.push_back(i);
                }
            }
        }
        return out;
    }

    usb::FtStatus Write(usb::FtHandle handle, const void* buffer, uint32_t toWrite,
                        uint32_t* written) override {
        if (const auto instruction = Decode(static_cast<const uint8_t*>(buffer), toWrite)) {
            instructions.push_back(*instruction);
            if (failWhen && failWhen(*instruction)) {
                *written = 0;
                return usb::FT_OK;
            }
        }
        return inner_.Write(handle, buffer, toWrite, written);
    }

    usb::FtStatus Open(int index, usb::FtHandle* handle) override {
        return inner_.Open(index, handle);
    }
    usb::FtStatus Close(usb::FtHandle handle) override { return inner_.Close(handle); }
    usb::FtStatus Read(usb::FtHandle handle, void* buffer, uint32_t toRead,
                       uint32_t* returned) override {
        return inner_.Read(handle, buffer, toRead, returned);
    }
    usb::FtStatus ResetDevice(usb::FtHandle handle) override { return inner_.ResetDevice(handle); }
    usb::FtStatus SetBaudRate(usb::FtHandle handle, uint32_t baud) override {
        return inner_.SetBaudRate(handle, baud);
    }
    usb::FtStatus SetDataCharacteristics(usb::FtHandle handle, uint8_t wordLength, uint8_t stopBits,
                                         uint8_t parity) override {
        return inner_.SetDataCharacteristics(handle, wordLength, stopBits, parity);
    }
    usb::FtStatus SetFlowControl(usb::FtHandle handle, uint16_t mode, uint8_t xon,
                                 uint8_t xoff) override {
        return inner_.SetFlowControl(handle, mode, xon, xoff);
    }
    usb::FtStatus Purge(usb::FtHandle handle, uint32_t mask) override {
        return inner_.Purge(handle, mask);
    }
    usb::FtStatus GetQueueStatus(usb::FtHandle handle, uint32_t* rxBytes) override {
        return inner_.GetQueueStatus(handle, rxBytes);
    }
    usb::FtStatus SetBitMode(usb::FtHandle handle, uint8_t mask, uint8_t mode) override {
        return inner_.SetBitMode(handle, mask, mode);
    }
    usb::FtStatus CyclePort(usb::FtHandle handle) override { return inner_.CyclePort(handle); }
    usb::FtStatus EE_Read(usb::FtHandle handle, usb::FtProgramData* data) override {
        return inner_.EE_Read(handle, data);
    }
    usb::FtStatus EE_Program(usb::FtHandle handle, usb::FtProgramData* data) override {
        return inner_.EE_Program(handle, data);
    }

  private:
    // 128 samples of the four instruction-traffic values; the data bit of every bit is in
    // D7 of its second sample in both families' encodings.
    static std::optional<Instruction> Decode(const uint8_t* samples, uint32_t count) {
        if (count != 128) {
            return std::nullopt;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t s = samples[i];
            if (s != 0x37 && s != 0x77 && s != 0xB7 && s != 0xF7) {
                return std::nullopt;
            }
        }
        Instruction instruction{};
        for (int byte = 0; byte < 4; ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                if (samples[byte * 32 + bit * 4 + 1] & 0x80) {
                    instruction[byte] |= static_cast<uint8_t>(0x80 >> bit);
                }
            }
        }
        return instruction;
    }

    usb::FtDriver& inner_;
};

}  // namespace tools::testing
