// A module file loaded the way the host loads it, and found to be a module
// of this interface before any command drives it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host_instance.h"
#include "module_model.h"

namespace vargo {

struct LoadedModule : host::ModuleModel {
    std::string path;  // as given on the command line

    // The host index of the declared pin `name` of datatype `datatype`.
    // Throws ToolError saying that the module is not a `role` (such as "player
    // module") when it has no such pin.
    int32_t hostIndexOf(const std::string& name, int32_t datatype, const std::string& role) const;
    const host::PinDescription& pinNamed(const std::string& name) const;
};

// Loads `path` and checks that it is a module of this interface: it exports
// both entries, describes module 0 with interface version 2230, creates an
// instance whose block has the interface's magic, and describes its pins
// without writing outside the records. Throws ToolError naming the file and
// the reason otherwise.
LoadedModule loadModule(const std::string& path);

}  // namespace vargo
