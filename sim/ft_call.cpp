#include "sim/ft_call.h"

#include <cstdio>

namespace sim {

namespace {

// Name and how many of the scalar arguments the call has.
struct CallShape {
    std::string_view name;
    int args;
};

constexpr std::array<CallShape, kFtCallCount> kShapes{{
    {"FT_Open", 1},
    {"FT_Close", 0},
    {"FT_Read", 1},
    {"FT_Write", 1},
    {"FT_ResetDevice", 0},
    {"FT_SetBaudRate", 1},
    {"FT_SetDataCharacteristics", 3},
    {"FT_SetFlowControl", 3},
    {"FT_Purge", 1},
    {"FT_GetQueueStatus", 0},
    {"FT_SetBitMode", 2},
    {"FT_CyclePort", 0},
    {"FT_EE_Read", 0},
    {"FT_EE_Program", 0},
    {"FT_OpenEx", 1},
    {"FT_CreateDeviceInfoList", 0},
    {"FT_GetDeviceInfoDetail", 1},
}};

}  // namespace

std::string_view ftCallName(FtCall call) {
    return kShapes.at(static_cast<std::size_t>(call)).name;
}

std::optional<FtCall> ftCallFromName(std::string_view name) {
    for (std::size_t i = 0; i < kShapes.size(); ++i) {
        const std::string_view full = kShapes[i].name;
        if (name == full || name == full.substr(3)) {
            return static_cast<FtCall>(i);
        }
    }
    return std::nullopt;
}

std::string describe(const CallRecord& record) {
    const CallShape& shape = kShapes.at(static_cast<std::size_t>(record.call));
    std::string text(shape.name);
    text += '(';
    for (int i = 0; i < shape.args; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%s0x%X", i ? ", " : "",
                      static_cast<unsigned>(record.args[static_cast<std::size_t>(i)]));
        text += number;
    }
    text += ") = " + std::to_string(record.status);
    if (record.call == FtCall::Read || record.call == FtCall::Write ||
        record.call == FtCall::GetQueueStatus) {
        text += ", count " + std::to_string(record.result);
    }
    return text;
}

}  // namespace sim
