#include "program_folder.h"

#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace host {

std::string programFolder() {
#if defined(_WIN32)
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) {
        return ".";
    }
    return std::filesystem::path(std::string(path, length)).parent_path().string();
#else
    std::error_code failure;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    return failure ? std::string(".") : program.parent_path().string();
#endif
}

std::string moduleFileBesideProgram(const std::string& baseName) {
#if defined(_WIN32)
    const char* extension = ".sem";
#else
    const char* extension = ".so";
#endif
    return (std::filesystem::path(programFolder()) / (baseName + extension)).string();
}

}  // namespace host
