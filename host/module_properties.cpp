/*
 * Calls getModuleProperties on a guarded record and copies the texts into strings, so that the
 * result does not depend on the module's memory.
 */
#include "module_properties.h"

#include "guarded_records.h"

namespace host {

ModuleProperties readModuleProperties(const ModuleEntries& entries, int32_t index) {
    Guarded<SEModuleInfo> guarded;
    // Filled with a known byte so that the loop below can tell when the module changed one.
    std::memset(guarded.record.hostWords, guardByte, sizeof guarded.record.hostWords);
    ModuleProperties properties;
    properties.answer = entries.getModuleProperties(index, &guarded.record);
    const SEModuleInfo& info = guarded.record;
    properties.interfaceVersion = info.interfaceVersion;
    properties.name = info.name != nullptr ? info.name : "";
    properties.id = info.id != nullptr ? info.id : "";
    properties.about = info.about != nullptr ? info.about : "";
    properties.idIsName = info.name != nullptr && info.name == info.id;
    const unsigned char* hostBytes = reinterpret_cast<const unsigned char*>(info.hostWords);
    for (size_t i = 0; i < sizeof info.hostWords; ++i) {
        properties.hostWordsTouched = properties.hostWordsTouched || hostBytes[i] != guardByte;
    }
    // Checked last, so the other fields are filled even when a fault is set; callers should look
    // at the fault first.
    if (!guarded.intact()) {
        properties.fault = "getModuleProperties writes outside its record";
    }
    return properties;
}

}  // namespace host
