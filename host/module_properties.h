// Reading a module library's description through getModuleProperties, into
// a guarded record as a host passes it.
#pragma once

#include <string>

#include "module_file.h"

namespace host {

struct ModuleProperties {
    int32_t answer = 0;            // getModuleProperties' result
    int32_t interfaceVersion = 0;  // as written by the module
    std::string name;
    std::string id;
    std::string about;
    bool idIsName = false;          // the ID field holds the same address as the name
    bool hostWordsTouched = false;  // the module wrote into the host's own fields
    std::string fault;              // empty unless the module wrote before or behind the record
};

// Asks for module `index`. Texts the module does not point at read empty.
ModuleProperties readModuleProperties(const ModuleEntries& entries, int32_t index = 0);

}  // namespace host
