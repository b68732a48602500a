/*
 * Resolves a base name to a module file beside the running program and loads it, handing the
 * caller sole ownership, or null after a failed load.
 */
#include "module_under_test.h"

#include <gtest/gtest.h>

#include "program_folder.h"

namespace testing_support {

std::string moduleFilePath(const std::string& baseName) { return host::moduleFileBesideProgram(baseName); }

std::unique_ptr<host::ModuleFile> loadFreshModule(const std::string& baseName) {
    host::ModuleFileLoad load = host::ModuleFile::load(moduleFilePath(baseName), true);
    EXPECT_NE(load.file, nullptr) << load.fault;
    return std::move(load.file);
}

}  // namespace testing_support
