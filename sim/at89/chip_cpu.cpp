#include "sim/at89/chip_cpu.h"

#include <algorithm>

namespace sim::at89 {

namespace {

mcs51::CoreConfig configFor(ChipKind kind, const CpuSettings& settings) {
    // The AT89S51 is an 8051; the AT89S52 and AT89S8253 are 8052s (256 bytes RAM, timer 2).
    return mcs51::CoreConfig{
        .variant = kind == ChipKind::AT89S51 ? mcs51::Variant::i8051 : mcs51::Variant::i8052,
        .crystalHz = settings.crystalHz,
    };
}

}  // namespace

ChipCpu::ChipCpu(std::span<const uint8_t> code, ChipKind kind, const CpuSettings& settings)
    : settings_(settings), core_(code, configFor(kind, settings)) {
    core_.onTransmit([this](const mcs51::SerialFrame& frame) {
        if (host_ != nullptr) {
            host_->sendFrameToHost(frame);
        }
    });
}

void ChipCpu::run(Duration from, Duration to, bool afterReset, bool resetAtEnd) {
    if (afterReset) {
        core_.holdUntil(from);
        core_.reset();
    }
    const Duration earliest = settings_.runs ? to - settings_.maxCatchUp : to;
    if (core_.now() < earliest) {
        skipped_ += std::max(Duration{}, earliest - std::max(core_.now(), from));
        core_.holdUntil(earliest);
    }
    if (resetAtEnd) {
        core_.runWithin(to);
    } else {
        core_.runUntil(to);
    }
}

void ChipCpu::receiveFromHost(const UartByte& byte) {
    if (byte.baud == 0) {
        return;
    }
    // The byte's time is the end of its stop bit; the host sends 8N1 to the target.
    mcs51::SerialFrame frame{
        .data = byte.value, .dataBits = 8, .bitRate = static_cast<double>(byte.baud)};
    frame.start = byte.time - frame.bitTime() * frame.totalBits();
    core_.receive(frame);
}

}  // namespace sim::at89
