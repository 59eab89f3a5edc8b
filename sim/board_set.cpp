#include "sim/board_set.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "sim/at89/chip_factory.h"
#include "sim/ft232r_eeprom.h"

namespace sim {

std::string BoardSerialNumber(std::size_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "SIM%05zu", n);
    return text;
}

std::unique_ptr<SimDriver> MakeBoardSet(std::size_t count, at89::ChipKind kind,
                                        common::Clock* sharedClock, BoardSettings settings) {
    if (count < 1 || count > kMaxBoards) {
        throw std::invalid_argument("a set of simulated boards has 1 to 16 boards");
    }
    std::vector<std::unique_ptr<common::Clock>> clocks;
    std::vector<std::unique_ptr<SimBoard>> boards;
    for (std::size_t n = 1; n <= count; ++n) {
        common::Clock* clock = sharedClock;
        if (clock == nullptr) {
            clocks.push_back(std::make_unique<common::ManualClock>());
            clock = clocks.back().get();
        }
        auto board = std::make_unique<SimBoard>(*clock, at89::makeTarget(kind), settings);
        board->setConfigEeprom(
            std::make_unique<Ft232rEeprom>(Ft232rEeprom::FactoryImage(BoardSerialNumber(n))));
        // Plugged in again, so that it enumerates with its own serial number.
        board->unplug();
        board->plug();
        boards.push_back(std::move(board));
    }
    return std::make_unique<SimDriver>(std::move(boards), std::move(clocks));
}

}  // namespace sim
