#include "module_properties.h"

namespace host {

ModuleProperties readModuleProperties(const ModuleEntries& entries, int32_t index) {
    SEModuleInfo info{};
    ModuleProperties properties;
    properties.answer = entries.getModuleProperties(index, &info);
    properties.interfaceVersion = info.interfaceVersion;
    properties.name = info.name != nullptr ? info.name : "";
    properties.id = info.id != nullptr ? info.id : "";
    properties.about = info.about != nullptr ? info.about : "";
    properties.idIsName = info.name != nullptr && info.name == info.id;
    return properties;
}

}  // namespace host
