// Timers 0 and 1 in modes 0-3 with gating and counting, timer 2 in its three modes.

#include <gtest/gtest.h>
#include <ostream>

#include "tests/sim/mcs51/nop_rig.h"

namespace sim::mcs51 {
namespace {

using namespace sfr;
using test::NopRig;

std::uint16_t timer0(const NopRig& r) {
    return static_cast<std::uint16_t>(r.sfr(TH0) << 8 | r.sfr(TL0));
}
std::uint16_t timer2(const NopRig& r) {
    return static_cast<std::uint16_t>(r.sfr(TH2) << 8 | r.sfr(TL2));
}

struct TimerModeCase {
    const char* name;
    std::uint8_t tmod, th, tl;
    int cyclesToOverflow;
    std::uint8_t thAfter, tlAfter;  // right after the overflow
};

void PrintTo(const TimerModeCase& c, std::ostream* os) {
    *os << c.name;
}

const TimerModeCase kTimerModes[] = {
    {"mode0 counts 5-bit TL under TH", 0x00, 0xFF, 0x1D, 3, 0x00, 0x00},
    {"mode0 keeps TL's upper bits", 0x00, 0xFF, 0xFE, 2, 0x00, 0xE0},
    {"mode1 16 bits", 0x01, 0xFF, 0xFC, 4, 0x00, 0x00},
    {"mode2 reloads TL from TH", 0x02, 0xF0, 0xFD, 3, 0xF0, 0xF0},
};

class TimerModeTest : public ::testing::TestWithParam<TimerModeCase> {};

TEST_P(TimerModeTest, OverflowsAtTheRightCycle) {
    const TimerModeCase& c = GetParam();
    for (int timer = 0; timer < 2; ++timer) {
        NopRig r;
        const std::uint8_t th = timer == 0 ? TH0 : TH1;
        const std::uint8_t tl = timer == 0 ? TL0 : TL1;
        const std::uint8_t tf = timer == 0 ? kTF0 : kTF1;
        r.set(TMOD, static_cast<std::uint8_t>(c.tmod << (4 * timer)));
        r.set(th, c.th);
        r.set(tl, c.tl);
        r.set(TCON, timer == 0 ? kTR0 : kTR1);
        r.cycles(c.cyclesToOverflow - 1);
        EXPECT_EQ(r.sfr(TCON) & tf, 0) << c.name << " timer " << timer;
        r.cycles(1);
        EXPECT_NE(r.sfr(TCON) & tf, 0) << c.name << " timer " << timer;
        EXPECT_EQ(r.sfr(th), c.thAfter) << c.name;
        EXPECT_EQ(r.sfr(tl), c.tlAfter) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Mcs51, TimerModeTest, ::testing::ValuesIn(kTimerModes));

TEST(TimerTest, Mode2PeriodIs256MinusReload) {
    NopRig r;
    r.set(TMOD, 0x02);
    r.set(TH0, 0x98);
    r.set(TL0, 0xFF);
    r.set(TCON, kTR0);
    r.cycles(1);
    ASSERT_NE(r.sfr(TCON) & kTF0, 0);
    r.set(TCON, kTR0);
    r.cycles(103);
    EXPECT_EQ(r.sfr(TCON) & kTF0, 0);
    r.cycles(1);
    EXPECT_NE(r.sfr(TCON) & kTF0, 0);
}

TEST(TimerTest, StoppedTimerHolds) {
    NopRig r;
    r.set(TMOD, 0x11);
    r.set(TL0, 0x10);
    r.cycles(50);
    EXPECT_EQ(timer0(r), 0x0010);
}

TEST(TimerTest, GateLetsInt0PinControlTimer0) {
    NopRig r;
    r.set(TMOD, kGATE | 0x01);
    r.set(TCON, kTR0);
    r.core.setPortInput(3, static_cast<std::uint8_t>(~kINT0));
    r.cycles(10);
    EXPECT_EQ(timer0(r), 0);
    r.core.setPortInput(3, 0xFF);
    r.cycles(10);
    EXPECT_EQ(timer0(r), 10);
}

TEST(TimerTest, GateLetsInt1PinControlTimer1) {
    NopRig r;
    r.set(TMOD, (kGATE | 0x01) << 4);
    r.set(TCON, kTR1);
    r.core.setPortInput(3, static_cast<std::uint8_t>(~kINT1));
    r.cycles(10);
    EXPECT_EQ(r.sfr(TL1), 0);
    r.core.setPortInput(3, 0xFF);
    r.cycles(7);
    EXPECT_EQ(r.sfr(TL1), 7);
}

TEST(TimerTest, CounterModeCountsFallingEdgesOnT0AndT1) {
    NopRig r;
    r.set(TMOD, (kCT | 0x01) << 4 | kCT | 0x01);
    r.set(TCON, kTR0 | kTR1);
    for (int i = 0; i < 5; ++i) {
        r.core.setPortInput(3, static_cast<std::uint8_t>(~(kT0 | kT1)));
        r.cycles(3);  // a level held low counts once
        r.core.setPortInput(3, 0xFF);
        r.cycles(2);
    }
    EXPECT_EQ(timer0(r), 5);
    EXPECT_EQ(r.sfr(TL1), 5);
}

TEST(TimerTest, Mode3SplitsTimer0AndTimer1KeepsRunningWithoutTf1) {
    NopRig r;
    r.set(TMOD, 0x20 | 0x03);  // timer 1 mode 2, timer 0 mode 3
    r.set(TL0, 0xFE);
    r.set(TH0, 0xFD);
    r.set(TH1, 0xFF);
    r.set(TL1, 0xFF);
    r.set(TCON, kTR0 | kTR1);
    r.cycles(2);
    EXPECT_EQ(r.sfr(TL0), 0x00);
    EXPECT_NE(r.sfr(TCON) & kTF0, 0);  // from TL0
    EXPECT_EQ(r.sfr(TH0), 0xFF);
    EXPECT_EQ(r.sfr(TCON) & kTF1, 0);  // timer 1 overflowed twice but TF1 belongs to TH0
    r.cycles(1);
    EXPECT_NE(r.sfr(TCON) & kTF1, 0);  // TH0 overflow
    // TH0 stops with TR1; timer 1 still runs (it keeps reloading FFh).
    r.set(TCON, kTR0);
    r.set(TL1, 0x10);
    r.set(TH1, 0x10);
    r.cycles(5);
    EXPECT_EQ(r.sfr(TH0), 0x00);
    EXPECT_EQ(r.sfr(TL1), 0x15);
}

TEST(TimerTest, Timer1InMode3Holds) {
    NopRig r;
    r.set(TMOD, 0x30);
    r.set(TL1, 0x42);
    r.set(TCON, kTR1);
    r.cycles(20);
    EXPECT_EQ(r.sfr(TL1), 0x42);
}

TEST(Timer2Test, AutoReloadFromRcap2) {
    NopRig r;
    r.set(RCAP2H, 0xFF);
    r.set(RCAP2L, 0xF0);
    r.set(TH2, 0xFF);
    r.set(TL2, 0xFE);
    r.set(T2CON, kTR2);
    r.cycles(1);
    EXPECT_EQ(r.sfr(T2CON) & kTF2, 0);
    r.cycles(1);
    EXPECT_NE(r.sfr(T2CON) & kTF2, 0);
    EXPECT_EQ(timer2(r), 0xFFF0);
    r.cycles(3);
    EXPECT_EQ(timer2(r), 0xFFF3);
}

TEST(Timer2Test, T2exEdgeReloadsWhenEnabled) {
    NopRig r;
    r.set(RCAP2H, 0x12);
    r.set(RCAP2L, 0x34);
    r.set(T2CON, kTR2 | kEXEN2);
    r.cycles(5);
    r.core.setPortInput(1, static_cast<std::uint8_t>(~kT2EX));
    r.cycles(1);
    EXPECT_NE(r.sfr(T2CON) & kEXF2, 0);
    EXPECT_EQ(timer2(r), 0x1235);  // reloaded, then counted in the same cycle
}

TEST(Timer2Test, CaptureOnT2exEdge) {
    NopRig r;
    r.set(T2CON, kTR2 | kEXEN2 | kCPRL2);
    r.cycles(40);
    r.core.setPortInput(1, static_cast<std::uint8_t>(~kT2EX));
    r.cycles(1);
    EXPECT_NE(r.sfr(T2CON) & kEXF2, 0);
    EXPECT_EQ(r.sfr(RCAP2H) << 8 | r.sfr(RCAP2L), 40);
    EXPECT_EQ(timer2(r), 41);
    // Overflow in capture mode wraps to 0 and sets TF2.
    r.set(TH2, 0xFF);
    r.set(TL2, 0xFF);
    r.cycles(1);
    EXPECT_NE(r.sfr(T2CON) & kTF2, 0);
    EXPECT_EQ(timer2(r), 0);
}

TEST(Timer2Test, CountsDownWithDcenAndT2exLow) {
    NopRig r;
    r.set(T2MOD, kDCEN);
    r.set(RCAP2H, 0x10);
    r.set(RCAP2L, 0x00);
    r.set(TH2, 0x10);
    r.set(TL2, 0x02);
    r.core.setPortInput(1, static_cast<std::uint8_t>(~kT2EX));
    r.set(T2CON, kTR2);
    r.cycles(2);
    EXPECT_EQ(timer2(r), 0x1000);
    EXPECT_EQ(r.sfr(T2CON) & kTF2, 0);
    r.cycles(1);
    EXPECT_EQ(timer2(r), 0xFFFF);
    EXPECT_NE(r.sfr(T2CON) & kTF2, 0);
    EXPECT_NE(r.sfr(T2CON) & kEXF2, 0);  // toggles as a 17th bit
}

TEST(Timer2Test, CounterModeCountsT2Pin) {
    NopRig r;
    r.set(T2CON, kTR2 | kCT2);
    for (int i = 0; i < 3; ++i) {
        r.core.setPortInput(1, static_cast<std::uint8_t>(~kT2));
        r.cycles(2);
        r.core.setPortInput(1, 0xFF);
        r.cycles(2);
    }
    EXPECT_EQ(timer2(r), 3);
}

TEST(Timer2Test, BaudRateModeCountsOscillatorHalvesWithoutTf2) {
    NopRig r;
    r.set(RCAP2H, 0xFF);
    r.set(RCAP2L, 0x00);
    r.set(T2CON, kTR2 | kTCLK);
    r.cycles(10);
    EXPECT_EQ(timer2(r), 60);
    r.set(TH2, 0xFF);
    r.set(TL2, 0xFA);
    r.cycles(1);
    EXPECT_EQ(timer2(r), 0xFF00);
    EXPECT_EQ(r.sfr(T2CON) & kTF2, 0);
}

TEST(Timer2Test, AbsentOn8051) {
    NopRig r(Variant::i8051);
    r.set(T2CON, kTR2);
    r.cycles(10);
    EXPECT_EQ(timer2(r), 0);
}

}  // namespace
}  // namespace sim::mcs51
