#pragma once
// The fuse, lock-bit and signature instructions over the programming link, toolkit-free, for
// the windows and the command line. Each needs a link that is set up. A failed transfer has
// already been reported by the link ("Chyba zápisu!") and gives nothing or false.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "programmer/isp/isp_link.h"

namespace tools {

inline constexpr int kUserSignatureSize = 64;  // AT89S8253, addresses 00-3F

std::optional<uint8_t> ReadFuses(isp::IspLink& link);
bool WriteFuses(isp::IspLink& link, uint8_t secondByte);
std::optional<uint8_t> ReadLockBits(isp::IspLink& link);
bool WriteLockBits(isp::IspLink& link, uint8_t secondByte);
std::optional<uint8_t> ReadSignatureByte(isp::IspLink& link, uint16_t address);

// Where the manufacturer and device signature bytes are.
struct SignatureAddresses {
    uint16_t manufacturer;
    uint16_t device;
};
SignatureAddresses AtmelSignatureAddresses(bool s8253);

// Addresses 0 to 63 in order, up to the first failed transfer; every byte read goes to onByte
// as it comes. True when all 64 were read.
bool ReadUserSignature(isp::IspLink& link,
                       const std::function<void(uint8_t address, uint8_t value)>& onByte);
// Addresses 0 to 63 in order, without pauses and without reading back, up to the first failed
// transfer. True when all 64 were written.
bool WriteUserSignature(isp::IspLink& link, std::span<const uint8_t, kUserSignatureSize> bytes);

}  // namespace tools
