#pragma once
// The UART between the board's USB chip (TXD on D0, RXD on D1) and the target. A peer (the
// simulated target's serial port) receives what the host sends; it answers through the board's
// UartToHost. Each byte carries the rate it was sent at: the receiver decides what a byte sent
// at another rate turns into.

#include <cstdint>
#include <span>

#include "sim/mcs51/serial_frame.h"
#include "sim/target.h"

namespace sim {

enum class UartDirection : uint8_t { HostToTarget, TargetToHost };

struct UartByte {
    UartDirection direction = UartDirection::HostToTarget;
    uint8_t value = 0;
    uint32_t baud = 0;  // the sender's rate
    Duration time{};    // modelled time the stop bit ended
    bool operator==(const UartByte&) const = default;
};

// The board's side of the line, for the peer's answers.
class UartToHost {
  public:
    virtual ~UartToHost() = default;
    // Characters on RXD, sent at `baud`. The chip receives them only in serial mode, each as
    // it was sent whatever the rates.
    virtual void sendToHost(std::span<const uint8_t> bytes, uint32_t baud) = 0;
    // One character as a UART puts it on RXD: its levels from frame.start on, at the sender's
    // own bit rate. In serial mode the chip samples them at its own rate, so a sender more than
    // a few per cent off arrives as wrong characters, as on a real line.
    virtual void sendFrameToHost(const mcs51::SerialFrame& frame) = 0;
};

class UartPeer {
  public:
    virtual ~UartPeer() = default;
    // One byte the host sent on TXD, complete at byte.time.
    virtual void receiveFromHost(const UartByte& byte) = 0;
    // The board hands the peer its side of the line when it connects it, and null when it
    // disconnects it.
    virtual void attachHost(UartToHost* host) { (void)host; }
};

}  // namespace sim
