#pragma once
// The CPU of a simulated AT89: an MCS-51 core (8051 for the AT89S51, 8052 with 256 bytes of RAM
// and timer 2 for the AT89S52 and AT89S8253) that runs the chip's code flash while RST is low,
// on the board's crystal. Its time is the board's modelled time: each interval with RST low
// runs the core up to the interval's end, and the first interval after RST fell starts the
// program again at address 0. Its serial port is the target's side of the board's UART.

#include <cstdint>
#include <span>

#include "sim/at89/chip_kind.h"
#include "sim/at89/chip_settings.h"
#include "sim/mcs51/core.h"
#include "sim/target.h"
#include "sim/uart_peer.h"

namespace sim::at89 {

class ChipCpu {
  public:
    // The code view and the settings belong to the chip and outlive the CPU.
    ChipCpu(std::span<const uint8_t> code, ChipKind kind, const CpuSettings& settings);
    ChipCpu(const ChipCpu&) = delete;
    ChipCpu& operator=(const ChipCpu&) = delete;

    // RST was low from `from` to `to`; afterReset: it fell at `from`; resetAtEnd: it rises at
    // `to`, so an instruction that would end after `to` is cut off by the reset and not run.
    void run(Duration from, Duration to, bool afterReset, bool resetAtEnd = false);

    // The UART. Characters from the host reach the serial port's receiver at the host's rate;
    // the caller drops those that come while the chip is held in reset. What the port sends
    // goes to the host as the levels it put on the line (null: nowhere).
    void receiveFromHost(const UartByte& byte);
    void attachHost(UartToHost* host) { host_ = host; }

    // Ports P0-P3 as their pins stand (latch and outside levels); the core for everything else.
    uint8_t port(int n) const { return core_.portPins(n); }
    mcs51::Core& core() { return core_; }
    const mcs51::Core& core() const { return core_; }
    // Modelled time the CPU did not run although RST was low (CpuSettings::maxCatchUp).
    Duration skipped() const { return skipped_; }

  private:
    const CpuSettings& settings_;
    mcs51::Core core_;
    UartToHost* host_ = nullptr;
    Duration skipped_{};
};

}  // namespace sim::at89
