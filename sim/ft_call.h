#pragma once
// The vendor-driver functions as the simulated board counts, logs and fails them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "usb/ft_types.h"

namespace sim {

enum class FtCall : uint8_t {
    Open,
    Close,
    Read,
    Write,
    ResetDevice,
    SetBaudRate,
    SetDataCharacteristics,
    SetFlowControl,
    Purge,
    GetQueueStatus,
    SetBitMode,
    CyclePort,
    EE_Read,
    EE_Program,
    OpenEx,
    CreateDeviceInfoList,
    GetDeviceInfoDetail,
};
inline constexpr std::size_t kFtCallCount = 17;

// "FT_Open", "FT_SetBitMode", ...
std::string_view ftCallName(FtCall call);
// The call of that name, with or without the "FT_" prefix ("SetBitMode", "FT_SetBitMode").
std::optional<FtCall> ftCallFromName(std::string_view name);

// One call as the simulated driver saw it. `args` are the call's scalar arguments in the
// vendor's order (Open: index; OpenEx: flags; GetDeviceInfoDetail: index; Read/Write: count;
// SetBaudRate: baud; SetDataCharacteristics: word length, stop bits, parity; SetFlowControl: mode,
// xon, xoff; Purge: mask; SetBitMode: mask, mode), 0 where the call has fewer. `result` is the
// count the call reported (bytes read or written, queue length), `handle` the handle's number (0
// for Open and for a null handle).
struct CallRecord {
    FtCall call = FtCall::Open;
    uint64_t handle = 0;
    std::array<uint32_t, 3> args{};
    uint32_t result = 0;
    usb::FtStatus status = usb::FT_OK;
    bool operator==(const CallRecord&) const = default;
};

// "FT_SetBitMode(0xC8, 0x04) = 0", for test failure messages.
std::string describe(const CallRecord& record);

}  // namespace sim
