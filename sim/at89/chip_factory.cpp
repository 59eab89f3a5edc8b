#include "sim/at89/chip_factory.h"

#include "sim/at89/at89s5x.h"
#include "sim/at89/at89s8253.h"
#include "sim/at89/no_chip.h"

namespace sim::at89 {

std::unique_ptr<At89Chip> makeChip(ChipKind kind) {
    return makeChip(kind, defaultSettings(kind));
}

std::unique_ptr<At89Chip> makeChip(ChipKind kind, const ChipSettings& settings) {
    switch (kind) {
        case ChipKind::AT89S51:
            return std::make_unique<At89S51>(settings);
        case ChipKind::AT89S52:
            return std::make_unique<At89S52>(settings);
        case ChipKind::AT89S8253:
            return std::make_unique<At89S8253>(settings);
        case ChipKind::None:
            break;
    }
    return nullptr;
}

std::unique_ptr<sim::Target> makeTarget(ChipKind kind) {
    return makeTarget(kind, defaultSettings(kind));
}

std::unique_ptr<sim::Target> makeTarget(ChipKind kind, const ChipSettings& settings) {
    if (auto chip = makeChip(kind, settings)) {
        return chip;
    }
    return std::make_unique<NoChip>();
}

}  // namespace sim::at89
