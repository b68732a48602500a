/*
 * Maps module base names to files beside the test program and loads private copies of them for
 * tests.
 */
#include "module_under_test.h"

#include <gtest/gtest.h>

#include "program_folder.h"

namespace testing_support {

std::string moduleFilePath(const std::string& baseName) { return host::moduleFileBesideProgram(baseName); }

std::unique_ptr<host::ModuleFile> loadFreshModule(const std::string& baseName) {
    std::string error;
    std::unique_ptr<host::ModuleFile> file =
        host::ModuleFile::load(moduleFilePath(baseName), true, error);
    // The expectation does not stop the test, so the caller still receives the null pointer.
    EXPECT_NE(file, nullptr) << error;
    return file;
}

}  // namespace testing_support
