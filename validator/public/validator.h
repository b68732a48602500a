// The validator as vargo uses it, and all that vargo may use of it: the
// list of the checks, and a run of the checks on module files with its
// report. Everything else in this folder is the validator's own.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace validator {

struct CheckListing {
    std::string name;                // as --only and --list name it
    std::vector<std::string> needs;  // checks that must pass (or warn) first
    std::string summary;             // what it checks, in one line
};

// Every check of module files, in the order they run.
std::vector<CheckListing> checkListing();
// Every check of LV2 plug-ins, in the order they run; none in a build
// without them (Windows, or no lilv).
std::vector<CheckListing> pluginCheckListing();

// Whether `name` is the name of a check.
bool isCheckName(const std::string& name);

struct ValidationRequest {
    // The module files, as the user named them; on Linux also LV2 plug-ins,
    // by URI or by bundle folder.
    std::vector<std::string> modules;
    std::vector<std::string> plugins;  // of the LV2 bundles among them, only these plug-ins; all when empty
    double seconds = 2.0;              // how long to drive random sequences, per module
    uint32_t seed = 0;                 // of the random sequences
    double budgetSeconds = 0.0;        // per check before it counts as hung; 0 for 10 s plus `seconds`
    std::vector<std::string> only;     // checks to run, with what they need; all when empty
    bool json = false;                 // make the machine-readable report too
    // Only the checks `only` names, each in this process, with nothing
    // watching, so that a debugger sees the module where it fails.
    bool reproduce = false;
    // The checks of VARGO_REC_1 and VARGO_PLAY_KICK_from_to shown for any
    // module, as skipped; without it they show for those two only.
    bool ourModulesEverywhere = false;
    // The long run before a release: four times the cycles of the checks
    // that count in cycles (the caller gives it strictSeconds of random
    // sequences unless the user chose another length).
    bool strict = false;
};

constexpr double strictSeconds = 30.0;

struct Validation {
    int exitStatus = 0;  // 0: nothing failed; 1: a check failed; 3: a module crashed or hung the host
    std::string json;    // the JSON report, when asked for
};

// Runs the checks on each module file in turn, each check in a process of
// its own, in a scratch folder removed afterwards. Prints the report on
// `out` as each check ends, and one line on `err` for each module that
// failed, crashed or hung the host. An interrupt stops the checks and throws.
Validation validate(const ValidationRequest& request, std::ostream& out, std::ostream& err);

#if defined(_WIN32)
// The internal argument vargo.exe is started with as a child, followed by the
// name of the memory it shares with the parent.
constexpr const char* childArgument = "--validator-child";
// main() of such a child. Answers its exit status.
int runChildProcess(const char* sharedName);
#endif

}  // namespace validator
