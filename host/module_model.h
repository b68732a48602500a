// A module file as a host knows it before driving it: loaded, its
// properties read once, and its pins read once from a first instance, which
// is then closed. Every host side that drives a module file (vargo's
// commands, the benchmarks) starts from here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "module_file.h"
#include "module_properties.h"
#include "pin_description.h"

namespace host {

struct ModuleModel {
    std::unique_ptr<ModuleFile> file;
    ModuleProperties properties;
    std::vector<PinDescription> pins;  // every declared pin

    const ModuleEntries& entries() const { return file->entries(); }
    // The first declared pin named `name`, of datatype `datatype` unless it
    // is -1, that the host has a record of; null when there is none.
    const PinDescription* hostPin(const std::string& name, int32_t datatype = -1) const;
    // The first declared pin named `name`, record or not; null when none.
    const PinDescription* declaredPin(const std::string& name) const;
};

// A model loaded, or why the file is no module for this program.
struct ModelLoad {
    std::unique_ptr<ModuleModel> model;  // null unless `fault` is empty
    // What stopped the loading: the loader's "PATH: why" when it refused the
    // file or an entry is missing, else what the module did, such as "not a
    // module of this interface: getModuleProperties refuses module 0".
    std::string fault;
};

// Loads the module file at `path` (as the loader takes it) and reads what a
// host reads first. An instance that misbehaves while its pins are read is
// left unclosed.
ModelLoad loadModuleModel(const std::string& path);

}  // namespace host
