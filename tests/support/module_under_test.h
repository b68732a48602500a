// Finding and loading the project's module files from a test.
#pragma once

#include <memory>
#include <string>

#include "module_file.h"

namespace testing_support {

// Base names of the two module files.
constexpr const char* playerModuleName = "VARGO_PLAY_KICK_ab";
constexpr const char* recorderModuleName = "VARGO_REC_1";

// Path of a module file built beside the running test program, with the
// platform's module file extension.
std::string moduleFilePath(const std::string& baseName);

// A fresh private copy of a module file, so that its module-wide state starts
// as at load. Fails the current test when it cannot be loaded.
std::unique_ptr<host::ModuleFile> loadFreshModule(const std::string& baseName);

}  // namespace testing_support
