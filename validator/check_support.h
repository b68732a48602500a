// Small things several checks share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_instance.h"
#include "quoted_text.h"

namespace validator {

using host::hexWord;

// How many of the declared pins are host pins.
int32_t hostPinCount(const std::vector<host::PinDescription>& pins);

// "1.5" for 1.46: seconds as a report shows them.
std::string secondsText(double seconds);

}  // namespace validator
