#pragma once
// A simulated chip with a wire in its own family's clocking, in programming mode after
// connect().

#include <memory>

#include "sim/at89/chip_factory.h"
#include "tests/sim/at89/isp_wire.h"

namespace sim::at89::testing {

inline Clocking ownClocking(ChipKind kind) {
    return kind == ChipKind::AT89S8253 ? Clocking::Mode1 : Clocking::Mode0;
}

struct ConnectedChip {
    explicit ConnectedChip(ChipKind kind) : ConnectedChip(kind, defaultSettings(kind)) {}
    ConnectedChip(ChipKind kind, const ChipSettings& settings)
        : ConnectedChip(makeChip(kind, settings), ownClocking(kind)) {}
    ConnectedChip(std::unique_ptr<At89Chip> c, Clocking clocking)
        : chip(std::move(c)), wire(*chip, clocking) {}

    // Reset into programming mode as the programmer does, and programming enable.
    uint8_t connect() {
        wire.enterReset();
        return wire.enable();
    }
    // Instruction with a 16-bit address in bytes 2 and 3; the answer during byte 4.
    uint8_t send(uint8_t opcode, uint16_t address, uint8_t data = 0xFF) {
        return wire.instruction(opcode, static_cast<uint8_t>(address >> 8),
                                static_cast<uint8_t>(address), data);
    }
    void control(uint8_t byte2) { wire.instruction(0xAC, byte2, 0xFF, 0xFF); }

    std::unique_ptr<At89Chip> chip;
    IspWire wire;
};

}  // namespace sim::at89::testing
