#include "module_under_test.h"

#include <filesystem>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace testing_support {
namespace {

std::filesystem::path programFolder() {
#if defined(_WIN32)
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::filesystem::path(std::string(path, length)).parent_path();
#else
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}

}  // namespace

std::string moduleFilePath(const std::string& baseName) {
#if defined(_WIN32)
    const char* extension = ".sem";
#else
    const char* extension = ".so";
#endif
    return (programFolder() / (baseName + extension)).string();
}

std::unique_ptr<host::ModuleFile> loadFreshModule(const std::string& baseName) {
    std::string error;
    std::unique_ptr<host::ModuleFile> file =
        host::ModuleFile::load(moduleFilePath(baseName), true, error);
    EXPECT_NE(file, nullptr) << error;
    return file;
}

}  // namespace testing_support
