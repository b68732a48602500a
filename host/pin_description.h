// What a host knows of a module's declared pin, read once from the module's
// answer to ModOpGetPinInfo: the record itself, its texts, the declared and
// the host index, an enum pin's range and a file-name pin's extension; and
// the names of the codes, as reports show them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "se_records.h"

namespace host {

struct EnumRange {
    int minimum = 0;
    int maximum = 0;
};

// The range of an enum pin's extra text "range A,B", or nothing when the
// text is not of that form or A > B.
std::optional<EnumRange> parseEnumRange(const std::string& extra);

struct PinDescription {
    int32_t declarationIndex = 0;  // the index ModOpGetPinInfo was asked for
    int32_t hostIndex = -1;        // the host's index of the pin; -1 for one without a record
    SEPinInfo info{};  // the record as the module left it; its text fields point into the module
    std::string name;
    std::string defaultValue;
    std::string extra;
    std::optional<EnumRange> range;  // an enum pin's, when its extra text gives one
    std::string extension;           // a file-name text pin's, without the dot; else empty
};

// The description of the pin that the module described in `info` when asked
// for `declarationIndex`; its host index is given by numberHostPins.
PinDescription describedPin(int32_t declarationIndex, const SEPinInfo& info);

// Gives every declared pin, in declaration order, its host index: the next
// one for each pin with a record, -1 for a skipped one.
void numberHostPins(std::vector<PinDescription>& pins);

// The first of `pins` named `name`, of datatype `datatype` unless it is -1,
// that the host has a record of; null when there is none.
const PinDescription* findHostPin(const std::vector<PinDescription>& pins, const std::string& name,
                                  int32_t datatype = -1);

// The directions of pin a driver picks: the plain inputs, every pin the
// module reads (inputs and settings), or every pin.
enum class PinFlow { In, Read, Any };

// Whether a pin described by `info` is of `datatype` (any, for -1) and has a
// direction that `flow` picks.
bool pinHasRole(const SEPinInfo& info, int32_t datatype, PinFlow flow);

// The pins the host has a record of that pinHasRole picks, in host index
// order: the audio inputs a driver feeds, the text pins it names files on.
std::vector<const PinDescription*> hostPinsOf(const std::vector<PinDescription>& pins, int32_t datatype,
                                              PinFlow flow);

std::string datatypeName(int32_t datatype);    // "audio", "enum", ... or "code N"
std::string directionName(int32_t direction);  // "in", "out", "setting" or "code N"
std::string flagNames(int32_t flags);          // "FileName+AutoDuplicate", "-" for none

}  // namespace host
