#include "sim/at89/chip_timing.h"

namespace sim::at89 {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

Duration Scaled(Duration d, double scale) {
    return Duration(static_cast<Duration::rep>(static_cast<double>(d.count()) * scale));
}

}  // namespace

ChipTiming datasheetTiming(ChipKind kind, TimingCorner corner, uint64_t crystalHz) {
    const bool longest = corner == TimingCorner::Longest;
    if (kind == ChipKind::AT89S8253) {
        return {.byteWrite = longest ? microseconds(4500) : milliseconds(4),
                .pageWrite = longest ? microseconds(4500) : milliseconds(4),
                .pageWriteKind = PageWrite::OneCycle,
                .chipErase = longest ? milliseconds(9) : milliseconds(8)};
    }
    // AT89S51/52: tWC at most 64 oscillator periods + 400 us, a page its 256 bytes in turn, the
    // erase at most 500 ms.
    const uint64_t hz = crystalHz == 0 ? 1 : crystalHz;
    const Duration periods(static_cast<Duration::rep>(64ull * 1'000'000'000ull / hz));
    return {.byteWrite = microseconds(400) + periods,
            .pageWrite = {},
            .pageWriteKind = PageWrite::ByteByByte,
            .chipErase = milliseconds(500)};
}

void applyDatasheetTiming(ChipSettings& settings, ChipKind kind, TimingCorner corner,
                          double scale) {
    const ChipTiming timing = datasheetTiming(kind, corner, settings.cpu.crystalHz);
    settings.byteWriteTime = Scaled(timing.byteWrite, scale);
    settings.pageWriteTime = Scaled(timing.pageWrite, scale);
    settings.pageWrite = timing.pageWriteKind;
    settings.chipEraseTime = Scaled(timing.chipErase, scale);
}

}  // namespace sim::at89
