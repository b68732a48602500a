#include "loaded_module.h"

#include <filesystem>
#include <system_error>

#include "file_name.h"
#include "pin_description.h"
#include "tool_error.h"

namespace vargo {

using host::datatypeName;
namespace {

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
    const std::filesystem::file_status status = std::filesystem::status(filePath(path), failure);
    if (status.type() == std::filesystem::file_type::not_found) {
        throw ToolError(path, "no such file");
    }
    if (failure) {
        throw ToolError(path, "cannot read: " + failure.message());
    }
    // A folder is named as such by the host model, with what to load instead.
    if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status)) {
        throw ToolError(path, "not a module file: it is not a regular file");
    }
    // An absolute path, so that the loader opens this very file rather than
    // searching its library folders for the name.
    const std::filesystem::path absolute = std::filesystem::absolute(filePath(path), failure);
    const std::string loaded = moduleFileName(failure ? path : nameText(absolute));
    host::ModelLoad load = host::loadModuleModel(loaded);
    if (!load.fault.empty()) {
        throw ToolError(path, withoutPath(load.fault, loaded));
    }
    LoadedModule module;
    static_cast<host::ModuleModel&>(module) = std::move(*load.model);
    module.path = path;
    return module;
}

const host::PinDescription& LoadedModule::pinNamed(const std::string& name) const {
    if (const host::PinDescription* pin = declaredPin(name)) {
        return *pin;
    }
    throw ToolError(path, "has no pin named \"" + name + "\"");
}

int32_t LoadedModule::hostIndexOf(const std::string& name, int32_t datatype, const std::string& role) const {
    if (const host::PinDescription* pin = hostPin(name, datatype)) {
        return pin->hostIndex;
    }
    throw ToolError(path, "not a " + role + ": it has no " + host::datatypeName(datatype) + " pin named \"" + name +
                              "\"");
}

}  // namespace vargo
