#pragma once
// The serial programming instructions of the fuses, lock-bit and signature windows, each four
// bytes with the answer during the fourth. The fuse and user-signature instructions exist on the
// AT89S8253 only.

#include <cstdint>

namespace tools {

inline constexpr uint8_t kFiller = 0xFF;

inline constexpr uint8_t kReadFuses = 0x21;           // 21 xx xx answer: bits 3-0 = F4-F1
inline constexpr uint8_t kReadLockBits = 0x24;        // 24 xx xx answer
inline constexpr uint8_t kReadSignature = 0x28;       // 28 high low answer
inline constexpr uint8_t kReadUserSignature = 0x22;   // 22 xx address answer
inline constexpr uint8_t kWriteUserSignature = 0x42;  // 42 xx address data

// AC and a second byte: 0x10 + fuse bits writes the fuses, 0xE0 + lock bits the lock bits.
inline constexpr uint8_t kControl = 0xAC;
inline constexpr uint8_t kWriteFuses = 0x10;
inline constexpr uint8_t kWriteLockBits = 0xE0;

}  // namespace tools
