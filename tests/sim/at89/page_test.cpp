// Page frames: after the header every byte is data until the page is complete.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/sim/at89/connected_chip.h"

namespace sim::at89::testing {
namespace {

struct PageCase {
    ChipKind kind;
    Memory memory;
    uint8_t writeOpcode;
    uint8_t readOpcode;
    uint8_t byteReadOpcode;
    std::vector<uint8_t> header;  // after the opcode; low address bits inside a page ignored
    uint16_t pageStart;
    int pageSize;
};

class PageFrame : public ::testing::TestWithParam<PageCase> {
  protected:
    void SetUp() override { target.connect(); }
    const PageCase& c = GetParam();
    ConnectedChip target{c.kind};

    // Data that holds instruction bytes, so a decoder that leaves the frame early shows.
    uint8_t dataAt(int i) const { return i % 2 == 0 ? 0xAC : static_cast<uint8_t>(0x80 + i); }
    // How long the page takes: one cycle on the AT89S8253, a byte write cycle per byte on the
    // AT89S51/52.
    Duration pageTime() const {
        const ChipSettings& settings = target.chip->settings();
        return settings.pageWrite == PageWrite::ByteByByte ? c.pageSize * settings.byteWriteTime
                                                           : settings.pageWriteTime;
    }
    void sendHeader(uint8_t opcode) {
        target.wire.byte(opcode);
        for (uint8_t b : c.header) {
            target.wire.byte(b);
        }
    }
};

TEST_P(PageFrame, WritesThePageThenDecodesTheNextInstruction) {
    target.chip->memory(c.memory)[c.pageStart + 1] = 0x0F;  // AND with the old value
    sendHeader(c.writeOpcode);
    for (int i = 0; i < c.pageSize; ++i) {
        target.wire.byte(dataAt(i));
    }
    EXPECT_TRUE(target.chip->writeInProgress());
    EXPECT_EQ(target.chip->counters().erasesStarted, 0u);

    // DATA polling on the last byte of the page.
    const uint16_t last = static_cast<uint16_t>(c.pageStart + c.pageSize - 1);
    const uint8_t lastValue = dataAt(c.pageSize - 1);
    EXPECT_NE(target.send(c.byteReadOpcode, last) & 0x80, lastValue & 0x80);
    target.wire.hold(pageTime());
    EXPECT_EQ(target.send(c.byteReadOpcode, last), lastValue);

    const auto stored = target.chip->memory(c.memory);
    for (int i = 0; i < c.pageSize; ++i) {
        const uint8_t expected = i == 1 ? (0x0F & dataAt(1)) : dataAt(i);
        ASSERT_EQ(stored[c.pageStart + i], expected) << "byte " << i;
    }
    EXPECT_EQ(stored[c.pageStart + c.pageSize], 0xFF);
    EXPECT_EQ(stored[c.pageStart - 1], 0xFF);
    EXPECT_EQ(target.chip->counters().writesDone, 1u);
}

TEST_P(PageFrame, ReadsThePageInTheDataSlots) {
    auto stored = target.chip->memory(c.memory);
    for (int i = 0; i < c.pageSize; ++i) {
        stored[c.pageStart + i] = static_cast<uint8_t>(i * 7);
    }
    sendHeader(c.readOpcode);
    for (int i = 0; i < c.pageSize; ++i) {
        ASSERT_EQ(target.wire.byte(0xFF), static_cast<uint8_t>(i * 7)) << "byte " << i;
    }
    stored[0x10] = 0x42;
    EXPECT_EQ(target.send(c.byteReadOpcode, 0x10), 0x42);
}

TEST(S5xPage, IsWrittenByteByByteEachInItsOwnCycle) {
    ConnectedChip target(ChipKind::AT89S52);
    target.connect();
    const Duration cycle = target.chip->settings().byteWriteTime;
    target.wire.byte(0x50);
    target.wire.byte(0x01);  // page 0100-01FF
    for (int i = 0; i < 256; ++i) {
        target.wire.byte(static_cast<uint8_t>(i));
    }
    const Duration loaded = target.wire.now();
    // The page's last byte shows bit 7 complemented until the whole page is written.
    target.wire.hold(10 * cycle);
    const auto code = target.chip->code();
    const auto written = static_cast<int>(std::count_if(code.begin() + 0x100, code.begin() + 0x200,
                                                        [](uint8_t b) { return b != 0xFF; }));
    EXPECT_GE(written, 10);
    EXPECT_LT(written, 40);  // the reads of the check itself take time too
    EXPECT_EQ(target.send(0x20, 0x01FF) & 0x80, 0x00);
    target.wire.hold(loaded + 256 * cycle - target.wire.now());
    EXPECT_EQ(target.send(0x20, 0x01FF), 0xFF);
    EXPECT_EQ(code[0x1FE], 0xFE);
    EXPECT_EQ(target.chip->counters().writesDone, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    CodeAndEeprom, PageFrame,
    ::testing::Values(
        PageCase{ChipKind::AT89S51, Memory::Code, 0x50, 0x30, 0x20, {0x0E}, 0x0E00, 256},
        PageCase{ChipKind::AT89S52, Memory::Code, 0x50, 0x30, 0x20, {0x1E}, 0x1E00, 256},
        PageCase{ChipKind::AT89S8253, Memory::Code, 0x50, 0x30, 0x20, {0x2F, 0x85}, 0x2F80, 64},
        PageCase{ChipKind::AT89S8253, Memory::Eeprom, 0xD0, 0xB0, 0xA0, {0x07, 0xC7}, 0x07C0, 32}));

}  // namespace
}  // namespace sim::at89::testing
