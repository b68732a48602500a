// Reading a module's pin descriptions: names of the codes, host indices
// and the ranges of enum pins.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host_instance.h"

namespace validator {

std::string datatypeName(int32_t datatype);    // "audio", "enum", ... or "code N"
std::string directionName(int32_t direction);  // "in", "out", "setting" or "code N"
std::string flagNames(int32_t flags);          // "FileName+AutoDuplicate", "-" for none

// The host index of each declared pin, -1 for a skipped one.
std::vector<int32_t> hostIndices(const std::vector<host::PinDescription>& pins);

struct EnumRange {
    int minimum = 0;
    int maximum = 0;
};

// The range of an enum pin's extra text "range A,B", or nothing when the
// text is not of that form or A > B.
std::optional<EnumRange> parseEnumRange(const std::string& extra);

}  // namespace validator
