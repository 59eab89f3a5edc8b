#pragma once
// The FT232R's facts that the simulated board depends on, in one place, with their sources.
// The board's settings (board_settings.h) take their defaults from here; what a source leaves
// open is a setting there, not a fact here.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace sim::ft232r {

// FT232R datasheet, "FIFO RX buffer" and "FIFO TX buffer" (named from the USB side): 128 bytes
// for data from the host, 256 bytes for data to the host.
inline constexpr std::size_t kFromHostFifo = 128;
inline constexpr std::size_t kToHostFifo = 256;

// Full-speed bulk endpoints of 64 bytes; every IN packet starts with the 2 modem-status bytes,
// which leaves 62 data bytes (FTDI AN232B-04, "Small amounts of data and end of buffer").
inline constexpr std::size_t kPacketSize = 64;
inline constexpr std::size_t kStatusBytes = 2;
inline constexpr std::size_t kPacketData = kPacketSize - kStatusBytes;
// Modem status (low nibble 0001, CTS, DSR, RI, DCD inactive) and line status (transmitter
// holding register and transmitter empty), the two bytes in front of every IN packet.
inline constexpr uint8_t kModemStatus = 0x01;
inline constexpr uint8_t kLineStatus = 0x60;

// AN232B-04: the latency timer measures the time since data was last sent to the host; when it
// expires the chip sends the status bytes and whatever it holds. 16 ms from power-up, 1-255 ms.
inline constexpr std::chrono::milliseconds kDefaultLatency{16};

// The baud-rate generator: 3 MHz divided by n + k/8 (n 2..16383, any eighth), plus the special
// divisors 0 (3 MBd) and 1 (2 MBd); in eighths of the 3 MHz clock, a 24 MHz count.
inline constexpr uint64_t kEighthsPerSecond = 24'000'000;
inline constexpr uint32_t kSmallestEighths = 16;      // divisor 2.0: 1.5 MBd
inline constexpr uint32_t kLargestEighths = 131'071;  // divisor 16383.875
inline constexpr uint32_t kEighths3MBaud = 8;         // special divisor 0
inline constexpr uint32_t kEighths2MBaud = 12;        // special divisor 1
// The vendor's drivers accept a rate within 3 % of one the divider makes.
inline constexpr double kBaudTolerance = 0.03;

// Bit-bang modes clock one byte per 1 / (16 x baud rate) seconds (AN232R-01, "Bit Bang Modes
// for the FT232R and FT245R": 9600 baud gives 153,600 bytes a second). Measured chips differ,
// so the factor is a board setting with this default.
inline constexpr uint32_t kBitBangClockPerBaud = 16;

}  // namespace sim::ft232r
