#pragma once
// The pins between the simulated USB chip and the simulated target microcontroller. The board
// drives RST, SCK and MOSI; the target drives MISO. Time is modelled time on the board's clock.

#include <cstdint>

#include "common/clock.h"

namespace sim {

using Duration = common::Clock::Duration;

struct TargetPins {
    bool rst = false;  // active high: programming is possible only while RST is high
    bool sck = false;
    bool mosi = false;
    bool operator==(const TargetPins&) const = default;
};

class Target {
  public:
    virtual ~Target() = default;

    // The board's pins change (or are re-sampled) at modelled time t; t never decreases.
    virtual void drive(const TargetPins& pins, Duration t) = 0;
    // Modelled time has reached t with the pins unchanged; t never decreases. A target that
    // runs on its own (a CPU executing its code) catches up here; others need not care.
    virtual void advanceTo(Duration t) { (void)t; }
    // The level on MISO as the board samples it now. An undriven line reads high (pull-up).
    virtual bool miso() const = 0;
};

}  // namespace sim
