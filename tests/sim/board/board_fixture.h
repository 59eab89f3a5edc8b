#pragma once
// A board with a recording target on a manual clock, opened through the simulated driver.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/clock.h"
#include "sim/sim_board.h"
#include "sim/sim_driver.h"
#include "tests/sim/board/recording_target.h"

namespace sim::testing {

class BoardFixture : public ::testing::Test {
  protected:
    BoardFixture() {
        auto owned = std::make_unique<RecordingTarget>();
        target = owned.get();
        board.setTarget(std::move(owned));
    }

    void SetUp() override { ASSERT_EQ(driver.Open(0, &handle), usb::FT_OK); }

    usb::FtStatus write(const std::vector<uint8_t>& bytes, uint32_t* written = nullptr) {
        uint32_t count = 0;
        const usb::FtStatus status =
            driver.Write(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), &count);
        if (written != nullptr) {
            *written = count;
        }
        return status;
    }

    std::vector<uint8_t> read(uint32_t count, usb::FtStatus expected = usb::FT_OK) {
        std::vector<uint8_t> bytes(count);
        uint32_t returned = 0;
        EXPECT_EQ(driver.Read(handle, bytes.data(), count, &returned), expected);
        bytes.resize(returned);
        return bytes;
    }

    uint32_t queued() {
        uint32_t rx = 0;
        EXPECT_EQ(driver.GetQueueStatus(handle, &rx), usb::FT_OK);
        return rx;
    }

    // Lets the chip's latency timer expire (it runs from the last packet, which may come a
    // frame after the write), so that what the chip holds reaches the driver.
    void letLatencyPass() {
        clock.advance(board.chip().latencyTimer() + board.settings().usb.frame);
        queued();
    }

    void enterBitBang(uint8_t mask = 0xC8, uint32_t baud = 93750) {
        ASSERT_EQ(driver.SetBaudRate(handle, baud), usb::FT_OK);
        ASSERT_EQ(driver.SetBitMode(handle, mask, usb::FT_BITMODE_SYNC_BITBANG), usb::FT_OK);
    }

    common::ManualClock clock;
    SimBoard board{clock};
    SimDriver driver{board};
    RecordingTarget* target = nullptr;  // owned by the board
    usb::FtHandle handle = nullptr;
};

}  // namespace sim::testing
