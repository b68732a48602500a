/*
 * Carries out a whole validation request: it copies the request into run settings, checks each
 * module in turn inside a scratch folder, prints results as they come, and gathers the reports for
 * the exit status and optional JSON. The listing and name lookup beside it read the same table of
 * checks, so they agree on which names exist.
 */
#include "validator.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "check_runner.h"
#include "child_process.h"
#include "json_report.h"
#include "scratch_folder.h"
#include "text_report.h"

namespace validator {
namespace {

// The error_code overload reports failure without throwing; the path is then used as given.
std::string absolutePath(const std::string& path) {
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    return failure ? path : absolute.string();
}

// Temporary files of the checks, such as private copies of a module file,
// go into the scratch folder too, so that a check that crashed or hung
// leaves none of them behind.
void keepTemporaryFilesIn(const std::filesystem::path& folder) {
    // These variables belong to the whole process, so code that asks for the temporary folder
    // later sees the change too.
    const std::string path = folder.string();
#if defined(_WIN32)
    _putenv_s("TMP", path.c_str());
    _putenv_s("TEMP", path.c_str());
#else
    // The 1 replaces a value already set in the environment; with 0 an existing TMPDIR would stay
    // in force.
    setenv("TMPDIR", path.c_str(), 1);
#endif
}

}  // namespace

std::vector<CheckListing> checkListing() {
    std::vector<CheckListing> listing;
    for (const CheckDefinition& check : allChecks()) {
        CheckListing entry{check.name, {}, check.summary};
        for (const char* prerequisite : check.prerequisites) {
            entry.needs.emplace_back(prerequisite);
        }
        listing.push_back(entry);
    }
    return listing;
}

// The match is exact, including case, and an empty table would match nothing.
bool isCheckName(const std::string& name) {
    for (const CheckDefinition& check : allChecks()) {
        if (name == check.name) {
            return true;
        }
    }
    return false;
}

Validation validate(const ValidationRequest& request, std::ostream& out, std::ostream& err) {
    RunSettings settings;
    settings.seconds = request.seconds;
    settings.seed = request.seed;
    settings.budgetSeconds = request.budgetSeconds;
    settings.only = request.only;
    // Also makes printCheck leave out its replay hint.
    settings.foreground = request.reproduce;
    settings.modules = request.ourModulesEverywhere;
    settings.strict = request.strict;
    // Relative paths must be resolved here, while the caller's working folder is still current;
    // after the scratch folder takes its place they would point somewhere else.
    std::vector<std::string> paths;
    for (const std::string& path : request.modules) {
        paths.push_back(absolutePath(path));
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<ModuleReport> reports;
    {
        // The inner braces end this object's life before the exit status and JSON are worked out,
        // which need only the reports in memory.
        const host::ScratchFolder scratch("check", host::ScratchFolder::WorkIn::Yes);
        keepTemporaryFilesIn(std::filesystem::current_path());
        stopChecksOnSignals();
        for (size_t i = 0; i < paths.size(); ++i) {
            out << request.modules[i] << " (seed " << settings.seed << ")" << std::endl;
            // The path as the user typed it goes into the printed lines, and the absolute one
            // travels beside it because the working folder has changed. The callback prints each
            // result during the run, ahead of the module's summary.
            reports.push_back(checkModule(request.modules[i], paths[i], settings,
                                          [&out, &settings, &request, i](const CheckResult& result) {
                                              printCheck(out, result, request.modules[i], settings);
                                          }));
            printModuleSummary(out, reports.back());
            printModuleProblem(err, reports.back());
        }
    }
    Validation validation;
    validation.exitStatus = exitStatus(reports);
    if (request.json) {
        // Measured from before the scratch folder was made, so its setup and removal are included.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        validation.json = jsonReport(reports, seconds, validation.exitStatus);
    }
    return validation;
}

}  // namespace validator
