// Byte writes of code and EEPROM: AND into the cell, the write cycle in modelled time, DATA
// polling, and the switches for a busy or never-finishing chip.

#include <gtest/gtest.h>

#include "tests/sim/at89/connected_chip.h"

namespace sim::at89::testing {
namespace {

struct ByteWriteCase {
    ChipKind kind;
    Memory memory;
    uint8_t writeOpcode;
    uint8_t readOpcode;
    uint16_t address;
};

class ByteWrite : public ::testing::TestWithParam<ByteWriteCase> {
  protected:
    void SetUp() override { target.connect(); }
    const ByteWriteCase& c = GetParam();
    ConnectedChip target{c.kind};
    uint8_t& cell() { return target.chip->memory(c.memory)[c.address]; }
    uint8_t read() { return target.send(c.readOpcode, c.address); }
    void write(uint8_t value) { target.send(c.writeOpcode, c.address, value); }
    Duration writeTime() const { return target.chip->settings().byteWriteTime; }
};

TEST_P(ByteWrite, ClearsOnlyBits) {
    cell() = 0xF0;
    write(0x5A);
    target.wire.hold(writeTime());
    EXPECT_EQ(read(), 0x50);
    EXPECT_EQ(cell(), 0x50);
}

TEST_P(ByteWrite, DataPollingShowsTheComplementOfBit7UntilTheCycleEnds) {
    for (uint8_t value : {uint8_t{0x80}, uint8_t{0x35}}) {
        cell() = 0xFF;
        write(value);
        const Duration written = target.wire.now();
        int polls = 0;
        uint8_t answer = read();
        while ((answer & 0x80) != (value & 0x80)) {
            ASSERT_LT(++polls, 1000);
            answer = read();
        }
        EXPECT_GE(target.wire.now() - written, writeTime());
        EXPECT_LT(target.wire.now() - written, writeTime() + 200us);  // two instructions
        EXPECT_EQ(answer, value);
        EXPECT_GT(polls, 0);
    }
    EXPECT_EQ(target.chip->counters().writesDone, 2u);
}

TEST_P(ByteWrite, OtherCellsReadTheirValueDuringTheCycle) {
    target.chip->memory(c.memory)[c.address + 1] = 0x12;
    write(0x00);
    EXPECT_EQ(target.send(c.readOpcode, c.address + 1), 0x12);
    EXPECT_TRUE(target.chip->writeInProgress());
}

TEST_P(ByteWrite, NeverFinishingChipKeepsPollingWrongAndIgnoresLaterWrites) {
    target.chip->settings().faults.neverFinishWrites = true;
    write(0x00);
    target.wire.hold(10s);
    EXPECT_EQ(read() & 0x80, 0x80);
    target.send(c.writeOpcode, c.address + 1, 0x00);
    EXPECT_EQ(target.chip->memory(c.memory)[c.address + 1], 0xFF);
    EXPECT_EQ(cell(), 0xFF);
    EXPECT_EQ(target.chip->counters().writesIgnored, 1u);
}

TEST_P(ByteWrite, WrongCellReadsBackWrongButHoldsTheRightValue) {
    target.chip->settings().faults.wrongCells.push_back({c.memory, c.address, 0x01});
    write(0xA4);
    target.wire.hold(writeTime());
    EXPECT_EQ(read(), 0xA5);
    EXPECT_EQ(cell(), 0xA4);
    EXPECT_EQ(target.send(c.readOpcode, c.address + 1), 0xFF);
}

TEST_P(ByteWrite, BackToBackWritesAreIgnoredWhileBusyUnlessTheChipIsSetToLandThem) {
    write(0x11);
    target.send(c.writeOpcode, c.address + 1, 0x22);
    target.wire.hold(writeTime());
    EXPECT_EQ(cell(), 0x11);
    EXPECT_EQ(target.chip->memory(c.memory)[c.address + 1], 0xFF);
    EXPECT_EQ(target.chip->counters().writesIgnored, 1u);

    target.chip->settings().ignoreWritesWhileBusy = false;
    target.send(c.writeOpcode, c.address + 2, 0x33);
    target.send(c.writeOpcode, c.address + 3, 0x44);
    target.wire.hold(writeTime());
    EXPECT_EQ(target.chip->memory(c.memory)[c.address + 2], 0x33);
    EXPECT_EQ(target.chip->memory(c.memory)[c.address + 3], 0x44);
}

INSTANTIATE_TEST_SUITE_P(
    CodeAndEeprom, ByteWrite,
    ::testing::Values(ByteWriteCase{ChipKind::AT89S51, Memory::Code, 0x40, 0x20, 0x0FF0},
                      ByteWriteCase{ChipKind::AT89S52, Memory::Code, 0x40, 0x20, 0x1FF0},
                      ByteWriteCase{ChipKind::AT89S8253, Memory::Code, 0x40, 0x20, 0x2FF0},
                      ByteWriteCase{ChipKind::AT89S8253, Memory::Eeprom, 0xC0, 0xA0, 0x07F0}));

TEST(EepromInstructions, AreNotTheCodeInstructions) {
    ConnectedChip target(ChipKind::AT89S8253);
    target.connect();
    target.chip->code()[0x0123] = 0xC3;
    target.send(0xC0, 0x0123, 0x5A);
    target.wire.hold(target.chip->settings().byteWriteTime);
    EXPECT_EQ(target.chip->eeprom()[0x0123], 0x5A);
    EXPECT_EQ(target.chip->code()[0x0123], 0xC3);
    EXPECT_EQ(target.send(0xA0, 0x0123), 0x5A);
    EXPECT_EQ(target.send(0x20, 0x0123), 0xC3);  // 20h reads code memory, never the EEPROM
}

TEST(AddressRange, WritesBeyondTheMemoryAreIgnoredAndReadFF) {
    ConnectedChip target(ChipKind::AT89S8253);
    target.connect();
    target.send(0x40, 0x3000, 0x00);
    EXPECT_EQ(target.chip->counters().writesIgnored, 1u);
    EXPECT_EQ(target.send(0x20, 0x3000), 0xFF);

    // The AT89S51 ignores address bits above A11.
    ConnectedChip s51(ChipKind::AT89S51);
    s51.connect();
    s51.chip->code()[0x0234] = 0x77;
    EXPECT_EQ(s51.send(0x20, 0xF234), 0x77);
}

}  // namespace
}  // namespace sim::at89::testing
