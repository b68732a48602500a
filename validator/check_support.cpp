/*
 * Helpers for figures in reports: a pin counts as a host pin when its hostIndex is 0 or more, and
 * seconds print with one decimal.
 */
#include "check_support.h"

#include <algorithm>
#include <cstdio>

#include "pin_description.h"

namespace validator {

int32_t hostPinCount(const std::vector<host::PinDescription>& pins) {
    return static_cast<int32_t>(
        std::count_if(pins.begin(), pins.end(), [](const host::PinDescription& pin) { return pin.hostIndex >= 0; }));
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

}  // namespace validator
