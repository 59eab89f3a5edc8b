#pragma once
// The forwarding driver of usb/ under the name the tests know it by.

#include "usb/forwarding_driver.h"

namespace testing_support {

using ForwardingDriver = usb::ForwardingDriver;

}  // namespace testing_support
