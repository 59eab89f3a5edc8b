// The board's fault switches: short transfers, an unplug in mid-write, failing calls, an empty
// or swapped socket.

#include <chrono>
#include <ostream>

#include "sim/at89/no_chip.h"
#include "tests/sim/board/board_fixture.h"

namespace sim::testing {
namespace {

using Bytes = std::vector<uint8_t>;

class Faults : public BoardFixture {
  protected:
    void SetUp() override {
        BoardFixture::SetUp();
        enterBitBang();
    }
};

struct ShortCase {
    uint64_t nth;
    uint32_t bytes;
};

void PrintTo(const ShortCase& c, std::ostream* os) {
    *os << "call " << c.nth << " moves " << c.bytes << " bytes";
}

class ShortWrite : public Faults, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortWrite, TheNthWriteMovesFewerBytesAndStillReportsOk) {
    const auto [nth, bytes] = GetParam();
    board.faults().shortWriteAt(nth, bytes);
    ASSERT_EQ(write({}), usb::FT_OK);  // a write of nothing is not a transfer
    for (uint64_t i = 1; i <= nth + 1; ++i) {
        uint32_t written = 0;
        ASSERT_EQ(write(Bytes(128, 0x37), &written), usb::FT_OK);
        const uint32_t expected = i == nth ? bytes : 128;
        EXPECT_EQ(written, expected) << "write " << i;
        letLatencyPass();
        EXPECT_EQ(queued(), expected) << "only the bytes written are sampled";
        ASSERT_EQ(driver.Purge(handle, usb::FT_PURGE_RX), usb::FT_OK);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortWrite,
                         ::testing::Values(ShortCase{1, 0}, ShortCase{3, 127}, ShortCase{2, 1}));

class ShortRead : public Faults, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortRead, TheNthReadHandsOverFewerBytesAndLeavesTheRestQueued) {
    const auto [nth, bytes] = GetParam();
    board.faults().shortReadAt(nth, bytes);
    for (uint64_t i = 1; i <= nth + 1; ++i) {
        ASSERT_EQ(write(Bytes(128, 0x37)), usb::FT_OK);
        const uint32_t expected = i == nth ? bytes : 128;
        EXPECT_EQ(read(128).size(), expected) << "read " << i;
        EXPECT_EQ(queued(), 128 - expected);
        ASSERT_EQ(driver.Purge(handle, usb::FT_PURGE_RX), usb::FT_OK);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortRead, ::testing::Values(ShortCase{1, 0}, ShortCase{2, 100}));

struct UnplugCase {
    uint64_t nth;
    uint32_t failingWrite;  // 1-based, of 128-byte writes
    uint32_t writtenByThat;
};

void PrintTo(const UnplugCase& c, std::ostream* os) {
    *os << "byte " << c.nth << ", in write " << c.failingWrite << " after " << c.writtenByThat;
}

class UnplugAtByte : public Faults, public ::testing::WithParamInterface<UnplugCase> {};

TEST_P(UnplugAtByte, TheDeviceVanishesJustBeforeTheNthByte) {
    const UnplugCase& c = GetParam();
    board.faults().unplugAtByte(c.nth);
    for (uint32_t i = 1; i < c.failingWrite; ++i) {
        ASSERT_EQ(write(Bytes(128, 0x37)), usb::FT_OK);
    }
    uint32_t written = 0;
    EXPECT_EQ(write(Bytes(128, 0x37), &written), usb::FT_IO_ERROR);
    EXPECT_EQ(written, c.writtenByThat);
    EXPECT_FALSE(board.present());
    EXPECT_FALSE(target->lastPins().rst);  // pins released
    uint32_t rx = 0;
    EXPECT_EQ(driver.GetQueueStatus(handle, &rx), usb::FT_IO_ERROR);
    EXPECT_EQ(board.counters().bytesWritten, c.nth - 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnplugAtByte,
                         ::testing::Values(UnplugCase{1, 1, 0}, UnplugCase{5, 1, 4},
                                           UnplugCase{128, 1, 127}, UnplugCase{129, 2, 0},
                                           UnplugCase{300, 3, 43}));

TEST_F(Faults, AFailingCallReturnsItsStatusAtTheNthCallAndDoesNothing) {
    board.faults().failCall(FtCall::SetBitMode, usb::FT_IO_ERROR, 2);
    EXPECT_EQ(driver.SetBitMode(handle, 0, usb::FT_BITMODE_RESET), usb::FT_OK);
    EXPECT_EQ(driver.SetBitMode(handle, 0xC8, usb::FT_BITMODE_SYNC_BITBANG), usb::FT_IO_ERROR);
    EXPECT_EQ(board.chip().mode(), ChipMode::Serial);  // the failed call changed nothing
    EXPECT_EQ(driver.SetBitMode(handle, 0xC8, usb::FT_BITMODE_SYNC_BITBANG), usb::FT_OK);
    EXPECT_FALSE(board.faults().armed());
    EXPECT_EQ(board.counters().count(FtCall::SetBitMode), 4u);  // failed calls count too
}

TEST(FtCallNames, NameACallWithOrWithoutThePrefix) {
    EXPECT_EQ(ftCallFromName("FT_GetQueueStatus"), FtCall::GetQueueStatus);
    EXPECT_EQ(ftCallFromName("EE_Program"), FtCall::EE_Program);
    EXPECT_EQ(ftCallFromName("FT_Nothing"), std::nullopt);
    for (std::size_t i = 0; i < kFtCallCount; ++i) {
        const auto call = static_cast<FtCall>(i);
        EXPECT_EQ(ftCallFromName(ftCallName(call)), call);
    }
}

TEST_F(Faults, AStickyFailureKeepsFailingAndAFailedReadMovesNothing) {
    ASSERT_EQ(write(Bytes(4, 0x37)), usb::FT_OK);
    letLatencyPass();
    board.faults().failCall(FtCall::Read, usb::FT_OTHER_ERROR, 1, true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(read(4, usb::FT_OTHER_ERROR).empty());
    }
    EXPECT_EQ(queued(), 4u);
    board.faults().clear();
    EXPECT_EQ(read(4).size(), 4u);
}

TEST_F(Faults, AFailingOpenLeavesTheDeviceClosed) {
    ASSERT_EQ(driver.Close(handle), usb::FT_OK);
    board.faults().failCall(FtCall::Open, usb::FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(driver.Open(0, &handle), usb::FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(driver.Open(0, &handle), usb::FT_OK);
    EXPECT_EQ(board.callLog().back().handle, reinterpret_cast<std::uintptr_t>(handle));
}

TEST_F(Faults, AnEmptySocketReadsMisoHighAndASwappedTargetTakesOver) {
    target->level = false;
    board.setTarget(nullptr);
    target = nullptr;
    ASSERT_EQ(write({0x37, 0x37}), usb::FT_OK);
    EXPECT_EQ(read(2).at(1), 0x37);  // D5 high with nothing driving it

    auto swapped = std::make_unique<RecordingTarget>();
    swapped->level = false;
    RecordingTarget* now = swapped.get();
    board.setTarget(std::move(swapped));
    ASSERT_EQ(now->events.size(), 1u);  // the new target learns the pins at once
    EXPECT_TRUE(now->events[0].pins.rst);
    ASSERT_EQ(write({0x37, 0x37}), usb::FT_OK);
    EXPECT_EQ(read(2).at(1), 0x17);

    board.setChip(at89::ChipKind::None);
    EXPECT_NE(board.targetAs<at89::NoChip>(), nullptr);
    EXPECT_EQ(board.at89Chip(), nullptr);
    board.setChip(at89::ChipKind::AT89S52);
    ASSERT_NE(board.at89Chip(), nullptr);
    EXPECT_EQ(board.at89Chip()->kind(), at89::ChipKind::AT89S52);
}

}  // namespace
}  // namespace sim::testing
