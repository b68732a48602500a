// The records a host lends a module to fill, with guard bytes around each,
// so that a module that writes outside one is caught rather than corrupting
// the host. Every reading of the module's properties and pin descriptions
// goes through here.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "pin_description.h"

namespace host {

class HostInstance;

constexpr unsigned char guardByte = 0xA5;

// A record, cleared as a host passes it, between two runs of guard bytes.
template <typename Record>
struct Guarded {
    static constexpr size_t guardSize = 64;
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

struct GuardedPinInfo {
    SEPointerSized answer = 0;
    SEPinInfo info{};   // as the module left it, from a cleared record
    std::string fault;  // empty unless the module wrote before or behind the record
};

// ModOpGetPinInfo for declaration index `index`.
GuardedPinInfo describePinGuarded(HostInstance& instance, int32_t index);

// Far more pins than any module of this interface declares; guards against
// one that never stops answering ModOpGetPinInfo.
constexpr int32_t maxDeclaredPins = 4096;

struct PinReading {
    std::vector<PinDescription> pins;  // every pin described before the reading stopped
    std::string fault;                 // empty when the module answered 0 after its last pin
};

// Every declared pin, asked for from index 0 until the module answers 0,
// each with its host index. Stops with `fault` saying what went wrong when
// the module writes outside a record or never stops answering.
PinReading readPinDescriptions(HostInstance& instance);

}  // namespace host
