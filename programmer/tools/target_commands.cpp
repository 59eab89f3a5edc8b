#include "programmer/tools/target_commands.h"

#include "programmer/tools/target_instructions.h"

namespace tools {

namespace {

std::optional<uint8_t> Answer(int16_t result) {
    if (isp::IsFailure(result)) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(result);
}

}  // namespace

std::optional<uint8_t> ReadFuses(isp::IspLink& link) {
    return Answer(link.Send4BProtocol(kReadFuses, kFiller, kFiller, kFiller));
}

bool WriteFuses(isp::IspLink& link, uint8_t secondByte) {
    return !isp::IsFailure(link.Send4BProtocol(kControl, secondByte, kFiller, kFiller));
}

std::optional<uint8_t> ReadLockBits(isp::IspLink& link) {
    return Answer(link.Send4BProtocol(kReadLockBits, kFiller, kFiller, kFiller));
}

bool WriteLockBits(isp::IspLink& link, uint8_t secondByte) {
    return !isp::IsFailure(link.Send4BProtocol(kControl, secondByte, kFiller, kFiller));
}

std::optional<uint8_t> ReadSignatureByte(isp::IspLink& link, uint16_t address) {
    return Answer(link.Send4BProtocol(kReadSignature, static_cast<uint8_t>(address >> 8),
                                      static_cast<uint8_t>(address & 0xFF), kFiller));
}

SignatureAddresses AtmelSignatureAddresses(bool s8253) {
    return s8253 ? SignatureAddresses{0x0030, 0x0031} : SignatureAddresses{0x0000, 0x0100};
}

bool ReadUserSignature(isp::IspLink& link,
                       const std::function<void(uint8_t address, uint8_t value)>& onByte) {
    for (int address = 0; address < kUserSignatureSize; ++address) {
        const auto a = static_cast<uint8_t>(address);
        const std::optional<uint8_t> value =
            Answer(link.Send4BProtocol(kReadUserSignature, kFiller, a, kFiller));
        if (!value) {
            return false;
        }
        onByte(a, *value);
    }
    return true;
}

bool WriteUserSignature(isp::IspLink& link, std::span<const uint8_t, kUserSignatureSize> bytes) {
    for (int address = 0; address < kUserSignatureSize; ++address) {
        const int16_t result =
            link.Send4BProtocol(kWriteUserSignature, kFiller, static_cast<uint8_t>(address),
                                bytes[static_cast<std::size_t>(address)]);
        if (isp::IsFailure(result)) {
            return false;
        }
    }
    return true;
}

}  // namespace tools
