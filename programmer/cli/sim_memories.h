#pragma once
// The simulated boards' side of a run: their chips' memories preloaded from files and saved
// into files, and the mode their USB chip was left in, whatever the run's outcome.

#include <string>

#include "programmer/cli/cli_options.h"
#include "programmer/cli/console.h"
#include "programmer/hex/intel_hex_reader.h"
#include "sim/sim_board.h"

namespace cli {

class SimMemories {
  public:
    // Both must outlive this object.
    SimMemories(const Options& options, Console& console) : options_(options), console_(console) {}

    // Refuses what the simulated socket cannot hold (UsageError).
    void Check(sim::SimBoard& board) const;
    // False after printing why a file was refused. Throws Interrupted while a file is read.
    bool Preload(sim::SimBoard& board);
    // Whatever the run's outcome; false when a file could not be written. With several boards
    // each one's files carry its tag before the extension.
    bool Save(sim::SimBoard& board, const std::string& fileTag = {});

  private:
    bool Load(sim::SimBoard& board, const std::string& file, sim::at89::Memory which,
              hex::MemoryKind kind);
    bool ReportMode(sim::SimBoard& board, const std::string& fileTag);

    const Options& options_;
    Console& console_;
};

}  // namespace cli
