#pragma once
// The parts of a particular chip beyond the standard core: special function registers the core
// does not own (watchdog, EEPROM control, ...) and what sits behind MOVX. The core asks the
// extension first; a call that returns false falls back to the core's own behaviour.

#include <cstdint>

namespace sim::mcs51 {

class ChipExtension {
  public:
    virtual ~ChipExtension() = default;

    // Only for SFR addresses the core does not implement itself. Unclaimed addresses keep the
    // written value as plain storage.
    virtual bool readSfr(std::uint8_t /*addr*/, std::uint8_t& /*value*/) { return false; }
    virtual bool writeSfr(std::uint8_t /*addr*/, std::uint8_t /*value*/) { return false; }

    // MOVX. Unclaimed accesses go to the core's XRAM (or read FF when it has none).
    virtual bool readXdata(std::uint16_t /*addr*/, std::uint8_t& /*value*/) { return false; }
    virtual bool writeXdata(std::uint16_t /*addr*/, std::uint8_t /*value*/) { return false; }
};

}  // namespace sim::mcs51
