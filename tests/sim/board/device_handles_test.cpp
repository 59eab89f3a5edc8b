// Presence on the bus, opening and closing, stale handles, port cycling, the configuration
// EEPROM, and the counters and call log.

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "tests/sim/board/board_fixture.h"
#include "tests/support/record_with_buffers.h"

namespace sim::testing {
namespace {

using namespace std::chrono_literals;

// Every call that takes a handle, as a table; each returns the call's status.
struct HandleCall {
    const char* name;
    std::function<usb::FtStatus(usb::FtHandle)> run;
};

class Handles : public BoardFixture {
  protected:
    std::vector<HandleCall> handleCalls() {
        auto& d = driver;
        return {
            {"Read", [&](auto h) { return d.Read(h, buffer, 1, &count); }},
            {"Write", [&](auto h) { return d.Write(h, buffer, 1, &count); }},
            {"ResetDevice", [&](auto h) { return d.ResetDevice(h); }},
            {"SetBaudRate", [&](auto h) { return d.SetBaudRate(h, 9600); }},
            {"SetDataCharacteristics",
             [&](auto h) { return d.SetDataCharacteristics(h, 8, 0, 0); }},
            {"SetFlowControl", [&](auto h) { return d.SetFlowControl(h, 0, 17, 19); }},
            {"Purge", [&](auto h) { return d.Purge(h, usb::FT_PURGE_RX); }},
            {"GetQueueStatus", [&](auto h) { return d.GetQueueStatus(h, &count); }},
            {"SetBitMode", [&](auto h) { return d.SetBitMode(h, 0, 0); }},
            {"CyclePort", [&](auto h) { return d.CyclePort(h); }},
            {"EE_Read", [&](auto h) { return d.EE_Read(h, &record); }},
            {"EE_Program", [&](auto h) { return d.EE_Program(h, &record); }},
        };
    }

