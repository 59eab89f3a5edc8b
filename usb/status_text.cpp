#include "usb/status_text.h"

#include <array>
#include <string_view>

namespace usb {

namespace {
constexpr std::array<std::string_view, 18> kStatusTexts = {
    "",
    " - Neplatný handle...",
    " - Zařízení nenalezeno...",
    " - Zařízení není otevřeno...",
    " - Obecná IO chyba...",
    " - Nedostatek prostředků...",
    " - Neplatný parametr...",
    " - Neplatný baud rate...",
    " - Zařízení neotevřeno pro mazání...",
    " - Zařízení neotevřeno pro zápis...",
    " - Zápis do zařízení se nezdařil...",
    " - Čtení EEPROM se nezdařilo...",
    " - Zápis na EEPROM se nezdařil...",
    " - Vymazání EEPROM se nezdařilo...",
    " - EEPROM nepřipojena...",
    " - EEPROM nenastavena...",
    " - Neplatné argumenty...",
    " - Neznámá chyba...",
};
}  // namespace

std::string StatusText(FtStatus status) {
    if (status < kStatusTexts.size()) {
        return std::string(kStatusTexts[status]);
    }
    return " - Chyba ovladače číslo " + std::to_string(status) + "...";
}

}  // namespace usb
