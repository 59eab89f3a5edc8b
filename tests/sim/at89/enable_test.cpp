// Programming enable: only with RST high, only once power-up and RST have settled, only with
// SCK phases the chip can follow, and a garbled enable locks the chip out until RST is cycled.

#include <gtest/gtest.h>

#include <vector>

#include "tests/sim/at89/connected_chip.h"

namespace sim::at89::testing {
namespace {

class Enable : public ::testing::TestWithParam<ChipKind> {
  protected:
    ConnectedChip target{GetParam()};
    uint16_t signatureAddress() const { return GetParam() == ChipKind::AT89S8253 ? 0x31 : 0x100; }
    uint8_t deviceSignature() const {
        switch (GetParam()) {
            case ChipKind::AT89S51:
                return 0x51;
            case ChipKind::AT89S52:
                return 0x52;
            default:
                return 0x73;
        }
    }
    bool answersSignature() { return target.send(0x28, signatureAddress()) == deviceSignature(); }
};

TEST_P(Enable, NothingAnswersWhileRstIsLow) {
    target.wire.setReset(false);
    target.wire.hold(600ms);
    EXPECT_EQ(target.wire.enable(), 0xFF);
    EXPECT_EQ(target.send(0x28, signatureAddress()), 0xFF);
    EXPECT_EQ(target.chip->serialState(), SerialState::Running);
    EXPECT_EQ(target.chip->counters().bytesShifted, 0u);
}

TEST_P(Enable, RstLowEndsProgrammingAndRstHighAloneDoesNotResumeIt) {
    target.connect();
    ASSERT_TRUE(answersSignature());
    const uint64_t shifted = target.chip->counters().bytesShifted;
    target.wire.setReset(false);
    EXPECT_FALSE(answersSignature());
    EXPECT_EQ(target.chip->counters().bytesShifted, shifted);
    EXPECT_EQ(target.chip->serialState(), SerialState::Running);

    target.wire.enterReset();
    EXPECT_FALSE(answersSignature());  // taken as a garbled programming enable
    EXPECT_EQ(target.chip->serialState(), SerialState::Refused);
}

struct StartCase {
    const char* what;
    Duration poweredFor;  // RST low after power-up, before it rises
    Duration rstHigh;     // RST high before the first sample of programming enable
    uint64_t crystalHz;
    bool accepted;
};

// The first rising SCK edge comes one or two samples (0.67 us each) after rstHigh, and the
// sample that raised RST adds one. It must find the chip 10 ms after power-up, and SCK low for
// 64 oscillator periods since RST rose (5.3 us at 12 MHz, 5.8 us at 11.0592 MHz).
constexpr StartCase kStarts[] = {
    {"as the programmer: 510 ms", 1ms, 510ms, 12'000'000, true},
    {"64 clocks after RST rises", 20ms, 5us, 12'000'000, true},
    {"SCK rises under 5 us after RST", 20ms, 3us, 12'000'000, false},
    {"64 clocks of an 11.0592 MHz crystal", 20ms, 4us, 11'059'200, false},
    {"10 ms after power-up", 1ms, 9ms + 500us, 12'000'000, true},
    {"6 ms after power-up", 1ms, 5ms, 12'000'000, false},
};

TEST_P(Enable, SckRisesOnlyAfterPowerUpAndRstHaveSettledElseRefusedUntilRstCycles) {
    for (const StartCase& c : kStarts) {
        SCOPED_TRACE(c.what);
        ChipSettings settings = defaultSettings(GetParam());
        settings.cpu.crystalHz = c.crystalHz;
        ConnectedChip chip(GetParam(), settings);
        chip.wire.setReset(false);
        chip.wire.hold(c.poweredFor);
        chip.wire.setReset(true);
        chip.wire.hold(c.rstHigh);
        chip.wire.enable();
        EXPECT_EQ(chip.chip->serialState(),
                  c.accepted ? SerialState::Enabled : SerialState::Refused);
        if (!c.accepted) {
            // Refused until RST cycles; then the programmer's sequence works.
            EXPECT_NE(chip.send(0x28, signatureAddress()), deviceSignature());
            chip.connect();
            EXPECT_EQ(chip.send(0x28, signatureAddress()), deviceSignature());
            EXPECT_EQ(chip.chip->counters().enablesRefused, 1u);
            EXPECT_EQ(chip.chip->counters().enablesAccepted, 1u);
        }
    }
}

struct PulseCase {
    const char* what;
    uint64_t crystalHz;
    GarbledBit garbled;
    bool accepted;
    bool counted;
};

// The wire's SCK phases are 2 samples, 1.33 us; the chips follow phases of 8 oscillator
// periods: 0.67 us at 12 MHz, 2 us at 4 MHz.
constexpr PulseCase kPulses[] = {
    {"12 MHz follows the board's clock", 12'000'000, GarbledBit::Inverted, true, false},
    {"4 MHz garbles every bit", 4'000'000, GarbledBit::Inverted, false, true},
    {"4 MHz, bits kept: only counted", 4'000'000, GarbledBit::Kept, true, true},
};

TEST_P(Enable, SckPhasesShorterThanEightOscillatorPeriodsGarbleTheirBits) {
    for (const PulseCase& c : kPulses) {
        SCOPED_TRACE(c.what);
        ChipSettings settings = defaultSettings(GetParam());
        settings.cpu.crystalHz = c.crystalHz;
        settings.garbled = c.garbled;
        ConnectedChip chip(GetParam(), settings);
        chip.connect();
        EXPECT_EQ(chip.chip->serialState(),
                  c.accepted ? SerialState::Enabled : SerialState::Refused);
        // Programming enable has 32 bits, each taken on its sampling edge; on the AT89S51/52
        // the first one follows the long low phase since RST rose.
        const uint64_t shortPulsed = GetParam() == ChipKind::AT89S8253 ? 32 : 31;
        EXPECT_EQ(chip.chip->counters().bitsGarbled, c.counted ? shortPulsed : 0u);
    }
}

TEST_P(Enable, GarbledEnableHoldsUntilRstCycles) {
    target.wire.enterReset();
    target.wire.instruction(0xAC, 0x52, 0xFF, 0xFF);
    EXPECT_EQ(target.chip->serialState(), SerialState::Refused);
    target.wire.enable();  // a correct enable without an RST cycle does not help
    EXPECT_FALSE(answersSignature());
    target.send(0x40, 0x0010, 0x00);
    target.wire.hold(10ms);
    EXPECT_EQ(target.chip->code()[0x0010], 0xFF);

    target.connect();
    EXPECT_TRUE(answersSignature());
}

TEST_P(Enable, OnlyAnRstCycleReframesTheBitStream) {
    target.connect();
    for (int i = 0; i < 3; ++i) {  // three extra bits: every later byte is misframed
        target.wire.write({true, false, true});
        target.wire.write({true, true, true});
        target.wire.write({true, false, true});
    }
    EXPECT_FALSE(answersSignature());
    target.wire.hold(10ms);  // a pause does not re-frame either
    EXPECT_FALSE(answersSignature());

    target.connect();
    EXPECT_TRUE(answersSignature());
}

TEST_P(Enable, SckHighWhenRstRisesIsRefused) {
    target.wire.setReset(false);
    target.wire.write({.rst = false, .sck = true, .mosi = true});
    target.wire.write({.rst = true, .sck = true, .mosi = true});
    target.wire.hold(510ms);
    target.wire.write({.rst = true, .sck = false, .mosi = true});
    target.wire.enable();
    EXPECT_EQ(target.chip->serialState(), SerialState::Refused);
}

TEST_P(Enable, RunHookSeesTheTimeWithRstLowAndEachRestart) {
    struct Run {
        Duration from, to;
        bool afterReset;
    };
    std::vector<Run> runs;
    target.chip->setRunHook([&runs](At89Chip&, Duration from, Duration to, bool afterReset) {
        runs.push_back({from, to, afterReset});
    });
    target.wire.setReset(false);
    target.wire.hold(3ms);
    target.wire.hold(2ms);
    target.connect();  // RST stays low 1 ms more, then rises
    const Duration secondRun = target.wire.now();
    target.wire.setReset(false);
    target.wire.hold(1ms);

    ASSERT_EQ(runs.size(), 4u);
    EXPECT_TRUE(runs[0].afterReset);
    EXPECT_FALSE(runs[1].afterReset);
    EXPECT_FALSE(runs[2].afterReset);
    EXPECT_LT(runs[2].to, secondRun - 500ms);  // nothing runs while RST is high
    EXPECT_TRUE(runs[3].afterReset);
    EXPECT_EQ(runs[3].from, secondRun);
    for (std::size_t i = 1; i < runs.size(); ++i) {
        EXPECT_LT(runs[i].from, runs[i].to);
        EXPECT_LE(runs[i - 1].to, runs[i].from);
    }
}

INSTANTIATE_TEST_SUITE_P(AllChips, Enable,
                         ::testing::Values(ChipKind::AT89S51, ChipKind::AT89S52,
                                           ChipKind::AT89S8253));

TEST(NoChip, AnswersFFToEverything) {
    auto socket = makeTarget(ChipKind::None);
    IspWire wire(*socket, Clocking::Mode0);
    wire.enterReset();
    EXPECT_EQ(wire.enable(), 0xFF);
    EXPECT_EQ(wire.instruction(0x28, 0x01, 0x00, 0xFF), 0xFF);
    EXPECT_EQ(makeChip(ChipKind::None), nullptr);
}

TEST(ChipKindName, RoundTripsAndAcceptsShortNames) {
    for (ChipKind kind :
         {ChipKind::AT89S51, ChipKind::AT89S52, ChipKind::AT89S8253, ChipKind::None}) {
        EXPECT_EQ(chipKindFromName(chipKindName(kind)), kind);
    }
    EXPECT_EQ(chipKindFromName("at89s8253"), ChipKind::AT89S8253);
    EXPECT_EQ(chipKindFromName("S52"), ChipKind::AT89S52);
    EXPECT_EQ(chipKindFromName("AT89C51"), std::nullopt);
}

}  // namespace
}  // namespace sim::at89::testing
