#pragma once
// The texts of the status line, toolkit-free, for the main window and the command line: the
// prefix of each kind the engine reports (IspHost::SetStatus), followed by the percentage and
// "%".

#include <array>
#include <string_view>

namespace programmer {

inline constexpr std::array<std::string_view, 5> kStatusPrefixes{
    "", "Stav mazání: ", "Stav zápisu: ", "Stav ověření: ", "Stav čtení: "};

// Empty for kind 0 (the status line is cleared) and for unknown kinds.
inline std::string_view StatusPrefix(int kind) {
    return kind > 0 && kind < static_cast<int>(kStatusPrefixes.size())
               ? kStatusPrefixes[static_cast<size_t>(kind)]
               : std::string_view{};
}

}  // namespace programmer
