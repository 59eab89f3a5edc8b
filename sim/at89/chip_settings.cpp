#include "sim/at89/chip_settings.h"

namespace sim::at89 {

ChipSettings defaultSettings(ChipKind kind) {
    ChipSettings settings;
    if (kind == ChipKind::AT89S8253) {
        settings.byteWriteTime = std::chrono::milliseconds(1);
        settings.chipEraseTime = std::chrono::milliseconds(9);
    }
    return settings;
}

}  // namespace sim::at89
