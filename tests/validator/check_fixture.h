// Running vargo check in a scratch folder whose own temporary folder stands
// in for the system's, so that a test sees every temporary file the check
// leaves behind.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command_fixture.h"

// Points the system's temporary-folder variables at an empty folder inside the scratch folder
// before each test, and puts the old values back afterwards. The vargo program started by check()
// inherits them, so whatever it leaves behind can be listed by temporaryLeftovers(). The variables
// belong to the whole test process, so tests sharing one process must not run at the same time.
class CheckTest : public CommandTest {
protected:
    void SetUp() override {
        temporary_ = folder.path() / "temporary";
        std::filesystem::create_directory(temporary_);
#if defined(_WIN32)
        const char* const names[] = {"TMP", "TEMP"};
#else
        const char* const names[] = {"TMPDIR"};
#endif
        for (const char* name : names) {
            const char* value = std::getenv(name);
            // An unset variable is kept as no value, apart from an empty one, so that TearDown
            // removes it again.
            previous_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            setVariable(name, temporary_.string());
        }
    }

    void TearDown() override {
        for (const auto& [name, value] : previous_) {
            if (value) {
                setVariable(name.c_str(), *value);
            } else {
                clearVariable(name.c_str());
            }
        }
    }

    // Everything left in the temporary folder.
    std::vector<std::string> temporaryLeftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    static tool_tests::ProgramRun check(const std::string& module, std::vector<std::string> options) {
        // Options {"--seed", "5"} become check, the module path, --seed, 5.
        options.insert(options.begin(), {"check", module});
        return tool_tests::runVargo(options);
    }

private:
    static void setVariable(const char* name, const std::string& value) {
#if defined(_WIN32)
        _putenv_s(name, value.c_str());
#else
        setenv(name, value.c_str(), 1);
#endif
    }
    static void clearVariable(const char* name) {
#if defined(_WIN32)
        // On Windows an empty value removes the variable.
        _putenv_s(name, "");
#else
        unsetenv(name);
#endif
    }

    std::filesystem::path temporary_;
    std::vector<std::pair<std::string, std::optional<std::string>>> previous_;
};
