/*
 * Finds the running executable through the operating system, not the working directory or the
 * command line, and builds module file paths from its folder.
 */
#include "program_folder.h"

#include <filesystem>
#include <vector>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "path_text.h"

namespace host {

std::string programFolder() {
#if defined(_WIN32)
    // Wide, so that a folder name outside ASCII comes back whole.
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // Zero means failure, and a length equal to the buffer size means the path was cut off;
    // neither gives a usable folder.
    if (length == 0 || length == path.size()) {
        return ".";
    }
    return pathText(std::filesystem::path(std::wstring(path.data(), length)).parent_path());
#else
    std::error_code failure;
    // On Linux this link points at the running executable; without it the folder falls back to the
    // working directory.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    return failure ? std::string(".") : pathText(program.parent_path());
#endif
}

std::string moduleFileBesideProgram(const std::string& baseName) {
#if defined(_WIN32)
    const char* extension = ".sem";
#else
    const char* extension = ".so";
#endif
    return pathText(std::filesystem::path(programFolder()) / (baseName + extension));
}

}  // namespace host
