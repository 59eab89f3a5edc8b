#pragma once
// Builds the simulated target of a kind.

#include <memory>

#include "sim/at89/at89_chip.h"
#include "sim/at89/chip_kind.h"
#include "sim/at89/chip_settings.h"

namespace sim::at89 {

// The chip of the kind with its default settings, or with the settings given; nullptr for
// ChipKind::None.
std::unique_ptr<At89Chip> makeChip(ChipKind kind);
std::unique_ptr<At89Chip> makeChip(ChipKind kind, const ChipSettings& settings);

// As makeChip, but an empty socket (NoChip) for ChipKind::None.
std::unique_ptr<sim::Target> makeTarget(ChipKind kind);
std::unique_ptr<sim::Target> makeTarget(ChipKind kind, const ChipSettings& settings);

}  // namespace sim::at89
