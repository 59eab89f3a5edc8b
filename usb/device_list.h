#pragma once
// The devices a driver lists now, as FT_CreateDeviceInfoList and FT_GetDeviceInfoDetail give
// them, for choosing one of several boards. Listing opens nothing and writes nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "usb/ft_driver.h"

namespace usb {

struct DeviceInfo {
    uint32_t index = 0;  // what FT_Open takes while nothing is plugged in or pulled out
    uint32_t flags = 0;
    uint32_t type = FT_DEVICE_UNKNOWN;
    uint32_t id = 0;  // vendor ID in the high 16 bits, product ID in the low
    uint32_t locId = 0;
    std::string serialNumber{};  // empty when the device has none
    std::string description{};

    bool opened() const { return (flags & FT_FLAGS_OPENED) != 0; }
    bool operator==(const DeviceInfo&) const = default;
};

// FT_OK with every device the driver lists, in index order; otherwise the failing call's status
// and `devices` emptied.
FtStatus ListDevices(FtDriver& driver, std::vector<DeviceInfo>* devices);

}  // namespace usb
