#pragma once

#include <string>

#include "usb/ft_types.h"

namespace usb {

// The Czech text that follows a driver call's label in an error dialog, e.g. " - Zařízení
// nenalezeno..." for status 2. Statuses above 17 get a text that names their number.
std::string StatusText(FtStatus status);

}  // namespace usb
