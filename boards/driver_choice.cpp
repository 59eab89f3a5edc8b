#include "boards/driver_choice.h"

#include <cstdlib>
#include <string_view>

#include "sim/at89/chip_factory.h"
#include "sim/at89/chip_kind.h"
#include "sim/fault_spec.h"
#include "sim/sim_board.h"
#include "sim/sim_driver.h"
#include "usb/d2xx/d2xx_driver.h"
#ifdef VORNIK_HAVE_LIBFTDI
#include "usb/libftdi/libftdi_driver.h"
#endif

namespace usb {

namespace {

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

DriverChoice SimulatedBoard(common::Clock& clock, std::string_view targetName) {
    DriverChoice choice;
    choice.name = "sim";
    auto kind = sim::at89::ChipKind::AT89S8253;
    if (!targetName.empty()) {
        const auto parsed = sim::at89::chipKindFromName(targetName);
        if (!parsed) {
            choice.error = "Neznámý simulovaný mikrokontrolér: " + std::string(targetName);
            return choice;
        }
        kind = *parsed;
    }
    auto board = std::make_unique<sim::SimBoard>(clock, sim::at89::makeTarget(kind));
    choice.driver = std::make_unique<sim::SimDriver>(std::move(board));
    return choice;
}

}  // namespace

DriverChoice ChooseDriver(common::Clock& clock) {
    DriverChoice choice =
        ChooseDriver(clock, Environment("VORNIK_DRIVER"), Environment("VORNIK_SIM_TARGET"));
    if (auto* simulated = dynamic_cast<sim::SimDriver*>(choice.driver.get())) {
        try {
            sim::applyFaults(sim::parseFaultSpec(Environment("VORNIK_SIM_FAULT")),
                             simulated->board());
        } catch (const sim::FaultSpecError& e) {
            choice.driver.reset();
            choice.error = std::string("VORNIK_SIM_FAULT: ") + e.what();
        }
    }
    return choice;
}

DriverChoice ChooseDriver(common::Clock& clock, std::string_view wanted,
                          std::string_view simTarget) {
    if (wanted == "sim") {
        return SimulatedBoard(clock, simTarget);
    }
    DriverChoice choice;
#ifdef VORNIK_HAVE_LIBFTDI
    const bool libftdiBuilt = true;
#else
    const bool libftdiBuilt = false;
#endif
    choice.name = !wanted.empty() ? std::string(wanted) : libftdiBuilt ? "ftdi" : "d2xx";
    if (choice.name == "ftdi") {
#ifdef VORNIK_HAVE_LIBFTDI
        choice.driver = CreateLibftdiDriver(clock);
#else
        choice.error =
            "Ovladač libftdi není v tomto sestavení k dispozici (VORNIK_DRIVER=d2xx nebo sim).";
#endif
    } else if (choice.name == "d2xx") {
        choice.driver = CreateD2xxDriver(&choice.error);
    } else {
        choice.error =
            "Neznámý ovladač VORNIK_DRIVER=" + choice.name + " (možnosti: ftdi, d2xx, sim).";
    }
    return choice;
}

}  // namespace usb
