#pragma once
// The hardware of a whole-stack test in one object: a manual clock, a board plugged in with a
// chip in its socket and a factory-fresh configuration EEPROM, and a driver over them.
//
//   sim::SimEnvironment env(sim::at89::ChipKind::AT89S52);
//   usb::UsbDevice usb(env.driver, dialogs);
//   env.board.at89Chip()->code()[0] = 0x02;   // preset a memory
//   env.board.faults().shortReadAt(2);        // arm a fault
//   ... run the code under test ...
//   EXPECT_EQ(env.board.counters().writeTransfers, 3u);

#include "common/clock.h"
#include "sim/at89/chip_kind.h"
#include "sim/sim_board.h"
#include "sim/sim_driver.h"

namespace sim {

struct SimEnvironment {
    explicit SimEnvironment(at89::ChipKind kind = at89::ChipKind::AT89S8253,
                            BoardSettings settings = {});
    SimEnvironment(const SimEnvironment&) = delete;
    SimEnvironment& operator=(const SimEnvironment&) = delete;

    common::ManualClock clock;
    SimBoard board;
    SimDriver driver;
};

}  // namespace sim
