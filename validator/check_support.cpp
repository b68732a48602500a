#include "check_support.h"

#include <algorithm>
#include <cstdio>

#include "pin_facts.h"

namespace validator {

std::string hexWord(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}

int32_t hostPinCount(const std::vector<host::PinDescription>& pins) {
    const std::vector<int32_t> indices = hostIndices(pins);
    return static_cast<int32_t>(std::count_if(indices.begin(), indices.end(), [](int32_t i) { return i >= 0; }));
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

}  // namespace validator
