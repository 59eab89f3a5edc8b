#include "usb/device_list.h"

#include <array>
#include <cstring>

namespace usb {

FtStatus ListDevices(FtDriver& driver, std::vector<DeviceInfo>* devices) {
    devices->clear();
    uint32_t count = 0;
    if (const FtStatus status = driver.CreateDeviceInfoList(&count); status != FT_OK) {
        return status;
    }
    for (uint32_t index = 0; index < count; ++index) {
        DeviceInfo info;
        info.index = index;
        std::array<char, kFtSerialNumberSize> serial{};
        std::array<char, kFtDescriptionSize> description{};
        FtHandle handle = nullptr;
        const FtStatus status =
            driver.GetDeviceInfoDetail(index, &info.flags, &info.type, &info.id, &info.locId,
                                       serial.data(), description.data(), &handle);
        if (status != FT_OK) {
            devices->clear();
            return status;
        }
        // The driver ends each text with a NUL; one that does not is cut at the buffer's end.
        info.serialNumber.assign(serial.data(), strnlen(serial.data(), serial.size()));
        info.description.assign(description.data(),
                                strnlen(description.data(), description.size()));
        devices->push_back(std::move(info));
    }
    return FT_OK;
}

}  // namespace usb
