#pragma once
// Which target microcontroller sits on the simulated board.

#include <optional>
#include <string_view>

namespace sim::at89 {

enum class ChipKind { AT89S51, AT89S52, AT89S8253, None };

// "AT89S51", "AT89S52", "AT89S8253" or "none".
std::string_view chipKindName(ChipKind kind);
// Accepts the names above in any letter case; also "S51", "S52", "S8253" and "" for none.
std::optional<ChipKind> chipKindFromName(std::string_view name);

}  // namespace sim::at89
