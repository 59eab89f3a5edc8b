#include "programmer/cli/job.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "boards/driver_choice.h"
#include "common/clock.h"
#include "programmer/cli/board_session.h"
#include "programmer/cli/cli_host.h"
#include "programmer/cli/config_values.h"
#include "programmer/cli/image_files.h"
#include "programmer/cli/interrupt_signals.h"
#include "programmer/cli/output_files.h"
#include "sim/fault_spec.h"
#include "sim/ft232r_model.h"
#include "sim/sim_driver.h"

namespace cli {

namespace {

using programmer::Target;
using programmer::TargetInfo;

// The image files of a run, each read once.
struct ImageInputs {
    explicit ImageInputs(const Options& options)
        : flash({options.flash, hex::MemoryKind::Flash, options.acceptMissingEnd}),
          eeprom({options.eeprom, hex::MemoryKind::Eeprom, options.acceptMissingEnd}) {}

    // Reads the files into images sized for the target, with the loader's information printed
    // when `report` is set.
    bool Read(const Options& options, const TargetInfo& target, Images& images, Console& console,
              bool report) {
        images.SizeFor(target);
        return (options.flash.empty() || flash.Read(images.flash, console, report)) &&
               (options.eeprom.empty() || eeprom.Read(images.eeprom, console, report));
    }
    // The same from what was read, for another target.
    bool Load(const Options& options, const TargetInfo& target, Images& images,
              Console& console) const {
        images.SizeFor(target);
        return (options.flash.empty() || flash.Load(images.flash, console, true)) &&
               (options.eeprom.empty() || eeprom.Load(images.eeprom, console, true));
    }

    ImageInput flash;
    ImageInput eeprom;
};

// The files a run reads and writes, checked before anything else is done: an output that
// would replace one of the run's inputs, or another output, is a usage error; one whose
// folder does not take it is a file error.
struct NamedFile {
    std::string_view option;
    const std::string& path;
};

bool CheckFiles(const Options& o, Console& console) {
    const NamedFile inputs[] = {{"--flash", o.flash},
                                {"--eeprom", o.eeprom},
                                {"--sim-flash", o.simFlashIn},
                                {"--sim-eeprom", o.simEepromIn}};
    const NamedFile outputs[] = {{"--read-eeprom", o.readEeprom},
                                 {"--read-flash", o.readFlash},
                                 {"--sim-save-flash", o.simFlashOut},
                                 {"--sim-save-eeprom", o.simEepromOut},
                                 {"--sim-report-mode", o.simReportFile}};
    auto given = [](const NamedFile& f) { return !f.path.empty(); };
    for (const NamedFile& out : outputs) {
        if (!given(out)) {
            continue;
        }
        for (const NamedFile& in : inputs) {
            // A simulated memory saved into the file it was preloaded from is kept from run to
            // run on purpose.
            const bool keptMemory =
                (out.option == "--sim-save-flash" && in.option == "--sim-flash") ||
                (out.option == "--sim-save-eeprom" && in.option == "--sim-eeprom");
            if (given(in) && !keptMemory && SameRegularFile(in.path, out.path)) {
                throw UsageError(std::string(out.option) + " would replace the file of " +
                                 std::string(in.option) + ": " + out.path);
            }
        }
        for (const NamedFile& other : outputs) {
            if (&other == &out) {
                break;
            }
            if (given(other) && SameWrittenFile(other.path, out.path)) {
                throw UsageError(std::string(other.option) + " and " + std::string(out.option) +
                                 " name the same file: " + out.path);
            }
        }
    }
    for (const NamedFile& out : outputs) {
        if (given(out)) {
            if (const std::string why = WhyNotWritable(out.path); !why.empty()) {
                console.error(CannotWriteText(out.path, why));
                return false;
            }
        }
    }
    return true;
}

// The simulated chip's memories from and to files.
class SimMemories {
  public:
    SimMemories(const Options& options, Console& console) : options_(options), console_(console) {}

    // False after printing why a file was refused. Throws Interrupted while a file is read.
    bool Preload(sim::SimBoard& board) {
        board.setLoopback(options_.simLoopback);
        return Load(board, options_.simFlashIn, sim::at89::Memory::Code, hex::MemoryKind::Flash) &&
               Load(board, options_.simEepromIn, sim::at89::Memory::Eeprom,
                    hex::MemoryKind::Eeprom);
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
        ImageInput input({file, kind, options_.acceptMissingEnd});
        if (!input.Read(image, console_, false)) {
            return false;
        }
        const std::vector<uint8_t> bytes = ImageBytes(image);
        std::copy(bytes.begin(), bytes.end(), memory.begin());
        return true;
    }

    const Options& options_;
    Console& console_;
};

// The simulated board's state at the end of a run, on stdout or into a file.
bool ReportMode(const Options& options, sim::SimBoard& board, Console& console) {
    const bool serial = board.chip().mode() == sim::ChipMode::Serial;
    const std::string_view mode = serial ? "serial mode" : "synchronous bit-bang mode";
    if (options.simReportFile.empty()) {
        console.result("simulated USB chip", mode);
        return true;
    }
    const std::string reason =
        WriteWholeFile(options.simReportFile, "simulated USB chip: " + std::string(mode) + "\n");
    if (!reason.empty()) {
        console.error(CannotWriteText(options.simReportFile, reason));
        return false;
    }
    return true;
}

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
    if (!CheckFiles(options, console)) {
        return ExitStatus::File;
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
        try {
            sim::applyFaults(options.simFault.empty() ? environment.simFault : options.simFault,
                             *simDriver);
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
        console.step("saving the simulated chip");
        bool saved = true;
        if (options.simReportMode) {
            saved = ReportMode(options, simDriver->board(), console);
        }
        if (options.simReportTime) {
            // The clock started with the run: its time is the run's, modelled or real.
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.3f s",
                          std::chrono::duration<double>(clock->now()).count());
            console.result("simulated board time", seconds);
        }
        saved = simMemories.Save(simDriver->board()) && saved;
        return !saved && status == ExitStatus::Success ? ExitStatus::File : status;
    };

    // Files first: nothing goes to the board before every image has been read and checked.
    // Without a chosen target they are checked against the largest; once the target is
    // detected they are loaded again for it, from what was read.
    Images images;
    ImageInputs inputs(options);
    try {
        if (simDriver != nullptr && !simMemories.Preload(simDriver->board())) {
            return finish(ExitStatus::File);
        }
        if (!inputs.Read(options, assumed, images, console, options.target.has_value())) {
            return finish(ExitStatus::File);
        }
    } catch (const Interrupted& interruption) {
        return finish(ReportInterruption(interruption, console));
    }
    if (!choice.driver) {
        console.error(choice.error);
        return finish(ExitStatus::Device);
    }
    BoardSession session(
        options, *choice.driver, *clock, console, images,
        [&](const TargetInfo& target) { return inputs.Load(options, target, images, console); });
    return finish(session.Run(terminalInput));
}

}  // namespace cli
