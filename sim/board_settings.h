#pragma once
// Settings of the simulated board that are not the host's to choose: how fast the modelled chip
// runs, what the USB bus costs, how long the modelled driver waits, what the board is wired to.
// The defaults are the FT232R's and full-speed USB's documented figures (ft232r_facts.h);
// figures the sources leave open are marked as choices.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "sim/ft232r_facts.h"
#include "sim/target.h"

namespace sim {

// The board's full-speed USB link. The host controller offers the chip's two bulk endpoints one
// 64-byte packet at a time in slots of the 1 ms frame; a packet waits for the next free slot.
struct UsbBusSettings {
    // The old ideal wire, for comparison only: no packets, frames, FIFO limits, latency timer
    // or control-request cost; the chip clocks at its rate and the host has every byte at once.
    bool ideal = false;
    // USB 2.0, full speed: 1 ms frames that carry at most 19 bulk transactions of 64 bytes
    // (about 1.2 MB/s, shared by both directions).
    Duration frame = std::chrono::milliseconds(1);
    uint32_t bulkPacketsPerFrame = 19;
    // A vendor control request (set-up, status and for reads a data stage) from the call to its
    // end. About a frame on today's host controllers (a choice; older ones need two or three).
    Duration controlRequest = std::chrono::milliseconds(1);
};

struct BoardSettings {
    // TXD wired back to RXD: bytes written in serial mode come back into the receive queue.
    bool loopback = false;
    // Synchronous bit-bang clocks one byte per 1 / (factor x baud rate) seconds; the vendor
    // documents 16 (93,750 baud -> 1.5 MHz). Measured chips vary.
    uint32_t bitBangClockPerBaud = ft232r::kBitBangClockPerBaud;
    // The chip's FIFOs, from the host and to the host.
    std::size_t fromHostFifo = ft232r::kFromHostFifo;
    std::size_t toHostFifo = ft232r::kToHostFifo;
    // The chip's latency timer after power-up. The vendor's driver leaves it so; a host that
    // sets it (libftdi, through the stand-in) changes it until the device is plugged in again.
    Duration latencyTimer = ft232r::kDefaultLatency;
    UsbBusSettings usb;
    // The vendor's driver without time-outs would wait for ever for bytes that never come; the
    // model returns what there is after this much modelled time, with FT_OK.
    Duration readTimeout = std::chrono::seconds(1);
    // The vendor's driver without time-outs waits until the chip has taken every byte of a
    // write, a long text at a slow rate included; a chip that never takes them (its FIFOs stay
    // full) makes the model give up after this long and report the bytes that went, with FT_OK.
    Duration writeTimeout = std::chrono::minutes(10);
    // FT_CyclePort: how long the device is off the bus before it enumerates again.
    Duration cycleDelay = std::chrono::seconds(2);
    // The vendor driver's receive buffer, which its background reads fill; bytes beyond it stay
    // in the chip.
    std::size_t rxQueueCapacity = 1 << 20;
    // Entries kept by the call log and the UART log.
    std::size_t logCapacity = 4096;
};

}  // namespace sim
