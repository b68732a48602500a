/*
 * Calls a module's entry points with records laid between two guard zones and reports whether a
 * byte around them changed. A new Guarded record is made for each call, the module fills it, and
 * the contents are copied out together with the verdict of intact(). describeAllPinsGuarded builds
 * on describePinGuarded: it walks the indices upward and copies the module's texts into strings of
 * its own.
 */
#include "guarded_records.h"

#include <cstring>

namespace validator {
namespace {

constexpr unsigned char guardByte = 0xA5;
constexpr size_t guardSize = 64;
// Far more pins than any module of this interface declares.
constexpr int32_t maxDeclaredPins = 4096;

// Record must be a plain type, since the constructor clears it with memset. Its size is a multiple
// of its alignment and the guards are byte arrays, so `behind` starts at the very next byte after
// the record.
template <typename Record>
struct Guarded {
    unsigned char before[guardSize];
    Record record;
    unsigned char behind[guardSize];

    Guarded() {
        std::memset(before, guardByte, guardSize);
        std::memset(&record, 0, sizeof record);
        std::memset(behind, guardByte, guardSize);
    }
    bool intact() const {
        for (size_t i = 0; i < guardSize; ++i) {
            if (before[i] != guardByte || behind[i] != guardByte) {
                return false;
            }
        }
        return true;
    }
};

std::string textAt(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

GuardedProperties readPropertiesGuarded(const host::ModuleEntries& entries, int32_t index) {
    Guarded<SEModuleInfo> guarded;
    // Filled after the constructor has cleared the record, so that a module that stores zeros in
    // these words is noticed too.
    std::memset(guarded.record.hostWords, guardByte, sizeof guarded.record.hostWords);
    GuardedProperties result;
    host::ModuleProperties& properties = result.properties;
    properties.answer = entries.getModuleProperties(index, &guarded.record);
    const SEModuleInfo& info = guarded.record;
    properties.interfaceVersion = info.interfaceVersion;
    properties.name = textAt(info.name);
    properties.id = textAt(info.id);
    properties.about = textAt(info.about);
    // Compares addresses, not text: equal strings at two different addresses give false.
    properties.idIsName = info.name != nullptr && info.name == info.id;
    const unsigned char* hostBytes = reinterpret_cast<const unsigned char*>(info.hostWords);
    for (size_t i = 0; i < sizeof info.hostWords; ++i) {
        result.hostWordsTouched = result.hostWordsTouched || hostBytes[i] != guardByte;
    }
    result.wroteOutside = !guarded.intact();
    return result;
}

GuardedPinInfo describePinGuarded(host::HostInstance& instance, int32_t index) {
    Guarded<SEPinInfo> guarded;
    GuardedPinInfo result;
    result.answer = instance.dispatch(ModOpGetPinInfo, index, 0, &guarded.record);
    result.info = guarded.record;
    result.wroteOutside = !guarded.intact();
    return result;
}

bool describeAllPinsGuarded(host::HostInstance& instance, std::vector<host::PinDescription>& pins,
                            std::string& fault) {
    pins.clear();
    for (int32_t index = 0; index < maxDeclaredPins; ++index) {
        const GuardedPinInfo described = describePinGuarded(instance, index);
        // Tested before the answer, so that a stray write during the last call, the one that
        // answers 0, still fails the walk. `pins` then keeps the pins read before this one.
        if (described.wroteOutside) {
            fault = "it writes outside the SEPinInfo record when describing pin " + std::to_string(index);
            return false;
        }
        if (described.answer == 0) {
            return true;
        }
        host::PinDescription pin;
        pin.declarationIndex = index;
        pin.info = described.info;
        pin.name = textAt(described.info.name);
        pin.defaultValue = textAt(described.info.defaultValue);
        pin.extra = textAt(described.info.extra);
        pins.push_back(pin);
    }
    fault = "it describes more than " + std::to_string(maxDeclaredPins) + " pins";
    return false;
}

}  // namespace validator