    uint8_t buffer[4]{};
    uint32_t count = 0;
    usb::FtProgramData record{};
};

TEST_F(Handles, OpenFindsTheOneDeviceOnlyOnceAndOnlyWhilePresent) {
    usb::FtHandle second = reinterpret_cast<usb::FtHandle>(0x1);
    EXPECT_EQ(driver.Open(0, &second), usb::FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(driver.Open(1, &second), usb::FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(driver.Open(-1, &second), usb::FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(driver.Open(0, nullptr), usb::FT_INVALID_PARAMETER);
    EXPECT_EQ(second, reinterpret_cast<usb::FtHandle>(0x1));  // untouched on failure

    ASSERT_EQ(driver.Close(handle), usb::FT_OK);
    EXPECT_EQ(driver.Close(handle), usb::FT_INVALID_HANDLE);
    EXPECT_EQ(driver.Close(nullptr), usb::FT_INVALID_HANDLE);
    ASSERT_EQ(driver.Open(0, &second), usb::FT_OK);
    EXPECT_NE(second, handle);  // handles are never reused

    board.unplug();
    usb::FtHandle third = nullptr;
    EXPECT_EQ(driver.Open(0, &third), usb::FT_DEVICE_NOT_FOUND);
    board.plug();
    EXPECT_EQ(driver.Open(0, &third), usb::FT_OK);  // a new arrival, though `second` is open
}

TEST_F(Handles, AClosedHandleIsInvalidForEveryCall) {
    ASSERT_EQ(driver.Close(handle), usb::FT_OK);
    for (const HandleCall& call : handleCalls()) {
        EXPECT_EQ(call.run(handle), usb::FT_INVALID_HANDLE) << call.name;
    }
}

TEST_F(Handles, AHandleOfAGoneDeviceGivesIoErrorsUntilClosedAlsoAfterItCameBack) {
    board.unplug();
    for (const HandleCall& call : handleCalls()) {
        EXPECT_EQ(call.run(handle), usb::FT_IO_ERROR) << call.name;
    }
    board.plug();
    for (const HandleCall& call : handleCalls()) {
        EXPECT_EQ(call.run(handle), usb::FT_IO_ERROR) << call.name << " after replug";
    }
    EXPECT_EQ(driver.Close(handle), usb::FT_OK);
    EXPECT_EQ(driver.openHandles(), 0u);
}

TEST_F(Handles, ReadAndWriteReportZeroBytesWhenTheyFail) {
    board.unplug();
    uint8_t byte = 0;
    uint32_t count = 77;
    EXPECT_EQ(driver.Write(handle, &byte, 1, &count), usb::FT_IO_ERROR);
    EXPECT_EQ(count, 0u);
    count = 77;
    EXPECT_EQ(driver.Read(handle, &byte, 1, &count), usb::FT_IO_ERROR);
    EXPECT_EQ(count, 0u);
}

TEST_F(Handles, TheScanNoticesRemovalByAFailingQueueStatusAndReopens) {
    // The device scan of both programs: query while connected, close and open while not.
    bool connected = true;
    auto tick = [&] {
        uint32_t rx = 0;
        if (connected) {
            connected = driver.GetQueueStatus(handle, &rx) == usb::FT_OK;
            return;
        }
        driver.Close(handle);
        connected = driver.Open(0, &handle) == usb::FT_OK;
    };
    tick();
    EXPECT_TRUE(connected);
    board.unplug();
    tick();
    EXPECT_FALSE(connected);
    tick();
    EXPECT_FALSE(connected);
    board.plug();
    tick();
    EXPECT_TRUE(connected);
    EXPECT_EQ(driver.openHandles(), 1u);
}

TEST_F(Handles, CyclePortDropsTheDeviceAndBringsItBackInItsPowerUpState) {
    ASSERT_EQ(driver.SetBaudRate(handle, 93750), usb::FT_OK);
    ASSERT_EQ(driver.SetBitMode(handle, 0xC8, usb::FT_BITMODE_SYNC_BITBANG), usb::FT_OK);
    const uint64_t before = board.enumeration();
    ASSERT_EQ(driver.CyclePort(handle), usb::FT_OK);
    uint32_t rx = 0;
    EXPECT_EQ(driver.GetQueueStatus(handle, &rx), usb::FT_IO_ERROR);
    EXPECT_FALSE(target->lastPins().rst);

    usb::FtHandle again = nullptr;
    clock.advance(board.settings().cycleDelay - 1ms);
    EXPECT_EQ(driver.Open(0, &again), usb::FT_DEVICE_NOT_FOUND);
    clock.advance(1ms);
    ASSERT_EQ(driver.Open(0, &again), usb::FT_OK);
    EXPECT_NE(board.enumeration(), before);
    EXPECT_EQ(board.chip().mode(), ChipMode::Serial);
    EXPECT_EQ(board.chip().line(), LineSettings{});
    EXPECT_EQ(driver.GetQueueStatus(handle, &rx), usb::FT_IO_ERROR);  // the old one stays stale
    EXPECT_EQ(driver.Close(handle), usb::FT_OK);
}

TEST_F(Handles, TheEepromIsReadAndProgrammedAndItsIdentityShowsAfterTheCycle) {
    testing_support::RecordWithBuffers<> record;  // as the configurator passes it
    ASSERT_EQ(driver.EE_Read(handle, &record.data), usb::FT_OK);
    EXPECT_EQ(record.data.VendorId, 0x0403);
    EXPECT_EQ(board.identity(), board.ft232rEeprom()->identity());

    std::strcpy(record.description.data(), "Programator");
    ASSERT_EQ(driver.EE_Program(handle, &record.data), usb::FT_OK);
    EXPECT_NE(board.identity().description, "Programator");  // still the old enumeration
    ASSERT_EQ(driver.CyclePort(handle), usb::FT_OK);
    clock.advance(board.settings().cycleDelay);
    EXPECT_TRUE(board.present());
    EXPECT_EQ(board.identity().description, "Programator");

    ASSERT_EQ(driver.Close(handle), usb::FT_OK);
    ASSERT_EQ(driver.Open(0, &handle), usb::FT_OK);
    EXPECT_EQ(driver.EE_Read(handle, nullptr), usb::FT_INVALID_PARAMETER);
    board.setConfigEeprom(nullptr);
    EXPECT_EQ(driver.EE_Read(handle, &record.data), usb::FT_EEPROM_NOT_PRESENT);
    EXPECT_EQ(driver.EE_Program(handle, &record.data), usb::FT_EEPROM_NOT_PRESENT);
}

TEST_F(Handles, CountersAndTheCallLogShowWhatHappened) {
    board.resetCounters();
    uint8_t bytes[8]{};
    uint32_t count = 0;
    ASSERT_EQ(driver.SetBitMode(handle, 0xC8, usb::FT_BITMODE_SYNC_BITBANG), usb::FT_OK);
    ASSERT_EQ(driver.Purge(handle, usb::FT_PURGE_TX), usb::FT_OK);
    ASSERT_EQ(driver.Purge(handle, usb::FT_PURGE_RX), usb::FT_OK);
    ASSERT_EQ(driver.Write(handle, bytes, 8, &count), usb::FT_OK);
    ASSERT_EQ(driver.Write(handle, bytes, 0, &count), usb::FT_OK);  // not a transfer
    ASSERT_EQ(driver.Read(handle, bytes, 6, &count), usb::FT_OK);
    EXPECT_EQ(driver.SetBaudRate(handle, 0), usb::FT_INVALID_BAUD_RATE);

    const BoardCounters& c = board.counters();
    EXPECT_EQ(c.count(FtCall::Write), 2u);
    EXPECT_EQ(c.count(FtCall::Purge), 2u);
    EXPECT_EQ(c.purgeRx, 1u);
    EXPECT_EQ(c.purgeTx, 1u);
    EXPECT_EQ(c.count(FtCall::SetBaudRate), 1u);
    EXPECT_EQ(c.writeTransfers, 1u);
    EXPECT_EQ(c.readTransfers, 1u);
    EXPECT_EQ(c.transfers(), 2u);
    EXPECT_EQ(c.bytesWritten, 8u);
    EXPECT_EQ(c.bytesRead, 6u);
    EXPECT_EQ(c.totalCalls(), 7u);

    std::vector<std::string> log;
    for (const CallRecord& r : board.callLog()) {
        log.push_back(describe(r));
    }
    EXPECT_EQ(log, (std::vector<std::string>{
                       "FT_SetBitMode(0xC8, 0x4) = 0",
                       "FT_Purge(0x2) = 0",
                       "FT_Purge(0x1) = 0",
                       "FT_Write(0x8) = 0, count 8",
                       "FT_Write(0x0) = 0, count 0",
                       "FT_Read(0x6) = 0, count 6",
                       "FT_SetBaudRate(0x0) = 7",
                   }));

    board.resetCounters();
    EXPECT_EQ(board.counters().totalCalls(), 0u);
    EXPECT_EQ(board.counters().wireTime, Duration{});
    EXPECT_TRUE(board.callLog().empty());
}

}  // namespace
}  // namespace sim::testing
