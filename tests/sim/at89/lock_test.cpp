// Lock bits: how each family writes and reads them, and what each lock mode stops.

#include <gtest/gtest.h>

#include <vector>

#include "tests/sim/at89/connected_chip.h"

namespace sim::at89::testing {
namespace {

struct LockWriteCase {
    ChipKind kind;
    std::vector<uint8_t> writes;  // byte 2 of each lock-bit write, in order
    int mode;
    uint8_t readBack;  // instruction 24h, byte 4
};

class LockWrite : public ::testing::TestWithParam<LockWriteCase> {};

TEST_P(LockWrite, ReachesTheModeAndReadsItBack) {
    const LockWriteCase& c = GetParam();
    ConnectedChip target(c.kind);
    target.connect();
    for (uint8_t byte2 : c.writes) {
        target.control(byte2);
    }
    EXPECT_EQ(target.chip->lockMode(), c.mode);
    EXPECT_EQ(target.wire.instruction(0x24, 0xFF, 0xFF, 0xFF), c.readBack);
}

using V = std::vector<uint8_t>;
INSTANTIATE_TEST_SUITE_P(
    BothEncodings, LockWrite,
    ::testing::Values(
        // AT89S51/52: E0 + level, one mode up per write; programmed bits read as 1 in 4..2.
        LockWriteCase{ChipKind::AT89S51, V{}, 1, 0x00},
        LockWriteCase{ChipKind::AT89S51, V{0xE0}, 1, 0x00},
        LockWriteCase{ChipKind::AT89S51, V{0xE1}, 2, 0x04},
        LockWriteCase{ChipKind::AT89S52, V{0xE3}, 2, 0x04},
        LockWriteCase{ChipKind::AT89S52, V{0xE3, 0xE3}, 3, 0x0C},
        LockWriteCase{ChipKind::AT89S52, V{0xE2, 0xE2, 0xE2}, 3, 0x0C},
        LockWriteCase{ChipKind::AT89S51, V{0xE3, 0xE3, 0xE3}, 4, 0x1C},
        LockWriteCase{ChipKind::AT89S51, V{0xE2, 0xE2, 0xE1}, 3, 0x0C},
        // AT89S8253: 1110 0 LB3 LB2 LB1 with 0 = program; reads xxxx x LB3 LB2 LB1.
        LockWriteCase{ChipKind::AT89S8253, V{}, 1, 0xFF},
        LockWriteCase{ChipKind::AT89S8253, V{0xE7}, 1, 0xFF},
        LockWriteCase{ChipKind::AT89S8253, V{0xE6}, 2, 0xFE},
        LockWriteCase{ChipKind::AT89S8253, V{0xE4}, 3, 0xFC},
        LockWriteCase{ChipKind::AT89S8253, V{0xE5}, 3, 0xFD},
        LockWriteCase{ChipKind::AT89S8253, V{0xE6, 0xE5}, 3, 0xFC},
        LockWriteCase{ChipKind::AT89S8253, V{0xE0}, 4, 0xF8},
        LockWriteCase{ChipKind::AT89S8253, V{0xE0, 0xE7}, 4, 0xF8}));

struct LockEffectCase {
    ChipKind kind;
    uint8_t lockBits;  // programmed: bit 0 LB1, bit 1 LB2, bit 2 LB3
    bool writes;
    bool reads;
    bool signature;
};

class LockEffect : public ::testing::TestWithParam<LockEffectCase> {};

TEST_P(LockEffect, StopsProgrammingThenVerification) {
    const LockEffectCase& c = GetParam();
    const bool s8253 = c.kind == ChipKind::AT89S8253;
    ConnectedChip target(c.kind);
    target.chip->settings().lockedReadValue = 0x5A;
    target.connect();
    target.chip->code()[0x0100] = 0x3C;
    target.chip->setLockBits(c.lockBits);

    target.send(0x40, 0x0200, 0x00);
    target.wire.hold(10ms);
    EXPECT_EQ(target.chip->code()[0x0200], c.writes ? 0x00 : 0xFF);
    EXPECT_EQ(target.send(0x20, 0x0100), c.reads ? 0x3C : 0x5A);
    const uint16_t signatureAddress = s8253 ? 0x0031 : 0x0100;
    const uint8_t signature = s8253 ? 0x73 : 0x51;
    EXPECT_EQ(target.send(0x28, signatureAddress), c.signature ? signature : 0x5A);
    if (s8253) {
        target.chip->eeprom()[0x0010] = 0x24;
        target.send(0xC0, 0x0020, 0x00);
        target.wire.hold(10ms);
        EXPECT_EQ(target.chip->eeprom()[0x0020], c.writes ? 0x00 : 0xFF);
        EXPECT_EQ(target.send(0xA0, 0x0010), c.reads ? 0x24 : 0x5A);
    }
    // A chip erase still works and unlocks.
    target.control(0x80);
    target.wire.hold(500ms);
    EXPECT_EQ(target.chip->lockMode(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LockEffect,
    ::testing::Values(LockEffectCase{ChipKind::AT89S51, 0x00, true, true, true},
                      LockEffectCase{ChipKind::AT89S51, 0x01, false, true, true},
                      LockEffectCase{ChipKind::AT89S51, 0x03, false, false, false},
                      LockEffectCase{ChipKind::AT89S51, 0x07, false, false, false},
                      LockEffectCase{ChipKind::AT89S8253, 0x00, true, true, true},
                      LockEffectCase{ChipKind::AT89S8253, 0x01, false, true, true},
                      LockEffectCase{ChipKind::AT89S8253, 0x03, false, false, true},
                      LockEffectCase{ChipKind::AT89S8253, 0x07, false, false, true}));

}  // namespace
}  // namespace sim::at89::testing
