// Interrupt entry, the two priority levels and the polling order, RETI, the one-instruction
// rules, external interrupt modes, idle and power-down. Requests are polled at the end of each
// instruction, so a flag set between two steps is acted on after the next instruction.

#include <gtest/gtest.h>

#include "tests/sim/mcs51/program_rig.h"

namespace sim::mcs51 {
namespace {

using namespace sfr;
using test::ProgramRig;

constexpr std::uint8_t kReti = 0x32;

class InterruptTest : public ::testing::Test {
  protected:
    InterruptTest() {
        for (std::uint16_t vector : {0x03, 0x0B, 0x13, 0x1B, 0x23, 0x2B}) {
            r.place(vector, {kReti});
        }
        r.core.setPc(0x0100);
    }
    ProgramRig r;
};

TEST_F(InterruptTest, Timer0OverflowCallsItsVectorAndRetiReturns) {
    r.set(IE, kEA | kET0);
    r.set(TCON, kTF0);
    EXPECT_EQ(r.core.step(), 1);  // the NOP at 0100h, at whose end the request is polled
    EXPECT_EQ(r.core.step(), 2);  // the hardware LCALL
    EXPECT_EQ(r.core.pc(), 0x000B);
    EXPECT_EQ(r.sfr(TCON) & kTF0, 0);  // cleared by the hardware
    EXPECT_EQ(r.core.sp(), 0x09);
    EXPECT_EQ(r.core.iram(0x08), 0x01);
    EXPECT_EQ(r.core.iram(0x09), 0x01);
    EXPECT_EQ(r.core.step(), 2);  // RETI
    EXPECT_EQ(r.core.pc(), 0x0101);
    EXPECT_EQ(r.core.sp(), 0x07);
}

TEST_F(InterruptTest, PollingOrderWithinALevel) {
    // All six requests at once, all low priority: INT0, T0, INT1, T1, serial, T2.
    r.set(IE, 0xBF);
    r.set(TCON, kIT0 | kIT1 | kIE0 | kTF0 | kIE1 | kTF1);
    r.set(SCON, kTI);
    r.set(T2CON, kTF2);
    r.core.step();
    for (std::uint16_t vector : {0x03, 0x0B, 0x13, 0x1B, 0x23, 0x2B}) {
        r.core.step();
        EXPECT_EQ(r.core.pc(), vector);
        r.core.step();  // RETI
        if (vector == 0x23) {
            r.set(SCON, 0);  // the serial flags are the routine's to clear
        }
        r.core.step();  // one instruction of the main program always runs after RETI
    }
}

TEST_F(InterruptTest, HighPriorityGoesFirstAndPreemptsLowButNotTheOtherWay) {
    r.set(IE, kEA | kEX0 | kET0);
    r.set(IP, kPT0);
    r.set(TCON, kIT0 | kIE0 | kTF0);
    r.steps(2);
    EXPECT_EQ(r.core.pc(), 0x0B) << "high priority timer 0 before INT0";
    r.place(0x0B, {0x00, kReti});  // NOP, RETI
    r.core.step();                 // NOP inside the high-priority routine: INT0 must wait
    EXPECT_EQ(r.core.pc(), 0x0C);
    r.core.step();  // RETI
    r.core.step();  // main program
    r.core.step();
    EXPECT_EQ(r.core.pc(), 0x03);
    // Inside the low-priority INT0 routine a high-priority request preempts it.
    r.place(0x03, {0x00, 0x00, kReti});
    r.set(TCON, static_cast<std::uint8_t>(r.sfr(TCON) | kTF0));
    r.core.step();  // first instruction of the INT0 routine always runs
    r.core.step();
    EXPECT_EQ(r.core.pc(), 0x0B);
    EXPECT_EQ(r.core.sp(), 0x0B);  // two return addresses on the stack
}

TEST_F(InterruptTest, LowDoesNotInterruptLow) {
    r.set(IE, kEA | kEX0 | kET0);
    r.set(TCON, kIT0 | kIE0);
    r.place(0x03, {0x00, 0x00, 0x00, kReti});
    r.steps(2);
    ASSERT_EQ(r.core.pc(), 0x03);
    r.set(TCON, static_cast<std::uint8_t>(r.sfr(TCON) | kTF0));
    r.steps(3);
    EXPECT_EQ(r.core.pc(), 0x06);
    r.steps(2);  // RETI, one main instruction
    r.core.step();
    EXPECT_EQ(r.core.pc(), 0x0B);
}

TEST_F(InterruptTest, WritingIeLetsOneMoreInstructionRun) {
    r.place(0x0100, {0xD2, 0xAF, 0x00, 0x00});  // SETB EA; NOP; NOP
    r.set(IE, kET0);
    r.set(TCON, kTF0);
    r.core.step();
    EXPECT_EQ(r.core.pc(), 0x0102);
    r.core.step();
    EXPECT_EQ(r.core.pc(), 0x0103) << "the NOP after the IE write runs first";
    r.core.step();
    EXPECT_EQ(r.core.pc(), 0x0B);
}

TEST_F(InterruptTest, FlagSetInTheLastCycleWaitsForTheNextInstruction) {
    for (std::uint8_t tl0 : {0xFF, 0xFE}) {
        ProgramRig p;
        p.place(0x0000, {0x90, 0x00, 0x00, 0x00, 0x00});  // MOV DPTR,#0 (2 cycles); NOP; NOP
        p.set(TMOD, 0x02);
        p.set(TH0, 0x00);
        p.set(TL0, tl0);
        p.set(TCON, kTR0);
        p.set(IE, kEA | kET0);
        p.core.step();
        p.core.step();
        if (tl0 == 0xFF) {
            EXPECT_EQ(p.core.pc(), 0x0B) << "overflow in the first of two cycles";
        } else {
            EXPECT_EQ(p.core.pc(), 0x04) << "overflow in the last cycle: one more instruction";
            p.core.step();
            EXPECT_EQ(p.core.pc(), 0x0B);
        }
    }
}

TEST_F(InterruptTest, EdgeTriggeredInt0IsClearedOnEntry) {
    r.set(IE, kEA | kEX0);
    r.set(TCON, kIT0);
    r.core.setPortInput(3, static_cast<std::uint8_t>(~kINT0));
    r.core.step();  // the falling edge is sampled
    EXPECT_NE(r.sfr(TCON) & kIE0, 0);
    r.steps(2);
    EXPECT_EQ(r.core.pc(), 0x03);
    EXPECT_EQ(r.sfr(TCON) & kIE0, 0);
    r.steps(4);  // pin held low: no new edge
    EXPECT_EQ(r.sfr(TCON) & kIE0, 0);
    EXPECT_NE(r.core.pc(), 0x03);
}

TEST_F(InterruptTest, LevelTriggeredInt1FollowsThePinAndReenters) {
    r.set(IE, kEA | kEX1);
    r.core.setPortInput(3, static_cast<std::uint8_t>(~kINT1));
    r.core.step();
    EXPECT_NE(r.sfr(TCON) & kIE1, 0);
    r.steps(2);
    EXPECT_EQ(r.core.pc(), 0x13);
    r.steps(2);  // RETI, one instruction
    r.core.step();
    EXPECT_EQ(r.core.pc(), 0x13) << "still low: requested again";
    r.core.setPortInput(3, 0xFF);
    r.core.step();
    EXPECT_EQ(r.sfr(TCON) & kIE1, 0);
}

TEST_F(InterruptTest, SerialFlagsAreLeftToTheRoutine) {
    r.set(IE, kEA | kES);
    r.set(SCON, kRI);
    r.steps(2);
    EXPECT_EQ(r.core.pc(), 0x23);
    EXPECT_NE(r.sfr(SCON) & kRI, 0);
}

TEST_F(InterruptTest, Timer2OnlyOn8052) {
    r.set(IE, kEA | kET2);
    r.set(T2CON, kEXF2);
    r.steps(2);
    EXPECT_EQ(r.core.pc(), 0x2B);
    EXPECT_NE(r.sfr(T2CON) & kEXF2, 0);

    ProgramRig p(Variant::i8051);
    p.set(IE, kEA | kET2);
    p.set(T2CON, kTF2);
    p.steps(2);
    EXPECT_EQ(p.core.pc(), 0x02);
}

TEST_F(InterruptTest, DisabledOrMaskedRequestsWait) {
    r.set(IE, kET0);  // EA clear
    r.set(TCON, kTF0);
    r.steps(3);
    EXPECT_EQ(r.core.pc(), 0x0103);
    r.set(IE, kEA);  // source masked
    r.steps(3);
    EXPECT_EQ(r.core.pc(), 0x0106);
}

TEST_F(InterruptTest, IdleEndsWithAnInterruptAndResumesAfterTheInstruction) {
    r.place(0x0100, {0x43, 0x87, 0x01, 0x08, 0x80, 0xFE});  // ORL PCON,#1; INC R0; SJMP $
    r.place(0x000B, {0x09, kReti});                         // INC R1; RETI
    r.set(TMOD, 0x02);
    r.set(TL0, 0xF0);
    r.set(IE, kEA | kET0);
    r.set(TCON, kTR0);
    r.core.step();
    EXPECT_TRUE(r.core.idle());
    r.steps(10);
    EXPECT_TRUE(r.core.idle());
    EXPECT_EQ(r.core.pc(), 0x0103);
    EXPECT_EQ(r.core.r(1), 0);
    r.steps(9);  // timer 0 overflows: call, INC R1, RETI, then INC R0
    EXPECT_FALSE(r.core.idle());
    EXPECT_EQ(r.core.r(1), 1);
    EXPECT_EQ(r.core.r(0), 1);
    EXPECT_EQ(r.sfr(PCON) & kIDL, 0);
}

TEST_F(InterruptTest, PowerDownStopsEverythingUntilReset) {
    r.place(0x0100, {0x43, 0x87, 0x02});  // ORL PCON,#2
    r.set(TMOD, 0x01);
    r.set(TCON, kTR0);
    r.core.step();
    ASSERT_TRUE(r.core.poweredDown());
    const std::uint8_t tl0 = r.sfr(TL0);
    r.steps(100);
    EXPECT_EQ(r.sfr(TL0), tl0);
    EXPECT_EQ(r.core.pc(), 0x0103);
    r.core.reset();
    EXPECT_FALSE(r.core.poweredDown());
    EXPECT_EQ(r.core.pc(), 0x0000);
}

}  // namespace
}  // namespace sim::mcs51
