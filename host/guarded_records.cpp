/*
 * Asks an instance for its pin descriptions one index at a time, each into a record between guard
 * bytes, and collects them until the module answers 0 or a fault stops the reading.
 */
#include "guarded_records.h"

#include "host_instance.h"

namespace host {

GuardedPinInfo describePinGuarded(HostInstance& instance, int32_t index) {
    Guarded<SEPinInfo> guarded;
    GuardedPinInfo result;
    result.answer = instance.dispatch(ModOpGetPinInfo, index, 0, &guarded.record);
    // The record is copied out even when the guards were damaged, so callers look at the fault
    // before using it.
    result.info = guarded.record;
    if (!guarded.intact()) {
        result.fault = "it writes outside the SEPinInfo record when describing pin " + std::to_string(index);
    }
    return result;
}

PinReading readPinDescriptions(HostInstance& instance) {
    PinReading reading;
    for (int32_t index = 0; index < maxDeclaredPins; ++index) {
        const GuardedPinInfo described = describePinGuarded(instance, index);
        if (!described.fault.empty()) {
            reading.fault = described.fault;
            break;
        }
        if (described.answer == 0) {
            break;
        }
        reading.pins.push_back(describedPin(index, described.info));
        if (index + 1 == maxDeclaredPins) {
            reading.fault = "it describes more than " + std::to_string(maxDeclaredPins) + " pins";
        }
    }
    // Numbering also runs after a fault, so the pins read until then still have their host
    // indexes.
    numberHostPins(reading.pins);
    return reading;
}

}  // namespace host
