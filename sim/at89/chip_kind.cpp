#include "sim/at89/chip_kind.h"

#include <array>
#include <cctype>

namespace sim::at89 {

namespace {

struct KindName {
    ChipKind kind;
    std::string_view name;
    std::string_view shortName;
};

constexpr std::array<KindName, 4> kKindNames{{
    {ChipKind::AT89S51, "AT89S51", "S51"},
    {ChipKind::AT89S52, "AT89S52", "S52"},
    {ChipKind::AT89S8253, "AT89S8253", "S8253"},
    {ChipKind::None, "none", ""},
}};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string_view chipKindName(ChipKind kind) {
    for (const auto& entry : kKindNames) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    return "none";
}

std::optional<ChipKind> chipKindFromName(std::string_view name) {
    for (const auto& entry : kKindNames) {
        if (equalsIgnoringCase(name, entry.name) || equalsIgnoringCase(name, entry.shortName)) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

}  // namespace sim::at89
