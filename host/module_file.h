// Loading a module file the way the host does.
#pragma once

#include <memory>
#include <string>

#include "module_driver.h"

namespace host {

class ModuleFile;

// A module file loaded, or why not.
struct ModuleFileLoad {
    std::unique_ptr<ModuleFile> file;  // null unless `fault` is empty
    std::string fault;                 // "PATH: why", as the loader or the file's kind says it
};

// A loaded module file. Unloads the library when destroyed.
class ModuleFile {
public:
    // Loads the module file at `path` and resolves its entries by name.
    // A `privateCopy` is a fresh copy of the file loaded under its own name,
    // so its module-wide state starts anew whatever else is loaded. Says why
    // when the file cannot be loaded or lacks an entry.
    static ModuleFileLoad load(const std::string& path, bool privateCopy);

    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    const ModuleEntries& entries() const { return entries_; }

    // The entries resolved by export ordinal (1 and 2), as a host may do on
    // Windows. Both are null where the platform has no ordinals.
    ModuleEntries entriesByOrdinal() const;

    // Any symbol the library exports by that name, or null.
    void* findSymbol(const char* name) const;

    const std::string& loadedPath() const { return loadedPath_; }

private:
    ModuleFile() = default;

    void* handle_ = nullptr;
    ModuleEntries entries_;
    std::string loadedPath_;
    bool removeWhenUnloaded_ = false;
};

}  // namespace host
