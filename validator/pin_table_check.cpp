// Every declared pin is described within its record, with a name, known
// codes, an enum range that holds its default and a variable of its own.
#include <cstdlib>
#include <cstring>
#include <set>

#include "checks.h"
#include "guarded_records.h"
#include "pin_description.h"
#include "quoted_text.h"
#include "unclosed_instances.h"

namespace validator {
namespace {

// Creates one instance, reads its whole pin table, then judges the pins in order and stops at the
// first that breaks a rule. The fault function looks at a single pin and answers an empty text
// when nothing is wrong, or else the end of a sentence that the caller starts with the pin's index
// and quoted name. Sharing of variables can only be seen across pins, so the caller tests that
// itself with a set that lives for the whole loop.
std::string pinDescriptionFault(const host::PinDescription& pin) {
    static const std::set<int32_t> datatypes = {PinTypeEnum,  PinTypeText,  PinTypeMidi, PinTypeBool,
                                                PinTypeAudio, PinTypeFloat, PinTypeInt};
    static const std::set<int32_t> directions = {PinDirIn, PinDirOut, PinDirSetting};
    const SEPinInfo& info = pin.info;
    if (pin.name.empty()) {
        return "has no name";
    }
    if (datatypes.count(info.datatype) == 0) {
        return "has the unknown datatype " + std::to_string(info.datatype);
    }
    if (directions.count(info.direction) == 0) {
        return "has the unknown direction " + std::to_string(info.direction);
    }
    if (info.reserved != 0) {
        return "writes the reserved word of its record";
    }
    if ((info.flags & PinFlagFileName) != 0 && info.datatype != PinTypeText) {
        return "is marked as a file name but is no text pin";
    }
    if (info.datatype == PinTypeEnum) {
        const std::optional<host::EnumRange> range = host::parseEnumRange(pin.extra);
        if (!range) {
            return "is an enum pin without a range \"range A,B\" (extra is " + host::quotedText(pin.extra) + ")";
        }
        const long value = std::strtol(pin.defaultValue.c_str(), nullptr, 10);
        // A null default in the record skips this test. Both ends of the range are allowed: with
        // extra "range 0,3" a default of "3" passes and "4" is a fault. strtol reads text that
        // does not begin with a number as 0.
        if (info.defaultValue != nullptr && (value < range->minimum || value > range->maximum)) {
            return "has the default " + pin.defaultValue + " outside its range";
        }
    }
    return "";
}

}  // namespace

CheckOutcome checkPinTable(CheckContext& context) {
    const host::ModuleEntries& entries = context.entries();
    context.trail().note("makeModule(0, 1)");
    host::HostInstance instance(entries);
    if (!instance.created()) {
        return fail("makeModule(0, 1) refuses to create an instance");
    }
    context.trail().note("ModOpGetPinInfo from pin 0 until it answers 0");
    const host::PinReading reading = host::readPinDescriptions(instance);
    const std::vector<host::PinDescription>& pins = reading.pins;
    if (!reading.fault.empty()) {
        host::leaveUnclosed(instance.abandon());  // a module that writes outside its records is not asked to close
        return fail(reading.fault);
    }
    std::set<void*> variables;
    for (const host::PinDescription& pin : pins) {
        const std::string index = std::to_string(pin.declarationIndex);
        const std::string wrong = pinDescriptionFault(pin);
        if (!wrong.empty()) {
            return fail("pin " + index + " " + host::quotedText(pin.name) + " " + wrong);
        }
        // Null variables are passed over, so several pins may have none. The second member of
        // insert's answer is false when the address is already in the set, so of two pins with one
        // address the later is reported.
        if (pin.info.variable != nullptr && !variables.insert(pin.info.variable).second) {
            return fail("pin " + index + " " + host::quotedText(pin.name) + " shares its variable with another pin");
        }
    }
    // Noted ahead of the return because the local instance is destroyed only after the result is
    // built.
    context.trail().note("ModOpClose");
    return pass(std::to_string(pins.size()) +
                " pins with names, known datatypes and directions, enum ranges and their own variables");
}

}  // namespace validator
