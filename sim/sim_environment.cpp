#include "sim/sim_environment.h"

#include "sim/at89/chip_factory.h"

namespace sim {

SimEnvironment::SimEnvironment(at89::ChipKind kind, BoardSettings settings)
    : board(clock, at89::makeTarget(kind), settings), driver(board) {}

}  // namespace sim
