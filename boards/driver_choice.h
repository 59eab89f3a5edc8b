#pragma once
// Which FtDriver backend a program talks to: VORNIK_DRIVER=sim|ftdi|d2xx, default the libftdi
// backend where it was built, else the vendor's library. With the simulated board,
// VORNIK_SIM_TARGET=AT89S51|AT89S52|AT89S8253|none picks the simulated chip (AT89S8253 default)
// and VORNIK_SIM_FAULT=SPEC arms its fault switches (sim/fault_spec.h).

#include <memory>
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

// The clock drives the simulated board; it must outlive the driver. A VORNIK_SIM_FAULT that
// cannot be armed leaves no driver and says why.
DriverChoice ChooseDriver(common::Clock& clock);
// The same choice by explicit names instead of the environment: the backend ("sim", "ftdi",
// "d2xx"; empty for the default) and the simulated chip (empty for the AT89S8253).
DriverChoice ChooseDriver(common::Clock& clock, std::string_view backend,
                          std::string_view simTarget);

}  // namespace usb
