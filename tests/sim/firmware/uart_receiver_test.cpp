// The USB chip's UART receiver over the levels a sender puts on the line: characters at
// matching rates, garbage at rates a few per cent off, frames handed over late, decoding in
// pieces.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sim/uart_receiver.h"

namespace sim::testing {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Duration = UartReceiver::Duration;
using Character = UartReceiver::Character;

const std::string kText = "Ahoj, 8051! \x55\xAA\x00\xFF\r\n"s;

// The text as back-to-back 8N1 frames at the rate, the first starting at `start`.
std::vector<mcs51::SerialFrame> Frames(const std::string& text, double bitRate,
                                       Duration start = 1ms, int dataBits = 8) {
    std::vector<mcs51::SerialFrame> frames;
    mcs51::SerialFrame f{.data = 0, .dataBits = dataBits, .start = start, .bitRate = bitRate};
    for (char c : text) {
        f.data = static_cast<uint8_t>(c);
        frames.push_back(f);
        f.start = f.end();
    }
    return frames;
}

struct Received {
    std::string text;
    int framingErrors = 0;
    std::vector<Character> characters;
};

Received Decode(UartReceiver& receiver, Duration until, double bitRate) {
    Received r;
    receiver.receiveUntil(until, {.bitRate = bitRate}, [&r](const Character& c) {
        r.text += static_cast<char>(c.data);
        r.framingErrors += c.framingError ? 1 : 0;
        r.characters.push_back(c);
    });
    return r;
}

struct RateCase {
    const char* name;
    double sender;
    double receiver;
    bool intact;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class Rates : public ::testing::TestWithParam<RateCase> {};

TEST_P(Rates, ACharacterArrivesWholeOnlyWhenBothSidesRunAtNearlyOneRate) {
    const RateCase& c = GetParam();
    UartReceiver receiver;
    for (const auto& f : Frames(kText, c.sender)) {
        receiver.send(f);
    }
    const Received r = Decode(receiver, 10s, c.receiver);
    if (c.intact) {
        EXPECT_EQ(r.text, kText);
        EXPECT_EQ(r.framingErrors, 0);
    } else {
        EXPECT_NE(r.text, kText);
    }
    EXPECT_TRUE(receiver.idle());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Rates,
    ::testing::Values(RateCase{"Same", 9600, 9600, true},
                      // The test program at 12 MHz and timer 2 at 9600 on 12 MHz: 0.16 % off.
                      RateCase{"TestProgram", 12e6 / 39936, 300, true},
                      RateCase{"Timer2At9600", 12e6 / 32 / 39, 9600, true},
                      RateCase{"ThreePercentFast", 9600 * 1.03, 9600, true},
                      RateCase{"ThreePercentSlow", 9600 * 0.97, 9600, true},
                      // Timer 1 with SMOD at 12 MHz comes nearest 9600 with 10417 Bd.
                      RateCase{"Timer1At9600", 12e6 / 384 / 3, 9600, false},
                      RateCase{"EightPercentSlow", 9600 * 0.92, 9600, false},
                      RateCase{"Half", 4800, 9600, false}, RateCase{"Double", 19200, 9600, false},
                      RateCase{"Crystal11059200", 11.0592e6 / 39936, 300, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UartReceiver, FramesHandedOverAtTheirStopBitAreStillSampledFromTheirStart) {
    // A CPU reports a frame when its stop bit begins; the receiver has sampled past its start
    // bit by then, waiting.
    UartReceiver receiver;
    Received all;
    for (const auto& f : Frames(kText, 300)) {
        const Received before = Decode(receiver, f.start + f.bitTime() * 9, 300);
        all.text += before.text;
        receiver.send(f);
    }
    all.text += Decode(receiver, 10s, 300).text;
    EXPECT_EQ(all.text, kText);
}

TEST(UartReceiver, DecodingInPiecesGivesTheSameCharactersAtTheSameTimes) {
    UartReceiver whole;
    UartReceiver pieces;
    const auto frames = Frames(kText, 9615);
    for (const auto& f : frames) {
        whole.send(f);
        pieces.send(f);
    }
    const Received once = Decode(whole, 1s, 9600);
    Received stepped;
    for (Duration t = 0ns; t <= 1s; t += 37us) {
        const Received part = Decode(pieces, t, 9600);
        stepped.characters.insert(stepped.characters.end(), part.characters.begin(),
                                  part.characters.end());
    }
    ASSERT_EQ(once.characters.size(), kText.size());
    EXPECT_EQ(stepped.characters, once.characters);
    // Each character is there once its stop bit has been sampled: in its middle, after the
    // start edge was seen at the first sample (1/16 bit) into the start bit.
    const double bit = 1e9 / 9600;
    EXPECT_NEAR(static_cast<double>(once.characters[0].time.count()),
                static_cast<double>(frames[0].start.count()) + bit / 16 + 9.5 * bit, 2);
}

TEST(UartReceiver, ACharacterInProgressWaitsForItsStopBit) {
    UartReceiver receiver;
    const auto frames = Frames("Z", 1200);
    receiver.send(frames[0]);
    EXPECT_TRUE(Decode(receiver, frames[0].start + frames[0].bitTime() * 9, 1200).text.empty());
    EXPECT_FALSE(receiver.idle());
    EXPECT_EQ(Decode(receiver, frames[0].end(), 1200).text, "Z");
}

TEST(UartReceiver, ANinthBitOfZeroWhereTheStopBitShouldBeIsAFramingError) {
    // A mode 2/3 sender: nine data bits; the 8N1 receiver takes the ninth as its stop bit.
    UartReceiver receiver;
    mcs51::SerialFrame f{.data = 0x041, .dataBits = 9, .start = 1ms, .bitRate = 9600};
    receiver.send(f);
    f.start = f.end();
    f.data = 0x142;
    receiver.send(f);
    const Received r = Decode(receiver, 1s, 9600);
    EXPECT_EQ(r.text, "AB");
    ASSERT_EQ(r.characters.size(), 2u);
    EXPECT_TRUE(r.characters[0].framingError);
    EXPECT_FALSE(r.characters[1].framingError);
}

TEST(UartReceiver, ClearForgetsTheLineAndTheCharacterInProgress) {
    UartReceiver receiver;
    const auto frames = Frames("xy", 2400);
    for (const auto& f : frames) {
        receiver.send(f);
    }
    Decode(receiver, frames[0].start + frames[0].bitTime() * 4, 2400);
    receiver.clear();
    EXPECT_TRUE(receiver.idle());
    EXPECT_TRUE(Decode(receiver, 1s, 2400).text.empty());
    const auto later = Frames("z", 2400, 2s);
    receiver.send(later[0]);
    EXPECT_EQ(Decode(receiver, 3s, 2400).text, "z");
}

}  // namespace
}  // namespace sim::testing
