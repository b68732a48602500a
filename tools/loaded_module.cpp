#include "loaded_module.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "guarded_records.h"
#include "path_text.h"
#include "pin_facts.h"
#include "tool_error.h"
#include "unclosed_instances.h"

namespace vargo {

using validator::datatypeName;
using validator::describeAllPinsGuarded;
using validator::hostIndices;
using validator::leaveUnclosed;
using validator::readPropertiesGuarded;
using validator::GuardedProperties;
namespace {

std::string hexWord(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}

// The loader's messages name the file, often twice; the command names it once.
std::string withoutPath(std::string message, const std::string& path) {
    const std::string prefix = path + ": ";
    for (size_t at = message.find(prefix); at != std::string::npos; at = message.find(prefix)) {
        message.erase(at, prefix.size());
    }
    return message;
}

}  // namespace

LoadedModule loadModule(const std::string& path) {
#if defined(_WIN32)
    // No Windows file name holds a "?": this one stands for a character of
    // the folder vargo lies in that the system's code page cannot spell.
    if (path.find('?') != std::string::npos) {
        throw ToolError(path, "this name cannot be given to the modules: they take 8-bit file names in the system's "
                              "code page, which has no place for some of its characters; move vargo and the module "
                              "files to a folder whose name it can spell, or name the module file with --player or "
                              "--recorder");
    }
#endif
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(path, failure);
    if (status.type() == std::filesystem::file_type::not_found) {
        throw ToolError(path, "no such file");
    }
    if (failure) {
        throw ToolError(path, "cannot read: " + failure.message());
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw ToolError(path, "not a module file: it is not a regular file");
    }
    LoadedModule module;
    module.path = path;
    std::string error;
    // An absolute path, so that the loader opens this very file rather than
    // searching its library folders for the name.
    const std::string absolute = host::pathText(std::filesystem::absolute(path, failure));
    const std::string loaded = failure ? path : absolute;
    module.file = host::ModuleFile::load(loaded, false, error);
    if (module.file == nullptr) {
        throw ToolError(path, withoutPath(error, loaded));
    }

    const GuardedProperties guarded = readPropertiesGuarded(module.entries(), 0);
    if (guarded.wroteOutside) {
        throw ToolError(path, "not a sound module: getModuleProperties writes outside its record");
    }
    module.properties = guarded.properties;
    if (module.properties.answer == 0) {
        throw ToolError(path, "not a module of this interface: getModuleProperties refuses module 0");
    }
    if (module.properties.interfaceVersion != SEInterfaceVersion) {
        throw ToolError(path, "not a module of this interface: it reports interface version " +
                                  std::to_string(module.properties.interfaceVersion) + ", not " +
                                  std::to_string(SEInterfaceVersion));
    }

    host::HostInstance probe(module.entries());
    if (!probe.created()) {
        throw ToolError(path, "not a usable module: makeModule refuses to create an instance");
    }
    if (probe.block()->magic != SEHostBlockMagic) {
        const std::string magic = hexWord(probe.block()->magic);
        leaveUnclosed(probe.abandon());
        throw ToolError(path, "not a module of this interface: its instance block has the magic " + magic +
                                  ", not " + hexWord(SEHostBlockMagic));
    }
    std::string fault;
    if (!describeAllPinsGuarded(probe, module.pins, fault)) {
        leaveUnclosed(probe.abandon());
        throw ToolError(path, "not a sound module: " + fault);
    }
    return module;
}

const host::PinDescription& LoadedModule::pinNamed(const std::string& name) const {
    for (const host::PinDescription& pin : pins) {
        if (pin.name == name) {
            return pin;
        }
    }
    throw ToolError(path, "has no pin named \"" + name + "\"");
}

int32_t LoadedModule::hostIndexOf(const std::string& name, int32_t datatype, const std::string& role) const {
    const std::vector<int32_t> indices = hostIndices(pins);
    for (size_t i = 0; i < pins.size(); ++i) {
        if (pins[i].name == name && pins[i].info.datatype == datatype && indices[i] >= 0) {
            return indices[i];
        }
    }
    throw ToolError(path, "not a " + role + ": it has no " + datatypeName(datatype) + " pin named \"" + name + "\"");
}

}  // namespace vargo
