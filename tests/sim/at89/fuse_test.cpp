// AT89S8253 user fuses and user signature.

#include <gtest/gtest.h>

#include "tests/sim/at89/connected_chip.h"

namespace sim::at89::testing {
namespace {

class S8253Config : public ::testing::Test {
  protected:
    void SetUp() override { target.connect(); }
    uint8_t readFuses() { return target.wire.instruction(0x21, 0xFF, 0xFF, 0xFF); }
    uint8_t readUserSignature(uint8_t address) {
        return target.wire.instruction(0x22, 0xFF, address, 0xFF);
    }
    void writeUserSignature(uint8_t address, uint8_t value) {
        target.wire.instruction(0x42, 0xFF, address, value);
    }
    bool answersSignature() { return target.send(0x28, 0x0031) == 0x73; }

    ConnectedChip target{ChipKind::AT89S8253};
};

TEST_F(S8253Config, FusesWriteAndReadBackInTheLowNibble) {
    EXPECT_EQ(readFuses(), 0xFA);  // F1 and F3 enabled, F2 and F4 not
    for (uint8_t fuses : {uint8_t{0x00}, uint8_t{0x0E}, uint8_t{0x06}}) {
        target.control(static_cast<uint8_t>(0x10 | fuses));
        EXPECT_EQ(readFuses(), 0xF0 | fuses);
        EXPECT_EQ(target.chip->fuses(), fuses);
    }
}

TEST_F(S8253Config, DisabledSerialProgrammingRefusesTheNextConnection) {
    target.control(0x11);
    EXPECT_TRUE(answersSignature());  // still in programming mode until RST cycles
    target.control(0x10);             // cannot be enabled again serially
    EXPECT_EQ(readFuses() & 0x01, 0x01);

    EXPECT_EQ(target.connect(), 0xFF);
    EXPECT_EQ(target.chip->serialState(), SerialState::Refused);
    EXPECT_FALSE(answersSignature());

    target.chip->setFuses(0x0A);  // a parallel programmer
    target.connect();
    EXPECT_TRUE(answersSignature());
}

TEST_F(S8253Config, UserSignatureWritesAndReadsWhileF3Allows) {
    target.chip->userSignature()[0x05] = 0xF3;
    writeUserSignature(0x05, 0x3F);
    target.wire.hold(target.chip->settings().byteWriteTime);
    EXPECT_EQ(readUserSignature(0x05), 0x33);
    EXPECT_EQ(readUserSignature(0x45), 0x33);  // A5-A0 only

    for (int a = 0; a < 64; ++a) {  // each after the cycle before it, as a busy chip needs
        writeUserSignature(static_cast<uint8_t>(a), static_cast<uint8_t>(a));
        target.wire.hold(target.chip->settings().byteWriteTime);
    }
    for (int a = 0; a < 64; ++a) {
        ASSERT_EQ(target.chip->userSignature()[a], a & (a == 5 ? 0x33 : 0xFF)) << a;
    }
}

TEST_F(S8253Config, UserSignatureWriteIsIgnoredWhileF3Disables) {
    target.control(0x14);
    writeUserSignature(0x00, 0x00);
    target.wire.hold(target.chip->settings().byteWriteTime);
    EXPECT_EQ(target.chip->userSignature()[0x00], 0xFF);
    EXPECT_EQ(readUserSignature(0x00), 0xFF);
    EXPECT_EQ(target.chip->counters().writesIgnored, 1u);
}

TEST_F(S8253Config, ReadsOfLockedChipStillShowTheUserSignature) {
    target.chip->userSignature()[0x3F] = 0x81;
    target.control(0xE0);
    EXPECT_EQ(readUserSignature(0x3F), 0x81);
}

}  // namespace
}  // namespace sim::at89::testing
