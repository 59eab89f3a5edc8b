// The serial port: bit rates from timer 1 (with SMOD), timer 2 and the oscillator, frame
// timing and TI, reception with RI, RB8, SM2 and overrun, and the line's levels.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/sim/mcs51/program_rig.h"

namespace sim::mcs51 {
namespace {

using namespace sfr;
using namespace std::chrono_literals;
using test::ProgramRig;

constexpr double kHz = 12e6;

class UartTest : public ::testing::Test {
  protected:
    UartTest() {
        r.core.onTransmit([this](const SerialFrame& f) { sent.push_back(f); });
    }
    // MOV SBUF,#value at 0000h, NOPs after it.
    void writeSbufFirst(std::uint8_t value) { r.place(0x0000, {0x75, 0x99, value}); }
    void timer1Baud(std::uint8_t th1, bool smod) {
        r.set(TMOD, 0x20);
        r.set(TH1, th1);
        r.set(TL1, th1);
        r.set(TCON, kTR1);
        r.set(PCON, smod ? kSMOD : 0);
    }
    void runUntilSent(std::size_t n, int maxCycles = 200000) {
        for (int i = 0; i < maxCycles && sent.size() < n; ++i) {
            r.core.step();
        }
    }

    ProgramRig r;
    std::vector<SerialFrame> sent;
};

struct RateCase {
    const char* name;
    std::uint8_t scon;
    std::uint8_t th1;
    bool smod;
    std::uint16_t rcap2;  // 0: timer 2 not used
    std::uint8_t t2con;
    double baud;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

const RateCase kRates[] = {
    {"mode1 timer1 300 baud", 0x40, 0x98, false, 0, 0, kHz / (12 * 32 * 104)},
    {"mode1 timer1 SMOD doubles", 0x40, 0x98, true, 0, 0, kHz / (12 * 16 * 104)},
    {"mode1 timer1 fastest", 0x40, 0xFF, true, 0, 0, kHz / (12 * 16)},
    {"mode1 timer2 TCLK", 0x40, 0x00, false, 0xFFD9, kTCLK | kTR2, kHz / (32 * 39)},
    {"mode3 timer1", 0xC0, 0xF3, false, 0, 0, kHz / (12 * 32 * 13)},
    {"mode2 oscillator/64", 0x80, 0x00, false, 0, 0, kHz / 64},
    {"mode2 oscillator/32 with SMOD", 0x80, 0x00, true, 0, 0, kHz / 32},
};

class UartRateTest : public UartTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(UartRateTest, TransmitsAtTheConfiguredRateAndSetsTiAtTheStopBit) {
    const RateCase& c = GetParam();
    writeSbufFirst(0xA5);
    timer1Baud(c.th1, c.smod);
    if (c.rcap2 != 0) {
        r.set(RCAP2H, static_cast<std::uint8_t>(c.rcap2 >> 8));
        r.set(RCAP2L, static_cast<std::uint8_t>(c.rcap2));
        r.set(TH2, static_cast<std::uint8_t>(c.rcap2 >> 8));
        r.set(TL2, static_cast<std::uint8_t>(c.rcap2));
        r.set(T2CON, c.t2con);
    }
    r.set(SCON, static_cast<std::uint8_t>(c.scon | kTB8));
    runUntilSent(1);
    ASSERT_EQ(sent.size(), 1u) << c.name;
    const SerialFrame& f = sent[0];
    const bool nineBit = (c.scon & kSM0) != 0;
    EXPECT_EQ(f.dataBits, nineBit ? 9 : 8);
    EXPECT_EQ(f.data, nineBit ? 0x1A5 : 0xA5);
    EXPECT_NEAR(f.bitRate, c.baud, c.baud * 1e-6) << c.name;
    EXPECT_NE(r.sfr(SCON) & kTI, 0);
    // The start bit waits for the bit clock: it begins within one bit time of the write.
    EXPECT_LE(f.start,
              r.core.clocksToTime(24) + std::chrono::nanoseconds(static_cast<long>(1e9 / c.baud)));
    // TI rises when the stop bit begins, i.e. within the last NOP's machine cycle.
    const double bitsSoFar = static_cast<double>((r.core.now() - f.start).count()) * c.baud / 1e9;
    EXPECT_NEAR(bitsSoFar, f.dataBits + 1, 0.05 + c.baud / 1e6) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Mcs51, UartRateTest, ::testing::ValuesIn(kRates));

TEST_F(UartTest, TxdPinCarriesTheFrame) {
    writeSbufFirst(0x01);
    timer1Baud(0xFF, true);  // 16 cycles per bit
    r.set(SCON, 0x40);
    bool sawLow = false;
    for (int i = 0; i < 40; ++i) {
        r.core.step();
        sawLow = sawLow || (r.core.portPins(3) & kTXD) == 0;
    }
    EXPECT_TRUE(sawLow) << "start bit";
    runUntilSent(1);
    EXPECT_NE(r.core.portPins(3) & kTXD, 0) << "stop bit";
}

TEST_F(UartTest, Mode0OnlySetsTi) {
    writeSbufFirst(0x55);
    r.set(SCON, 0x00);
    r.core.step();  // the write, in the first of its 2 cycles
    r.steps(6);
    EXPECT_EQ(r.sfr(SCON) & kTI, 0);
    r.core.step();
    EXPECT_NE(r.sfr(SCON) & kTI, 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(UartTest, BackToBackWritesFollowEachOther) {
    // MOV SBUF,#1; wait for TI; CLR TI; MOV SBUF,#2; SJMP $
    r.place(0x0000, {0x75, 0x99, 0x01, 0x30, 0x99, 0xFD, 0xC2, 0x99, 0x75, 0x99, 0x02, 0x80, 0xFE});
    timer1Baud(0xFF, true);
    r.set(SCON, 0x40);
    runUntilSent(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].data, 0x02);
    // The second frame starts right after the first one's stop bit.
    EXPECT_EQ(sent[1].start, sent[0].end());
}

class UartReceiveTest : public UartTest {
  protected:
    UartReceiveTest() {
        timer1Baud(0xFF, true);  // 62500 baud
        r.set(SCON, 0x50);       // mode 1, REN
    }
    void deliver(std::uint16_t data, int bits = 8, double baud = 62500) {
        SerialFrame f{.data = data, .dataBits = bits, .start = r.core.now() + 5us, .bitRate = baud};
        r.core.receive(f);
        r.core.runUntil(f.end() + 20us);
    }
};

TEST_F(UartReceiveTest, Mode1ReceiveSetsRiSbufAndRb8) {
    deliver(0xC3);
    EXPECT_NE(r.sfr(SCON) & kRI, 0);
    EXPECT_NE(r.sfr(SCON) & kRB8, 0);
    EXPECT_EQ(r.sfr(SBUF), 0xC3);
}

TEST_F(UartReceiveTest, RiStillSetLosesTheNextFrame) {
    deliver(0x11);
    deliver(0x22);
    EXPECT_EQ(r.sfr(SBUF), 0x11);
    r.set(SCON, 0x50);
    deliver(0x33);
    EXPECT_EQ(r.sfr(SBUF), 0x33);
}

TEST_F(UartReceiveTest, NothingWithoutRen) {
    r.set(SCON, 0x40);
    deliver(0x5A);
    EXPECT_EQ(r.sfr(SCON) & kRI, 0);
    EXPECT_EQ(r.sfr(SBUF), 0x00);
}

TEST_F(UartReceiveTest, Mode3WithSm2KeepsOnlyFramesWithTheNinthBitSet) {
    r.set(SCON, 0xF0);  // mode 3, SM2, REN
    deliver(0x042, 9);
    EXPECT_EQ(r.sfr(SCON) & kRI, 0) << "data frame ignored";
    deliver(0x1A7, 9);
    EXPECT_NE(r.sfr(SCON) & kRI, 0) << "address frame";
    EXPECT_NE(r.sfr(SCON) & kRB8, 0);
    EXPECT_EQ(r.sfr(SBUF), 0xA7);
}

TEST_F(UartReceiveTest, Timer2ClocksTheReceiverWithRclk) {
    r.set(RCAP2H, 0xFF);
    r.set(RCAP2L, 0xD9);  // 9615 baud
    r.set(TH2, 0xFF);
    r.set(TL2, 0xD9);
    r.set(T2CON, kRCLK | kTR2);
    deliver(0x7E, 8, kHz / (32 * 39));
    EXPECT_EQ(r.sfr(SBUF), 0x7E);
    EXPECT_NE(r.sfr(SCON) & kRI, 0);
}

TEST_F(UartReceiveTest, FrameFromThePastStartsNow) {
    r.core.runUntil(1ms);
    SerialFrame f{.data = 0x99, .dataBits = 8, .start = 0ms, .bitRate = 62500};
    r.core.receive(f);
    r.core.runUntil(1ms + f.end() + 20us);
    EXPECT_EQ(r.sfr(SBUF), 0x99);
}

TEST_F(UartReceiveTest, RxdPinShowsTheLine) {
    SerialFrame f{.data = 0x00, .dataBits = 8, .start = r.core.now() + 5us, .bitRate = 62500};
    r.core.receive(f);
    EXPECT_NE(r.core.portPins(3) & kRXD, 0);
    r.core.runUntil(f.start + 20us);
    EXPECT_EQ(r.core.portPins(3) & kRXD, 0);
    r.core.runUntil(f.end() + 1us);
    EXPECT_NE(r.core.portPins(3) & kRXD, 0);
}

// Frames handed to the core all at once, back to back on the line, before it has run over any
// of them. A program that does not read RI keeps the first and loses the rest; one that reads
// each in time gets them all; a receiver switched on inside the first character takes the
// first 1-to-0 edge it sees (data bits 6 to 7 of 'a') for a start bit and keeps a byte built
// from the end of 'a' and the start of 'b'.
struct BackToBackCase {
    const char* name;
    bool programReads;  // JNB RI / MOV A,SBUF / CLR RI / MOV @R0,A / INC R0, from 40h on
    bool timer2;        // receiver at 9615 baud from timer 2, else 62500 from timer 1
    double senderBaud;
    double renAfterBits;  // REN set this far into the first frame (0: on before it)
    std::vector<std::uint8_t> received;
    bool riLeftSet;
};

void PrintTo(const BackToBackCase& c, std::ostream* os) {
    *os << c.name;
}

const BackToBackCase kBackToBack[] = {
    {"IdleProgramKeepsTheFirst", false, false, 62500, 0, {0x61}, true},
    {"IdleProgramKeepsTheFirstAt9600On9615", false, true, 9600, 0, {0x61}, true},
    {"ReadingProgramGetsAll", true, false, 62500, 0, {0x61, 0x62, 0x63, 0x0A}, false},
    {"ReadingProgramGetsAllAt9600On9615", true, true, 9600, 0, {0x61, 0x62, 0x63, 0x0A}, false},
    {"ReceiverSwitchedOnInsideTheFirst", false, true, 9600, 7.5, {0x89}, true},
};

class UartBackToBackTest : public UartReceiveTest,
                           public ::testing::WithParamInterface<BackToBackCase> {};

TEST_P(UartBackToBackTest, FramesOnTheLineBeforeTheCoreRuns) {
    const BackToBackCase& c = GetParam();
    if (c.programReads) {
        r.place(0x0000,
                {0x78, 0x40, 0x30, 0x98, 0xFD, 0xE5, 0x99, 0xC2, 0x98, 0xF6, 0x08, 0x80, 0xF5});
    }
    if (c.timer2) {
        r.set(RCAP2H, 0xFF);
        r.set(RCAP2L, 0xD9);
        r.set(TH2, 0xFF);
        r.set(TL2, 0xD9);
        r.set(T2CON, kRCLK | kTR2);
    }
    r.set(SCON, c.renAfterBits > 0 ? 0x40 : 0x50);
    SerialFrame f{.data = 0, .dataBits = 8, .start = r.core.now() + 5us, .bitRate = c.senderBaud};
    const auto first = f.start;
    for (std::uint8_t data : {0x61, 0x62, 0x63, 0x0A}) {
        f.data = data;
        r.core.receive(f);
        f.start = f.end();
    }
    if (c.renAfterBits > 0) {
        r.core.runUntil(first + std::chrono::nanoseconds(
                                    static_cast<long>(c.renAfterBits * 1e9 / c.senderBaud)));
        r.set(SCON, 0x50);
    }
    r.core.runUntil(f.start + 200us);
    std::vector<std::uint8_t> got;
    if (c.programReads) {
        for (std::uint8_t a = 0x40; a < r.core.r(0); ++a) {
            got.push_back(r.core.iram(a));
        }
    } else if ((r.sfr(SCON) & kRI) != 0) {
        got.push_back(r.sfr(SBUF));
    }
    EXPECT_EQ(got, c.received);
    EXPECT_EQ((r.sfr(SCON) & kRI) != 0, c.riLeftSet);
}

INSTANTIATE_TEST_SUITE_P(Mcs51, UartBackToBackTest, ::testing::ValuesIn(kBackToBack),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UartReceiveTest, FastSenderGivesGarbageNotTheByte) {
    deliver(0x0F, 8, 2 * 62500);
    EXPECT_NE(r.sfr(SBUF), 0x0F);
}

}  // namespace
}  // namespace sim::mcs51
