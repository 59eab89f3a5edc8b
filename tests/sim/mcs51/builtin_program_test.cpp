// The programmer's own 49-byte test program: UART at 300 baud from timer 1 at 12 MHz, an echo
// of every received character from the serial interrupt, AAh on port 0.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sim/mcs51/core.h"

namespace sim::mcs51 {

// Found by argument lookup in the namespace of Variant, so outside the unnamed one.
static void PrintTo(Variant variant, std::ostream* os) {
    *os << (variant == Variant::i8051 ? "8051" : "8052");
}

namespace {

using namespace std::chrono_literals;

struct Fragment {
    std::uint16_t address;
    std::vector<std::uint8_t> bytes;
};

const Fragment kProgram[] = {
    {0x0000, {0x02, 0x01, 0x00}},
    {0x0023, {0x30, 0x99, 0x02, 0xC2, 0x99, 0x30, 0x98, 0x06, 0xC2, 0x98, 0xE5, 0x99, 0xF5}},
    {0x0030, {0x99, 0x32}},
    {0x0100,
     {0x75, 0x81, 0x50, 0x75, 0xA8, 0x90, 0x75, 0xB8, 0x00, 0x75, 0x98, 0x50, 0x75, 0x89, 0x20,
      0x75}},
    {0x0110,
     {0x8B, 0x98, 0x75, 0x8D, 0x98, 0x75, 0x87, 0x00, 0x75, 0x80, 0xAA, 0xD2, 0x8E, 0x80, 0xFE}},
};

// f_osc / (12 x 32 x 104) with timer 1 reloading 98h and SMOD = 0.
constexpr double kTargetBaud = 12e6 / 39936;

class BuiltinProgramTest : public ::testing::TestWithParam<Variant> {
  protected:
    BuiltinProgramTest() : flash_(0x1000, 0xFF), core_(flash_, {.variant = GetParam()}) {
        for (const Fragment& f : kProgram) {
            std::copy(f.bytes.begin(), f.bytes.end(), flash_.begin() + f.address);
        }
        core_.onTransmit([this](const SerialFrame& f) { sent_.push_back(f); });
        core_.runUntil(1ms);
    }

    // Sends the text back to back at the given rate and runs until the echo had time to finish.
    void send(const std::string& text, double baud) {
        SerialFrame frame{.data = 0, .dataBits = 8, .start = core_.now() + 1ms, .bitRate = baud};
        for (char ch : text) {
            frame.data = static_cast<std::uint8_t>(ch);
            core_.receive(frame);
            frame.start = frame.end();
        }
        core_.runUntil(frame.start + 50ms);
    }

    std::string echoed() const {
        std::string s;
        for (const SerialFrame& f : sent_) {
            s += static_cast<char>(f.data);
        }
        return s;
    }

    std::vector<std::uint8_t> flash_;
    Core core_;
    std::vector<SerialFrame> sent_;
};

TEST_P(BuiltinProgramTest, WritesAaToPort0AndWaits) {
    EXPECT_EQ(core_.portLatch(0), 0xAA);
    EXPECT_EQ(core_.sp(), 0x50);
    EXPECT_EQ(core_.sfr(sfr::SCON), 0x50);
    EXPECT_EQ(core_.pc(), 0x011D);
    EXPECT_TRUE(sent_.empty());
}

TEST_P(BuiltinProgramTest, EchoesEachCharacterAt300Baud) {
    const std::string text("Hi!\x55\x00\xFF", 6);
    send(text, 300);
    ASSERT_EQ(echoed(), text);
    for (std::size_t i = 0; i < sent_.size(); ++i) {
        EXPECT_NEAR(sent_[i].bitRate, kTargetBaud, 0.01);
        EXPECT_EQ(sent_[i].dataBits, 8);
        if (i > 0) {
            // Back-to-back echo: each frame starts once the previous one is out.
            EXPECT_GE(sent_[i].start, sent_[i - 1].end() - 1us);
        }
    }
    // The echo of a character starts after that character's stop bit has been sampled.
    EXPECT_GT(sent_[0].start, core_.clocksToTime(0) + 1ms + 9 * 1s / 300);
}

TEST_P(BuiltinProgramTest, SamplesOtherRatesLikeARealUart) {
    // A few per cent off still samples every bit in its cell; far off gives garbage or nothing.
    for (double baud : {291.0, 309.0}) {
        sent_.clear();
        send("Hello", baud);
        EXPECT_EQ(echoed(), "Hello") << baud;
    }
    for (double baud : {330.0, 600.0, 1200.0, 9600.0}) {
        sent_.clear();
        send("Hello", baud);
        EXPECT_NE(echoed(), "Hello") << baud;
    }
}

INSTANTIATE_TEST_SUITE_P(Mcs51, BuiltinProgramTest,
                         ::testing::Values(Variant::i8051, Variant::i8052), [](const auto& info) {
                             return info.param == Variant::i8051 ? "AT89S51" : "AT89S52";
                         });

}  // namespace
}  // namespace sim::mcs51
