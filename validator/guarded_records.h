// Asking a module to fill the host's records, with guard bytes around each
// record, so that a module that writes outside one is caught rather than
// corrupting the caller.
#pragma once

#include <string>

#include "host_instance.h"
#include "module_properties.h"

namespace validator {

struct GuardedProperties {
    host::ModuleProperties properties;
    bool hostWordsTouched = false;  // the module wrote into the host's own fields
    bool wroteOutside = false;      // the module wrote before or behind the record
};

// getModuleProperties for module `index`, into a record that starts out
// cleared as a host passes it.
GuardedProperties readPropertiesGuarded(const host::ModuleEntries& entries, int32_t index);

struct GuardedPinInfo {
    SEPointerSized answer = 0;
    SEPinInfo info{};           // as the module left it, from a cleared record
    bool wroteOutside = false;  // the module wrote before or behind the record
};

// ModOpGetPinInfo for declaration index `index`.
GuardedPinInfo describePinGuarded(host::HostInstance& instance, int32_t index);

// Every declared pin, asked for from index 0 until the module answers 0.
// Answers false with `fault` saying what went wrong when the module writes
// outside a record or never stops answering.
bool describeAllPinsGuarded(host::HostInstance& instance, std::vector<host::PinDescription>& pins,
                            std::string& fault);

}  // namespace validator
