#include "usb/libftdi/device_scan.h"

#include <ftdi.h>
#include <libusb.h>

#include <array>

#include "usb/ft_types.h"

namespace usb::libftdi {

namespace {

// The vendor's chip type by the device release number, which FTDI's chips report as their
// type (AN_232R-01 and the chips' datasheets: 0x0600 on the FT232R).
struct ChipRelease {
    uint16_t bcdDevice;
    uint32_t type;
};

constexpr std::array kChipReleases{
    ChipRelease{0x0200, FT_DEVICE_AM},    ChipRelease{0x0400, FT_DEVICE_BM},
    ChipRelease{0x0500, FT_DEVICE_2232C}, ChipRelease{0x0600, FT_DEVICE_232R},
    ChipRelease{0x0700, FT_DEVICE_2232H}, ChipRelease{0x0800, FT_DEVICE_4232H},
    ChipRelease{0x0900, FT_DEVICE_232H},
};

}  // namespace

void ContextDeleter::operator()(ftdi_context* ctx) const {
    if (ctx->usb_dev != nullptr) {
        ftdi_usb_close(ctx);
    }
    ftdi_free(ctx);
}

void DeviceListDeleter::operator()(ftdi_device_list* list) const {
    ftdi_list_free(&list);
}

int FindDevices(ftdi_context* ctx, DeviceListPtr* list, std::vector<libusb_device*>* devices) {
    devices->clear();
    ftdi_device_list* found = nullptr;
    // Vendor and product 0 ask for every default ID.
    const int count = ftdi_usb_find_all(ctx, &found, 0, 0);
    list->reset(found);
    for (ftdi_device_list* entry = found; count > 0 && entry != nullptr; entry = entry->next) {
        devices->push_back(entry->dev);
    }
    return count;
}

uint32_t LocationOf(libusb_device* device) {
    return static_cast<uint32_t>(libusb_get_bus_number(device)) << 8 |
           libusb_get_device_address(device);
}

DeviceDetail DescribeDevice(ftdi_context* ctx, libusb_device* device) {
    DeviceDetail detail;
    detail.type = FT_DEVICE_UNKNOWN;
    detail.locId = LocationOf(device);
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) == 0) {
        detail.id = static_cast<uint32_t>(descriptor.idVendor) << 16 | descriptor.idProduct;
        for (const ChipRelease& release : kChipReleases) {
            if (release.bcdDevice == descriptor.bcdDevice) {
                detail.type = release.type;
            }
        }
    }
    std::array<char, kFtSerialNumberSize> serial{};
    std::array<char, kFtDescriptionSize> description{};
    const auto read = [&](char* serialOut, int serialSize) {
        return ftdi_usb_get_strings(ctx, device, nullptr, 0, description.data(),
                                    static_cast<int>(description.size()), serialOut,
                                    serialSize) == 0;
    };
    // A chip whose EEPROM enables no serial number has no such string, and libftdi then
    // fails the whole read: the description is read alone.
    if (read(serial.data(), static_cast<int>(serial.size()))) {
        detail.serialNumber = serial.data();
        detail.description = description.data();
    } else if (read(nullptr, 0)) {
        detail.description = description.data();
    }
    return detail;
}

}  // namespace usb::libftdi
