// How `vargo check` reports: one line per check, passed or failed, each
// failure with the seed that reproduces it. Lines are flushed as they are
// written, so that a module that crashes the program leaves the report up
// to the check that crashed.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace vargo {

class CheckReport {
public:
    CheckReport(std::ostream& out, const std::string& module, uint32_t seed)
        : out_(out), module_(module), seed_(seed) {}

    void pass(const std::string& check, const std::string& detail);
    void fail(const std::string& check, const std::string& detail);
    // A line of explanation under the checks.
    void note(const std::string& text);
    int passed() const { return passed_; }
    int failed() const { return failed_; }
    uint32_t seed() const { return seed_; }
    const std::string& module() const { return module_; }  // as the user named it
    // "check: detail" of the first failed check.
    const std::string& firstFailure() const { return firstFailure_; }

private:
    std::ostream& out_;
    std::string module_;
    uint32_t seed_;
    int passed_ = 0;
    int failed_ = 0;
    std::string firstFailure_;
};

// While one lives, a crash of the program (a fault signal) is reported as
// a failed check, with one line on standard error naming the module, and
// ends the program with status 3 instead of dying without a word.
class CrashReport {
public:
    CrashReport(const CheckReport& report, const std::string& check);
    ~CrashReport();
    CrashReport(const CrashReport&) = delete;
    CrashReport& operator=(const CrashReport&) = delete;

    // Names the step the check is at, for the message.
    void at(const std::string& step);

private:
    const CheckReport& report_;
    std::string check_;
};

}  // namespace vargo
