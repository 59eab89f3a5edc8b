#pragma once
// Several simulated boards on one bus, as a classroom set or a production batch: each with its
// own chip, configuration EEPROM (factory-fresh, serial number SIM00001, SIM00002, ...), fault
// switches and counters, behind one driver that lists them in that order.
//
// Boards that run side by side on threads of their own need a clock each: with `sharedClock`
// null every board keeps modelled time on a manual clock of its own (board(n).clock()), which
// the driver keeps alive; otherwise all of them run on the clock given (the steady clock).

#include <cstddef>
#include <memory>
#include <string>

#include "common/clock.h"
#include "sim/at89/chip_kind.h"
#include "sim/board_settings.h"
#include "sim/sim_driver.h"

namespace sim {

inline constexpr std::size_t kMaxBoards = 16;

// "SIM00001" for n = 1.
std::string BoardSerialNumber(std::size_t n);

// `count` boards (1 to kMaxBoards), each with a chip of `kind` in its socket. The shared clock,
// when given, must outlive the driver.
std::unique_ptr<SimDriver> MakeBoardSet(std::size_t count, at89::ChipKind kind,
                                        common::Clock* sharedClock, BoardSettings settings = {});

}  // namespace sim
