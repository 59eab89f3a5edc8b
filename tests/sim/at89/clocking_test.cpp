// The pin level: which edge samples MOSI, which edge moves MISO, and what each family makes of
// the other family's encoding.

#include <gtest/gtest.h>

#include "tests/sim/at89/connected_chip.h"

namespace sim::at89::testing {
namespace {

struct SignatureCase {
    ChipKind kind;
    Clocking clocking;
    uint16_t address;
    uint8_t expected;
};

class SignatureRead : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(SignatureRead, ReadsTheSignatureByte) {
    const SignatureCase& c = GetParam();
    ConnectedChip target(makeChip(c.kind), c.clocking);
    target.connect();
    ASSERT_EQ(target.chip->serialState(), SerialState::Enabled);
    EXPECT_EQ(target.send(0x28, c.address), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    OwnAndCompatibleEncodings, SignatureRead,
    ::testing::Values(SignatureCase{ChipKind::AT89S51, Clocking::Mode0, 0x0000, 0x1E},
                      SignatureCase{ChipKind::AT89S51, Clocking::Mode0, 0x0100, 0x51},
                      SignatureCase{ChipKind::AT89S51, Clocking::Mode0, 0x0200, 0x06},
                      SignatureCase{ChipKind::AT89S52, Clocking::Mode0, 0x0000, 0x1E},
                      SignatureCase{ChipKind::AT89S52, Clocking::Mode0, 0x0100, 0x52},
                      SignatureCase{ChipKind::AT89S52, Clocking::Mode0, 0x0200, 0x06},
                      SignatureCase{ChipKind::AT89S8253, Clocking::Mode1, 0x0030, 0x1E},
                      SignatureCase{ChipKind::AT89S8253, Clocking::Mode1, 0x0031, 0x73},
                      // Mode-0 data is stable across both edges, so the AT89S8253 reads it
                      // too; its answer at the AT89S51/52 address is no AT89S51/52 signature.
                      SignatureCase{ChipKind::AT89S8253, Clocking::Mode0, 0x0031, 0x73},
                      SignatureCase{ChipKind::AT89S8253, Clocking::Mode0, 0x0100, 0xFF}));

TEST(ProgrammingEnableAnswer, S5xAnswers69InByte4AndS8253Echoes53InByte3) {
    ConnectedChip s52(ChipKind::AT89S52);
    s52.wire.enterReset();
    s52.wire.byte(0xAC);
    s52.wire.byte(0x53);
    s52.wire.byte(0xFF);
    EXPECT_EQ(s52.wire.byte(0xFF), 0x69);

    ConnectedChip s8253(ChipKind::AT89S8253);
    s8253.wire.enterReset();
    EXPECT_EQ(s8253.wire.byte(0xAC), 0xFF);
    EXPECT_EQ(s8253.wire.byte(0x53), 0xAC);
    EXPECT_EQ(s8253.wire.byte(0xFF), 0x53);
    EXPECT_EQ(s8253.chip->serialState(), SerialState::AwaitingEnable);
    s8253.wire.byte(0xFF);
    EXPECT_EQ(s8253.chip->serialState(), SerialState::Enabled);
}

TEST(Echo, S8253EchoesThePreviousByteExceptReadData) {
    ConnectedChip target(ChipKind::AT89S8253);
    target.connect();
    target.chip->code()[0x0123] = 0x3C;
    EXPECT_EQ(target.wire.byte(0x20), 0xFF);  // byte 4 of the enable
    EXPECT_EQ(target.wire.byte(0x01), 0x20);
    EXPECT_EQ(target.wire.byte(0x23), 0x01);
    EXPECT_EQ(target.wire.byte(0xFF), 0x3C);
    EXPECT_EQ(target.wire.byte(0x40), 0xFF);
}

// The AT89S8253 encoding raises SCK while MOSI still holds the previous bit, so a mode-0 chip
// shifts in every byte one bit late and never enables.
class LateBits : public ::testing::TestWithParam<ChipKind> {};

TEST_P(LateBits, AT89S8253EncodingIsShiftedInOneBitLateAndNotAnswered) {
    ConnectedChip target(makeChip(GetParam()), Clocking::Mode1);
    target.connect();
    EXPECT_EQ(target.chip->recentBytes(), (std::array<uint8_t, 4>{0xD6, 0x29, 0xFF, 0xFF}));
    EXPECT_EQ(target.chip->serialState(), SerialState::Refused);

    const uint8_t answer = target.send(0x28, 0x0100);
    EXPECT_EQ(target.chip->recentBytes()[0], 0x94);  // 28h after a 1 bit
    EXPECT_EQ(answer, 0xFF);
    EXPECT_EQ(target.send(0x28, 0x0000), 0xFF);
    EXPECT_EQ(target.chip->counters().enablesAccepted, 0u);
}

INSTANTIATE_TEST_SUITE_P(ModeZeroChips, LateBits,
                         ::testing::Values(ChipKind::AT89S51, ChipKind::AT89S52));

// Which samples of a bit carry the answer bit shows on which edge MISO moves.
TEST(AnswerSample, S5xMisoIsValidBeforeTheRisingEdge) {
    ConnectedChip target(ChipKind::AT89S51);
    target.connect();
    target.wire.byte(0x28);
    target.wire.byte(0x01);
    target.wire.byte(0x00);
    const ByteSamples read = target.wire.sendByte(0xFF);
    for (int sample = 0; sample < 4; ++sample) {
        EXPECT_EQ(IspWire::decode(read, sample), 0x51) << "sample " << sample;
    }
}

TEST(AnswerSample, S8253MisoMovesAfterTheRisingEdge) {
    ConnectedChip target(ChipKind::AT89S8253);
    target.connect();
    target.wire.byte(0x28);
    target.wire.byte(0x00);
    target.wire.byte(0x31);  // byte 3 echoes 00, so the bit before the answer is 0
    const ByteSamples read = target.wire.sendByte(0xFF);
    EXPECT_EQ(IspWire::decode(read, 3), 0x73);
    EXPECT_EQ(IspWire::decode(read, 0), 0x73 >> 1);  // still the previous bit
}

}  // namespace
}  // namespace sim::at89::testing
