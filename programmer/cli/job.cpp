#include "programmer/cli/job.h"

#include <chrono>
#include <cstdio>

#include <memory>

#include "common/clock.h"
#include "programmer/cli/board_session.h"
#include "programmer/cli/cli_host.h"
#include "programmer/cli/config_values.h"
#include "programmer/cli/image_files.h"
#include "programmer/cli/interrupt_signals.h"
#include "sim/fault_spec.h"
#include "sim/ft232r_model.h"
#include "sim/sim_driver.h"
#include "usb/driver_choice.h"

namespace cli {

namespace {

using programmer::Target;
using programmer::TargetInfo;

// The images for a target: sized for it and loaded, with the loader's information printed
// when `report` is set.
bool LoadImages(const Options& options, const TargetInfo& target, Images& images, Console& console,
                bool report) {
    images.SizeFor(target);
    if (!options.flash.empty() &&
        !LoadImage(images.flash, {options.flash, hex::MemoryKind::Flash, options.acceptMissingEnd},
                   console, report)) {
        return false;
    }
    return options.eeprom.empty() ||
           LoadImage(images.eeprom,
                     {options.eeprom, hex::MemoryKind::Eeprom, options.acceptMissingEnd}, console,
                     report);
}

// The simulated chip's memories from and to files.
class SimMemories {
  public:
    SimMemories(const Options& options, Console& console) : options_(options), console_(console) {}

    ExitStatus Preload(sim::SimBoard& board) {
        board.setLoopback(options_.simLoopback);
        if (!Load(board, options_.simFlashIn, sim::at89::Memory::Code, hex::MemoryKind::Flash) ||
            !Load(board, options_.simEepromIn, sim::at89::Memory::Eeprom,
                  hex::MemoryKind::Eeprom)) {
            return status_;
        }
        return ExitStatus::Success;
    }

    // Whatever the run's outcome; false when a file could not be written.
    bool Save(sim::SimBoard& board) {
        bool ok = true;
        sim::at89::At89Chip* chip = board.at89Chip();
        if (chip == nullptr) {
            return ok;
        }
        if (!options_.simFlashOut.empty()) {
            ok = WriteHexFile(options_.simFlashOut, chip->code(), console_) && ok;
        }
        if (!options_.simEepromOut.empty() && !chip->eeprom().empty()) {
            ok = WriteHexFile(options_.simEepromOut, chip->eeprom(), console_) && ok;
        }
        return ok;
    }

    // Refuses what the simulated socket cannot hold.
    void Check(sim::SimBoard& board) const {
        sim::at89::At89Chip* chip = board.at89Chip();
        const bool any = !options_.simFlashIn.empty() || !options_.simEepromIn.empty() ||
                         !options_.simFlashOut.empty() || !options_.simEepromOut.empty();
        if (any && chip == nullptr) {
            throw UsageError("the simulated socket is empty: no memories to preload or save");
        }
        if ((!options_.simEepromIn.empty() || !options_.simEepromOut.empty()) &&
            chip->eeprom().empty()) {
            throw UsageError("the simulated chip has no data EEPROM");
        }
    }

  private:
    bool Load(sim::SimBoard& board, const std::string& file, sim::at89::Memory which,
              hex::MemoryKind kind) {
        if (file.empty()) {
            return true;
        }
        std::span<uint8_t> memory = board.at89Chip()->memory(which);
        programmer::MemoryImage image(static_cast<int>(memory.size() / 16));
        if (!LoadImage(image, {file, kind, options_.acceptMissingEnd}, console_, false)) {
            status_ = ExitStatus::File;
            return false;
        }
        const std::vector<uint8_t> bytes = ImageBytes(image);
        std::copy(bytes.begin(), bytes.end(), memory.begin());
        return true;
    }

    const Options& options_;
    Console& console_;
    ExitStatus status_ = ExitStatus::Success;
};

}  // namespace

ExitStatus RunJob(const Options& options, const Environment& environment, Console& console,
                  int terminalInput) {
    if (options.writeUserSignature) {
        const tools::UserSignatureCells cells = ParseUserSignature(*options.writeUserSignature);
        if (!cells.ok()) {
            console.error(cells.RefusalMessage());
            return ExitStatus::Usage;
        }
    }
    const TargetInfo& assumed =
        programmer::CatalogueEntry(options.target.value_or(Target::AT89S8253));
    if (options.target) {
        CheckTargetOffers(options, assumed);
    }
    const std::string backend = options.driver.empty() ? environment.driver : options.driver;
    const std::string simTarget =
        options.simTarget.empty() ? environment.simTarget : options.simTarget;
    const bool simulated = backend == "sim";
    if (!simulated && (options.AnySimOption() || !options.simTarget.empty())) {
        throw UsageError("the --sim-* options need --driver sim");
    }

    // The simulated board runs in modelled time unless asked otherwise: its waits cost
    // nothing. Choosing a backend does not touch the board yet.
    std::unique_ptr<common::Clock> clock;
    if (simulated && !options.simRealTime) {
        clock = std::make_unique<common::ManualClock>();
    } else {
        clock = std::make_unique<common::SteadyClock>();
    }
    usb::DriverChoice choice = usb::ChooseDriver(*clock, backend, simTarget);
    auto* simDriver = dynamic_cast<sim::SimDriver*>(choice.driver.get());
    SimMemories simMemories(options, console);
    if (simDriver != nullptr) {
        simMemories.Check(simDriver->board());
        if (const ExitStatus status = simMemories.Preload(simDriver->board());
            status != ExitStatus::Success) {
            return status;
        }
        try {
            sim::applyFaults(sim::parseFaultSpec(options.simFault.empty() ? environment.simFault
                                                                          : options.simFault),
                             simDriver->board());
        } catch (const sim::FaultSpecError& e) {
            throw UsageError(e.what());
        }
    }
    // The simulated chip is saved and the board's state reported however the run ends, so
    // that what they hold can be seen.
    auto finish = [&](ExitStatus status) {
        if (simDriver == nullptr) {
            return status;
        }
        if (options.simReportMode) {
            const bool serial = simDriver->board().chip().mode() == sim::ChipMode::Serial;
            console.result("simulated USB chip",
                           serial ? "serial mode" : "synchronous bit-bang mode");
        }
        if (options.simReportTime) {
            // The clock started with the run: its time is the run's, modelled or real.
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.3f s",
                          std::chrono::duration<double>(clock->now()).count());
            console.result("simulated board time", seconds);
        }
        if (!simMemories.Save(simDriver->board()) && status == ExitStatus::Success) {
            return ExitStatus::File;
        }
        return status;
    };

    // Files first: nothing goes to the board before every image has been read and checked.
    // Without a chosen target they are checked against the largest; once the target is
    // detected they are loaded again for it.
    Images images;
    if (!LoadImages(options, assumed, images, console, options.target.has_value())) {
        return finish(ExitStatus::File);
    }
    if (!choice.driver) {
        console.error(choice.error);
        return finish(ExitStatus::Device);
    }
    ExitStatus status = ExitStatus::Success;
    try {
        BoardSession session(options, *choice.driver, *clock, console, images,
                             [&](const TargetInfo& target) {
                                 return LoadImages(options, target, images, console, true);
                             });
        status = session.Run(terminalInput);
    } catch (const Interrupted& e) {
        // The link was given back on the way out, and the session has closed the board.
        console.error(e.what());
        status = ExitStatus::Interrupted;
    }
    return finish(status);
}

}  // namespace cli
