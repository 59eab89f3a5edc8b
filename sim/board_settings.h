#pragma once
// Settings of the simulated board that are not the host's to choose: how fast the modelled chip
// runs, how long the modelled driver waits, what the board is wired to.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "sim/target.h"

namespace sim {

struct BoardSettings {
    // TXD wired back to RXD: bytes written in serial mode come back into the receive queue.
    bool loopback = false;
    // Synchronous bit-bang clocks one byte per 1 / (factor x baud rate) seconds; the vendor
    // documents 16 (93,750 baud -> 1.5 MHz). Measured chips vary.
    uint32_t bitBangClockPerBaud = 16;
    // The vendor's driver without time-outs would wait for ever for bytes that never come; the
    // model returns what there is after this much modelled time, with FT_OK.
    Duration readTimeout = std::chrono::seconds(1);
    // A read that waits for bytes looks at the queue again after each step of this much time.
    Duration readPollStep = std::chrono::milliseconds(1);
    // FT_CyclePort: how long the device is off the bus before it enumerates again.
    Duration cycleDelay = std::chrono::seconds(2);
    // The driver's receive buffer; bytes beyond it are lost (counted as an overrun).
    std::size_t rxQueueCapacity = 1 << 20;
    // Entries kept by the call log and the UART log.
    std::size_t logCapacity = 4096;
};

}  // namespace sim
