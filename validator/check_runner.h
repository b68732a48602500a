// Running the checks on one module file, each in a child process of its
// own, in order: a check whose prerequisite did not pass is skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "check.h"
#include "child_channel.h"

namespace validator {

struct CheckResult {
    std::string name;
    CheckOutcome outcome;
    double seconds = 0.0;
};

struct ModuleReport {
    std::string path;  // as the user named it
    uint32_t seed = 0;
    std::vector<CheckResult> checks;

    // The first check that ended as `status`, or null.
    const CheckResult* first(Status status) const;
    int count(Status status) const;
};

struct RunSettings {
    double seconds = 2.0;        // --seconds
    uint32_t seed = 0;
    double budgetSeconds = 0.0;  // per check; 0 for 10 s plus --seconds
    std::vector<std::string> only;  // names of the checks to run; all when empty
    // --reproduce: only the checks named, each in this process, with
    // nothing watching, so that a debugger sees the module where it fails.
    bool foreground = false;
    // --modules: the checks of the two modules of this system, reported as
    // skipped for any other module. Without it they run on those two and
    // are left out of the report of any other.
    bool modules = false;
    bool strict = false;  // --strict: four times the cycles of the checks that count in cycles
};

// The checks `only` names together with the checks they need, in the order
// they run; every check when `only` is empty. Throws std::invalid_argument
// naming a name that is no check's.
std::vector<const CheckDefinition*> selectChecks(const std::vector<std::string>& only);
// The checks `names` names, in that order, without what they need.
std::vector<const CheckDefinition*> namedChecks(const std::vector<std::string>& names);

// A check as the runner starts it: the child's task and what it works on;
// the seed, lengths and budget come from the settings.
struct PlannedCheck {
    std::string name;
    std::vector<const char*> prerequisites;
    ChildRequest request;
    bool forOneModule = false;          // a check of one of this system's modules
    const char* subject = "the module";  // who crashed or hung the host
};

// Runs `checks` in order, each in a child process of its own, skipping a
// check whose prerequisite did not pass; `path` names the report.
ModuleReport runPlannedChecks(const std::string& path, const RunSettings& settings,
                              const std::vector<PlannedCheck>& checks,
                              const std::function<void(const CheckResult&)>& reportEach);

// Runs the selected checks on the module file at `absolutePath`, known to
// the user as `path`. `reportEach` hears of every check as it ends.
ModuleReport checkModule(const std::string& path, const std::string& absolutePath, const RunSettings& settings,
                         const std::function<void(const CheckResult&)>& reportEach);

}  // namespace validator
