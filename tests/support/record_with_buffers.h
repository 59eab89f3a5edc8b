#pragma once
// A configuration record with string buffers of its own, as a caller of FT_EE_Read or
// FT_EE_Program holds it: the header set (layout 2), the text fields on the buffers, every
// other field 0. A read's buffers are the sizes the vendor's driver writes into (64, 16, 64 and
// 16 bytes); a record that carries over-long strings to a write takes larger ones.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "usb/ft_types.h"

namespace testing_support {

template <std::size_t kTextSize = 64, std::size_t kSerialSize = 16>
struct RecordWithBuffers {
    RecordWithBuffers() {
        data.Signature2 = 0xFFFFFFFF;
        data.Version = 2;
        pointAtBuffers();
    }
    RecordWithBuffers(const RecordWithBuffers&) = delete;
    RecordWithBuffers& operator=(const RecordWithBuffers&) = delete;

    // Every field of `fields` but the text pointers, which stay on the buffers.
    void setFields(const usb::FtProgramData& fields) {
        data = fields;
        pointAtBuffers();
    }
    void setStrings(std::string_view m, std::string_view d, std::string_view s) {
        ASSERT_LT(m.size(), manufacturer.size());
        ASSERT_LT(d.size(), description.size());
        ASSERT_LT(s.size(), serialNumber.size());
        Copy(m, manufacturer.data());
        Copy(d, description.data());
        Copy(s, serialNumber.data());
    }

    usb::FtProgramData data{};
    std::array<char, kTextSize> manufacturer{};
    std::array<char, 16> manufacturerId{};
    std::array<char, kTextSize> description{};
    std::array<char, kSerialSize> serialNumber{};

  private:
    void pointAtBuffers() {
        data.Manufacturer = manufacturer.data();
        data.ManufacturerId = manufacturerId.data();
        data.Description = description.data();
        data.SerialNumber = serialNumber.data();
    }
    static void Copy(std::string_view text, char* buffer) {
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
    }
};

}  // namespace testing_support
