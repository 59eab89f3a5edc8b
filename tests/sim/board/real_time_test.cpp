// On the steady clock the simulated wire takes real time: a transfer returns only once real
// time has reached the end of its time on the wire, so the wire never runs ahead of the clock
// and a wait the host makes afterwards is a gap the target sees.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "common/clock.h"
#include "sim/sim_board.h"
#include "sim/sim_driver.h"
#include "tests/sim/board/recording_target.h"

namespace sim::testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

class RealTime : public ::testing::Test {
  protected:
    RealTime() {
        auto owned = std::make_unique<RecordingTarget>();
        target = owned.get();
        board.setTarget(std::move(owned));
    }
    void SetUp() override {
        ASSERT_EQ(driver.Open(0, &handle), usb::FT_OK);
        ASSERT_EQ(driver.SetBaudRate(handle, 93750), usb::FT_OK);
        ASSERT_EQ(driver.SetBitMode(handle, 0xC8, usb::FT_BITMODE_SYNC_BITBANG), usb::FT_OK);
    }
    void write(const Bytes& bytes) {
        uint32_t written = 0;
        ASSERT_EQ(driver.Write(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), &written),
                  usb::FT_OK);
        ASSERT_EQ(written, bytes.size());
    }
    uint32_t read(uint32_t count) {
        Bytes in(count);
        uint32_t returned = 0;
        EXPECT_EQ(driver.Read(handle, in.data(), count, &returned), usb::FT_OK);
        return returned;
    }
    void waitFor(Duration d) {
        const Duration until = clock.now() + d;
        while (clock.now() < until) {
            clock.sleepUntil(until);
        }
    }

    common::SteadyClock clock;
    SimBoard board{clock};
    SimDriver driver{board};
    RecordingTarget* target = nullptr;  // owned by the board
    usb::FtHandle handle = nullptr;
};

TEST_F(RealTime, AnExchangeEndsNoEarlierThanItsWireTimeAndTheHostsWaitReachesTheTarget) {
    const Duration start = clock.now();
    write(Bytes(65536, 0x37));
    ASSERT_EQ(read(65536), 65536u);
    EXPECT_GE(clock.now() - start, board.counters().wireTime);
    EXPECT_GT(board.counters().wireTime, 40ms);

    // The host waits 20 ms (the programmer's waits before programming enable are such waits):
    // the next sample reaches the target that long after the last one at least, less the
    // clock's slack for the host's own work.
    const Duration lastSample = target->events.back().time;
    waitFor(20ms);
    write(Bytes(1, 0x77));
    EXPECT_GE(target->events.back().time - lastSample, 20ms - clock.slack());
}

TEST_F(RealTime, AReadOfBytesThatDoNotComeWaitsItsTimeOut) {
    board.settings().readTimeout = 30ms;
    write(Bytes(4, 0x37));
    const Duration start = clock.now();
    EXPECT_EQ(read(10), 4u);
    // The board's time may trail the clock by its slack when the read starts.
    EXPECT_GE(clock.now() - start, 30ms - clock.slack());
    EXPECT_GE(board.counters().readWaitTime, 30ms);
}

}  // namespace
}  // namespace sim::testing
