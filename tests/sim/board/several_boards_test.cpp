// Several boards behind one driver: the list, opening by index and by serial number, what
// an unplugged board does to the indexes, and each board keeping its own calls and faults.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/at89/at89_chip.h"
#include "sim/board_set.h"
#include "usb/device_list.h"

namespace sim {
namespace {

class SeveralBoards : public ::testing::Test {
  protected:
    std::unique_ptr<SimDriver> driver = MakeBoardSet(3, at89::ChipKind::AT89S52, nullptr);

    std::vector<std::string> listedSerials() {
        std::vector<usb::DeviceInfo> devices;
        EXPECT_EQ(usb::ListDevices(*driver, &devices), usb::FT_OK);
        std::vector<std::string> serials;
        for (const auto& device : devices) {
            serials.push_back(device.serialNumber + (device.opened() ? " open" : ""));
        }
        return serials;
    }

    // The board a handle reaches, told by the chip mode a call on it leaves.
    std::size_t boardOf(usb::FtHandle handle) {
        EXPECT_EQ(driver->SetBitMode(handle, 0xC8, usb::FT_BITMODE_SYNC_BITBANG), usb::FT_OK);
        std::size_t found = driver->boardCount();
        for (std::size_t n = 0; n < driver->boardCount(); ++n) {
            if (driver->board(n).chip().mode() == ChipMode::SyncBitBang) {
                found = n;
            }
        }
        EXPECT_EQ(driver->SetBitMode(handle, 0, usb::FT_BITMODE_RESET), usb::FT_OK);
        return found;
    }
};

TEST_F(SeveralBoards, ListedInOrderWithTheirSerialNumbersAndIdentity) {
    std::vector<usb::DeviceInfo> devices;
    ASSERT_EQ(usb::ListDevices(*driver, &devices), usb::FT_OK);
    ASSERT_EQ(devices.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(devices[i], (usb::DeviceInfo{.index = i,
                                               .flags = 0,
                                               .type = usb::FT_DEVICE_232R,
                                               .id = 0x04036001,
                                               .locId = i + 1,
                                               .serialNumber = BoardSerialNumber(i + 1),
                                               .description = "FT232R USB UART"}));
    }
    EXPECT_EQ(BoardSerialNumber(12), "SIM00012");
}

TEST_F(SeveralBoards, EachOpenReachesItsOwnBoard) {
    usb::FtHandle byIndex = nullptr;
    usb::FtHandle bySerial = nullptr;
    ASSERT_EQ(driver->Open(2, &byIndex), usb::FT_OK);
    ASSERT_EQ(driver->OpenEx("SIM00002", usb::FT_OPEN_BY_SERIAL_NUMBER, &bySerial), usb::FT_OK);
    EXPECT_EQ(boardOf(byIndex), 2u);
    EXPECT_EQ(boardOf(bySerial), 1u);
    EXPECT_EQ(listedSerials(),
              (std::vector<std::string>{"SIM00001", "SIM00002 open", "SIM00003 open"}));

    usb::FtHandle again = nullptr;
    EXPECT_EQ(driver->Open(1, &again), usb::FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(driver->OpenEx("SIM00009", usb::FT_OPEN_BY_SERIAL_NUMBER, &again),
              usb::FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(driver->OpenEx("FT232R USB UART", usb::FT_OPEN_BY_DESCRIPTION, &again),
              usb::FT_INVALID_PARAMETER);
    EXPECT_EQ(driver->Open(3, &again), usb::FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(again, nullptr);

    // Calls are counted on the board they reach; the list's on the first board.
    EXPECT_EQ(driver->board(1).counters().count(FtCall::OpenEx), 1u);
    EXPECT_EQ(driver->board(2).counters().count(FtCall::SetBitMode), 2u);
    EXPECT_EQ(driver->board(0).counters().count(FtCall::SetBitMode), 0u);
    EXPECT_EQ(driver->board(0).counters().count(FtCall::CreateDeviceInfoList), 1u);
    ASSERT_EQ(driver->Close(byIndex), usb::FT_OK);
    ASSERT_EQ(driver->Close(bySerial), usb::FT_OK);
    EXPECT_EQ(driver->openHandles(), 0u);
}

// As with the vendor's driver, an index counts the devices on the bus now: a board pulled out
// moves the later ones up, and the list taken before it goes stale. A handle and a serial
// number keep naming their board.
TEST_F(SeveralBoards, AnUnpluggedBoardMovesTheLaterIndexesUp) {
    usb::FtHandle third = nullptr;
    ASSERT_EQ(driver->OpenEx("SIM00003", usb::FT_OPEN_BY_SERIAL_NUMBER, &third), usb::FT_OK);
    uint32_t count = 0;
    ASSERT_EQ(driver->CreateDeviceInfoList(&count), usb::FT_OK);
    ASSERT_EQ(count, 3u);
    driver->board(0).unplug();

    EXPECT_EQ(listedSerials(), (std::vector<std::string>{"SIM00002", "SIM00003 open"}));
    usb::FtHandle first = nullptr;
    ASSERT_EQ(driver->Open(0, &first), usb::FT_OK);
    EXPECT_EQ(boardOf(first), 1u);
    EXPECT_EQ(boardOf(third), 2u);
    usb::FtHandle gone = nullptr;
    EXPECT_EQ(driver->OpenEx("SIM00001", usb::FT_OPEN_BY_SERIAL_NUMBER, &gone),
              usb::FT_DEVICE_NOT_FOUND);
}

TEST_F(SeveralBoards, AFaultSwitchActsOnItsOwnBoardOnly) {
    usb::FtHandle handles[3] = {};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(driver->Open(i, &handles[i]), usb::FT_OK);
    }
    driver->board(1).faults().unplugAtByte(3);
    const uint8_t bytes[8] = {};
    for (int i = 0; i < 3; ++i) {
        uint32_t written = 0;
        EXPECT_EQ(driver->Write(handles[i], bytes, 8, &written),
                  i == 1 ? usb::FT_IO_ERROR : usb::FT_OK);
        EXPECT_EQ(written, i == 1 ? 2u : 8u);
    }
    EXPECT_FALSE(driver->board(1).present());
    uint32_t queued = 0;
    EXPECT_EQ(driver->GetQueueStatus(handles[1], &queued), usb::FT_IO_ERROR);
    EXPECT_EQ(driver->GetQueueStatus(handles[2], &queued), usb::FT_OK);
}

TEST_F(SeveralBoards, EachBoardHasItsOwnChipAndClock) {
    driver->board(0).at89Chip()->code()[0] = 0x12;
    EXPECT_EQ(driver->board(1).at89Chip()->code()[0], 0xFF);
    auto& first = dynamic_cast<common::ManualClock&>(driver->board(0).clock());
    first.advance(std::chrono::seconds(1));
    EXPECT_EQ(driver->board(1).clock().now(), common::Clock::Duration{});
}

TEST(DeviceInfoDetail, OutsideTheListNullPointersAndLongTexts) {
    common::ManualClock clock;
    auto driver = MakeBoardSet(1, at89::ChipKind::AT89S8253, &clock);
    EXPECT_EQ(&driver->board().clock(), &clock);
    uint32_t count = 0;
    ASSERT_EQ(driver->CreateDeviceInfoList(&count), usb::FT_OK);
    EXPECT_EQ(driver->CreateDeviceInfoList(nullptr), usb::FT_INVALID_PARAMETER);
    EXPECT_EQ(driver->GetDeviceInfoDetail(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr),
              usb::FT_OK);
    char serial[usb::kFtSerialNumberSize];
    EXPECT_EQ(driver->GetDeviceInfoDetail(1, nullptr, nullptr, nullptr, nullptr, serial, nullptr,
                                          nullptr),
              usb::FT_DEVICE_NOT_FOUND);

    // A serial number as long as the chip's descriptor holds is cut to the caller's buffer.
    driver->board().setConfigEeprom(
        std::make_unique<Ft232rEeprom>(Ft232rEeprom::FactoryImage("ABCDEFGHIJKLMNOPQRS")));
    driver->board().unplug();
    driver->board().plug();
    std::vector<usb::DeviceInfo> devices;
    ASSERT_EQ(usb::ListDevices(*driver, &devices), usb::FT_OK);
    EXPECT_EQ(devices.at(0).serialNumber, "ABCDEFGHIJKLMNO");

    driver->board().faults().failCall(FtCall::GetDeviceInfoDetail, usb::FT_OTHER_ERROR);
    EXPECT_EQ(usb::ListDevices(*driver, &devices), usb::FT_OTHER_ERROR);
    EXPECT_TRUE(devices.empty());
}

}  // namespace
}  // namespace sim
