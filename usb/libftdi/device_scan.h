#pragma once
// The FTDI devices on libusb's list, as the vendor's driver numbers and describes them: the
// devices with one of FTDI's default IDs (0403:6001, 6010, 6011, 6014, 6015) in libusb's
// order, each with its chip type, IDs, location and strings. Looking opens a device only to
// read its string descriptors (no interface claimed, nothing written). The libftdi context and
// list handles are RAII objects here.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ftdi_context;
struct ftdi_device_list;
struct libusb_device;

namespace usb::libftdi {

struct ContextDeleter {
    void operator()(ftdi_context* ctx) const;
};
using ContextPtr = std::unique_ptr<ftdi_context, ContextDeleter>;

struct DeviceListDeleter {
    void operator()(ftdi_device_list* list) const;
};
using DeviceListPtr = std::unique_ptr<ftdi_device_list, DeviceListDeleter>;

// The devices found through `ctx`; each libusb_device stays valid while `list` lives. A
// negative libftdi result when libusb cannot list the bus.
int FindDevices(ftdi_context* ctx, DeviceListPtr* list, std::vector<libusb_device*>* devices);

struct DeviceDetail {
    uint32_t type = 0;         // the vendor's FT_DEVICE_* code
    uint32_t id = 0;           // vendor ID << 16 | product ID
    uint32_t locId = 0;        // bus number << 8 | device address: unique on the host at one time
    std::string serialNumber;  // both empty when the strings cannot be read (no access)
    std::string description;
};

// What the vendor's device list says of a device; the strings are read through `ctx`, which
// must not have a device open.
DeviceDetail DescribeDevice(ftdi_context* ctx, libusb_device* device);
uint32_t LocationOf(libusb_device* device);

}  // namespace usb::libftdi
