/*
 * Turns a path into a loaded library with its two entries resolved, or into a text saying why not.
 * The path is checked for its kind, copied to the temporary directory when asked, handed to the
 * platform's loader and searched for both entry names; the first step that fails ends the load.
 * Each platform supplies the same open, find and close functions, so the loading steps are written
 * once. The ModuleFile owns the library handle and the copy, so entries and symbols taken from it
 * hold only while it lives.
 */
#include "module_file.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "module_file_kind.h"
#include "path_text.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace host {
namespace {

namespace fs = std::filesystem;

long processId() {
#if defined(_WIN32)
    return static_cast<long>(GetCurrentProcessId());
#else
    return static_cast<long>(getpid());
#endif
}

// Copies the module file to a name of its own, which the loader then treats
// as a library it has never seen.
bool makePrivateCopy(const std::string& path, std::string& copyPath, std::string& error) {
    // The process id in the name keeps processes apart, this count the copies within one. In
    // process 4321 the second copy of rec.so becomes vargo-4321-1-rec.so, as the count starts at
    // 0.
    static std::atomic<unsigned> copies{0};
    const fs::path source(path);
    const fs::path target = fs::temp_directory_path() /
                            ("vargo-" + std::to_string(processId()) + "-" +
                             std::to_string(copies++) + "-" + pathText(source.filename()));
    std::error_code failure;
    // Overwriting replaces a leftover of the same name, as an earlier process with the same id
    // could leave.
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, failure);
    if (failure) {
        error = path + ": cannot copy the module file: " + failure.message();
        return false;
    }
    // LoadLibraryA reads names in the code page, so the name goes through pathText.
    copyPath = pathText(target);
    return true;
}

#if defined(_WIN32)
void* openLibrary(const std::string& path, std::string& error) {
    HMODULE library = LoadLibraryA(path.c_str());
    if (library == nullptr) {
        error = path + ": cannot load the module file (error " + std::to_string(GetLastError()) + ")";
    }
    return reinterpret_cast<void*>(library);
}
// GetProcAddress answers a generic function pointer; the entries' real types
// are restored by the caller.
void* asAddress(FARPROC entry) {
    void* address = nullptr;
    static_assert(sizeof address == sizeof entry, "code and data addresses have one size");
    // C++ does not promise a cast from a function pointer to void*, so the bytes are copied.
    std::memcpy(&address, &entry, sizeof address);
    return address;
}
void* findEntry(void* library, const char* name) {
    return asAddress(GetProcAddress(static_cast<HMODULE>(library), name));
}
void closeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
#else
void* openLibrary(const std::string& path, std::string& error) {
    // RTLD_NOW makes a missing function fail here instead of at its first call; RTLD_LOCAL keeps
    // the module's symbols from serving libraries loaded later.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = path + ": cannot load the module file: " + (reason != nullptr ? reason : "unknown error");
    }
    return library;
}
void* findEntry(void* library, const char* name) { return dlsym(library, name); }
void closeLibrary(void* library) { dlclose(library); }
#endif

}  // namespace

ModuleFileLoad ModuleFile::load(const std::string& path, bool privateCopy) {
    ModuleFileLoad load;
    // A file of the wrong kind is named for what it is before the loader,
    // whose own words for it are terse, ever sees it.
    if (const std::string wrongKind = wrongKindOfModuleFile(path); !wrongKind.empty()) {
        load.fault = path + ": " + wrongKind;
        return load;
    }
    std::unique_ptr<ModuleFile> file(new ModuleFile());
    file->loadedPath_ = path;
    if (privateCopy) {
        if (!makePrivateCopy(path, file->loadedPath_, load.fault)) {
            return load;
        }
        // Set only once the copy exists: until then loadedPath_ is the caller's own file, which
        // the destructor must not delete. From here each early return also removes the copy.
        file->removeWhenUnloaded_ = true;
    }
    file->handle_ = openLibrary(file->loadedPath_, load.fault);
    if (file->handle_ == nullptr) {
        return load;
    }
    file->entries_.getModuleProperties =
        reinterpret_cast<GetModulePropertiesFunction>(findEntry(file->handle_, "getModuleProperties"));
    file->entries_.makeModule =
        reinterpret_cast<MakeModuleFunction>(findEntry(file->handle_, "makeModule"));
    if (file->entries_.getModuleProperties == nullptr || file->entries_.makeModule == nullptr) {
        load.fault = path + ": not a module file: it does not export getModuleProperties and makeModule";
        return load;
    }
    load.file = std::move(file);
    return load;
}

ModuleEntries ModuleFile::entriesByOrdinal() const {
    ModuleEntries byOrdinal;
#if defined(_WIN32)
    HMODULE library = static_cast<HMODULE>(handle_);
    // MAKEINTRESOURCEA passes the ordinal in place of a name pointer, which findEntry has no way
    // to do.
    byOrdinal.getModuleProperties =
        reinterpret_cast<GetModulePropertiesFunction>(asAddress(GetProcAddress(library, MAKEINTRESOURCEA(1))));
    byOrdinal.makeModule =
        reinterpret_cast<MakeModuleFunction>(asAddress(GetProcAddress(library, MAKEINTRESOURCEA(2))));
#endif
    return byOrdinal;
}

void* ModuleFile::findSymbol(const char* name) const { return findEntry(handle_, name); }

ModuleFile::~ModuleFile() {
    if (handle_ != nullptr) {
        // Unloading comes first because Windows does not delete a library that is still loaded.
        closeLibrary(handle_);
    }
    if (removeWhenUnloaded_) {
        std::error_code ignored;
        fs::remove(loadedPath_, ignored);
    }
}

}  // namespace host
