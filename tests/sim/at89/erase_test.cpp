// Chip erase: its duration, reads of 00 while it runs, and what it clears.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/sim/at89/connected_chip.h"

namespace sim::at89::testing {
namespace {

struct EraseCase {
    ChipKind kind;
    Duration defaultTime;
    uint16_t signatureAddress;
};

class ChipErase : public ::testing::TestWithParam<EraseCase> {
  protected:
    void SetUp() override {
        target.connect();
        std::ranges::fill(target.chip->code(), 0x00);
    }
    const EraseCase& c = GetParam();
    ConnectedChip target{c.kind};
};

TEST_P(ChipErase, ReadsGive00UntilTheEraseTimeHasPassed) {
    target.chip->setLockBits(0x01);
    EXPECT_EQ(target.chip->settings().chipEraseTime, c.defaultTime);
    target.control(0x80);
    const Duration started = target.wire.now();
    EXPECT_TRUE(target.chip->eraseInProgress());
    EXPECT_EQ(target.send(0x28, c.signatureAddress), 0x00);
    target.wire.hold(c.defaultTime - 1ms);
    EXPECT_EQ(target.send(0x20, 0x0000), 0x00);
    EXPECT_EQ(target.send(0x20, 0x0001), 0x00);
    target.wire.hold(started + c.defaultTime - target.wire.now());
    EXPECT_EQ(target.send(0x20, 0x0000), 0xFF);
    EXPECT_NE(target.send(0x28, c.signatureAddress), 0x00);
    EXPECT_TRUE(std::ranges::all_of(target.chip->code(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(target.chip->lockBits(), 0);
    EXPECT_EQ(target.chip->counters().erasesDone, 1u);
}

TEST_P(ChipErase, AnyByte2From80To9FErasesAndWritesDuringTheEraseAreLost) {
    target.control(0x9F);
    target.send(0x40, 0x0010, 0x12);
    target.wire.hold(c.defaultTime);
    EXPECT_EQ(target.chip->code()[0x0010], 0xFF);
    EXPECT_EQ(target.chip->counters().writesIgnored, 1u);
}

TEST_P(ChipErase, TimeIsASetting) {
    target.chip->settings().chipEraseTime = 2s;
    target.control(0x80);
    target.wire.hold(c.defaultTime + 1ms);
    EXPECT_TRUE(target.chip->eraseInProgress());
    target.wire.hold(2s);
    EXPECT_FALSE(target.chip->eraseInProgress());
}

INSTANTIATE_TEST_SUITE_P(AllChips, ChipErase,
                         ::testing::Values(EraseCase{ChipKind::AT89S51, 500ms, 0x0100},
                                           EraseCase{ChipKind::AT89S52, 500ms, 0x0100},
                                           EraseCase{ChipKind::AT89S8253, 8ms, 0x0031}));

struct S8253EraseCase {
    uint8_t fuses;
    bool userSignatureErased;
};

class S8253Erase : public ::testing::TestWithParam<S8253EraseCase> {};

TEST_P(S8253Erase, ClearsEepromAndTheUserSignatureOnlyWhileF3AllowsItsWrite) {
    ConnectedChip target(ChipKind::AT89S8253);
    target.connect();
    target.chip->setFuses(GetParam().fuses);
    std::ranges::fill(target.chip->eeprom(), 0x00);
    std::ranges::fill(target.chip->userSignature(), 0x00);
    target.control(0x80);
    target.wire.hold(9ms);
    EXPECT_TRUE(std::ranges::all_of(target.chip->eeprom(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(target.chip->userSignature()[0x3F], GetParam().userSignatureErased ? 0xFF : 0x00);
    EXPECT_EQ(target.chip->fuses(), GetParam().fuses);
}

INSTANTIATE_TEST_SUITE_P(UserSignatureFuse, S8253Erase,
                         ::testing::Values(S8253EraseCase{0x0A, true},
                                           S8253EraseCase{0x0E, false}));

}  // namespace
}  // namespace sim::at89::testing
