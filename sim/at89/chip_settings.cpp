#include "sim/at89/chip_settings.h"

#include "sim/at89/chip_timing.h"

namespace sim::at89 {

ChipSettings defaultSettings(ChipKind kind) {
    ChipSettings settings;
    applyDatasheetTiming(settings, kind, TimingCorner::Typical);
    return settings;
}

}  // namespace sim::at89
