#pragma once
// Which FtDriver backend a program talks to: VORNIK_DRIVER=sim|ftdi|d2xx, default the libftdi
// backend where it was built, else the vendor's library. With the simulated board,
// VORNIK_SIM_TARGET=AT89S51|AT89S52|AT89S8253|none picks the simulated chip (AT89S8253 default)
// and VORNIK_SIM_FAULT=FAULTS arms its fault switches (sim/fault_list.h); VORNIK_SIM_BOARDS=N puts
// N simulated boards on the bus (1 to 16, a set as sim/board_set.h makes it), of which the
// programs still open the first. VORNIK_LIBFTDI_DEBUG=1 lets the libftdi backend write
// libftdi's words for each failure to standard error.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "usb/ft_driver.h"

namespace usb {

struct DriverChoice {
    std::unique_ptr<FtDriver> driver;  // null when the chosen backend cannot be had
    std::string name;                  // "sim", "ftdi" or "d2xx", for the status bar or About box
    std::string error;                 // why the backend is missing, for the user
};

// What the simulated backend puts on the bus.
struct SimulatedBoards {
    std::string_view target;  // the chip in every socket; empty for the AT89S8253
    // 0: one board, with the FT232R's factory serial number, as always; 1 to 16: a set of
    // boards with serial numbers SIM00001, SIM00002, ...
    std::size_t count = 0;
    // Each board of a set keeps modelled time on a manual clock of its own (board(n).clock()),
    // for boards run side by side; otherwise every board runs on the clock given.
    bool clockEach = false;
};

// The clock drives the simulated board; it must outlive the driver. A VORNIK_SIM_FAULT or
// VORNIK_SIM_BOARDS that cannot be used leaves no driver and says why.
DriverChoice ChooseDriver(common::Clock& clock);
// The same choice by explicit names instead of the environment: the backend ("sim", "ftdi",
// "d2xx"; empty for the default) and the simulated chip (empty for the AT89S8253).
DriverChoice ChooseDriver(common::Clock& clock, std::string_view backend,
                          std::string_view simTarget);
DriverChoice ChooseDriver(common::Clock& clock, std::string_view backend,
                          const SimulatedBoards& simulated);
// The number of boards VORNIK_SIM_BOARDS or --sim-boards gives ("3"); nothing unless it is a
// number from 1 to 16.
std::optional<std::size_t> SimBoardCount(std::string_view text);

}  // namespace usb
