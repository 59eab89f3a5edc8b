#pragma once
// The FT232R's configuration EEPROM as the simulated board keeps it. FT_EE_Read and
// FT_EE_Program of the simulated driver come here; the identity a re-enumerated device shows
// (strings, IDs, maximum current) comes from here too.

#include "usb/ft_types.h"

namespace sim {

class ConfigEeprom {
  public:
    virtual ~ConfigEeprom() = default;
    virtual usb::FtStatus read(usb::FtProgramData* data) = 0;
    virtual usb::FtStatus program(const usb::FtProgramData* data) = 0;
};

}  // namespace sim
