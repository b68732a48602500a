/*
 * Turns the raw pin records of a module into descriptions, numbers them as the host counts them,
 * and searches and names them. describedPin() handles one record; numberHostPins() then needs the
 * whole list in declaration order, because an index depends on the pins before it. The searches
 * rely on that numbering and pass over pins whose host index is negative. The naming functions
 * give unknown codes as numbers instead of failing.
 */
#include "pin_description.h"

#include <cstdlib>

namespace host {

const PinDescription* findHostPin(const std::vector<PinDescription>& pins, const std::string& name,
                                  int32_t datatype) {
    for (const PinDescription& pin : pins) {
        if (pin.name == name && (datatype < 0 || pin.info.datatype == datatype) && pin.hostIndex >= 0) {
            return &pin;
        }
    }
    return nullptr;
}

// A negative datatype matches every pin. Read differs from In by also taking settings, and
// whatever else is not an output.
bool pinHasRole(const SEPinInfo& info, int32_t datatype, PinFlow flow) {
    if (datatype >= 0 && info.datatype != datatype) {
        return false;
    }
    switch (flow) {
    case PinFlow::In:
        return info.direction == PinDirIn;
    case PinFlow::Read:
        return info.direction != PinDirOut;
    case PinFlow::Any:
        return true;
    }
    return false;
}

std::vector<const PinDescription*> hostPinsOf(const std::vector<PinDescription>& pins, int32_t datatype,
                                              PinFlow flow) {
    // The pointers lead into the caller's list, so they hold only until that list is changed or
    // destroyed.
    std::vector<const PinDescription*> picked;
    for (const PinDescription& pin : pins) {
        if (pin.hostIndex >= 0 && pinHasRole(pin.info, datatype, flow)) {
            picked.push_back(&pin);
        }
    }
    return picked;
}

std::string datatypeName(int32_t datatype) {
    switch (datatype) {
    case PinTypeEnum:
        return "enum";
    case PinTypeText:
        return "text";
    case PinTypeMidi:
        return "midi";
    case PinTypeBool:
        return "bool";
    case PinTypeAudio:
        return "audio";
    case PinTypeFloat:
        return "float";
    case PinTypeInt:
        return "int";
    default:
        return "code " + std::to_string(datatype);
    }
}

std::string directionName(int32_t direction) {
    switch (direction) {
    case PinDirIn:
        return "in";
    case PinDirOut:
        return "out";
    case PinDirSetting:
        return "setting";
    default:
        return "code " + std::to_string(direction);
    }
}

std::string flagNames(int32_t flags) {
    static const struct {
        int32_t bit;
        const char* name;
    } known[] = {{PinFlagAutoDuplicate, "AutoDuplicate"},
                 {PinFlagFileName, "FileName"},
                 {PinFlagNoRecord, "NoRecord"},
                 {PinFlagKeepRecord, "KeepRecord"}};
    std::string names;
    // Known bits are cleared as they are named, and what remains is added as one decimal number so
    // that no flag is lost. A pin with the first two flags reads AutoDuplicate+FileName, one with
    // none reads as a dash.
    int32_t rest = flags;
    for (const auto& flag : known) {
        if ((flags & flag.bit) != 0) {
            names += (names.empty() ? "" : "+") + std::string(flag.name);
            rest &= ~flag.bit;
        }
    }
    if (rest != 0) {
        names += (names.empty() ? "" : "+") + std::to_string(rest);
    }
    return names.empty() ? "-" : names;
}

void numberHostPins(std::vector<PinDescription>& pins) {
    int32_t next = 0;
    for (PinDescription& pin : pins) {
        // Skipped pins use up no number: if the second of three pins is skipped, the indices are
        // 0, -1 and 1.
        pin.hostIndex = isSkippedPin(pin.info) ? -1 : next++;
    }
}

PinDescription describedPin(int32_t declarationIndex, const SEPinInfo& info) {
    PinDescription pin;
    pin.declarationIndex = declarationIndex;
    pin.info = info;
    // A std::string must not be built from a null pointer, so a text the module leaves out becomes
    // empty.
    pin.name = info.name != nullptr ? info.name : "";
    pin.defaultValue = info.defaultValue != nullptr ? info.defaultValue : "";
    pin.extra = info.extra != nullptr ? info.extra : "";
    // What the extra text means depends on the datatype: a range for an enum, a file extension for
    // a text pin flagged as a file name. For other pins it is only kept as it stands.
    if (info.datatype == PinTypeEnum) {
        pin.range = parseEnumRange(pin.extra);
    }
    if (info.datatype == PinTypeText && (info.flags & PinFlagFileName) != 0) {
        pin.extension = pin.extra;
    }
    return pin;
}

// Accepts the prefix, two decimal numbers and a comma between them, with nothing after. For "range
// 0,15" the first strtol stops at the comma and the second at the terminating zero, giving 0 and
// 15.
std::optional<EnumRange> parseEnumRange(const std::string& extra) {
    const std::string prefix = "range ";
    if (extra.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    const char* text = extra.c_str() + prefix.size();
    char* end = nullptr;
    const long minimum = std::strtol(text, &end, 10);
    if (end == text || *end != ',') {
        return std::nullopt;
    }
    text = end + 1;
    const long maximum = std::strtol(text, &end, 10);
    // The limits are those of the 16-bit value an enum pin holds. A number too long for strtol
    // comes back as the largest or smallest long and so fails here too, as does "range 5,2", whose
    // minimum exceeds its maximum.
    if (end == text || *end != '\0' || minimum > maximum || minimum < -32768 || maximum > 32767) {
        return std::nullopt;
    }
    return EnumRange{static_cast<int>(minimum), static_cast<int>(maximum)};
}

}  // namespace host
