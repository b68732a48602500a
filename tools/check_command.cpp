#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include "check_runner.h"
#include "child_process.h"
#include "commands.h"
#include "file_bytes.h"
#include "json_report.h"
#include "scratch_folder.h"
#include "text_report.h"
#include "text_table.h"
#include "tool_error.h"

namespace vargo {
namespace {

std::string absolutePath(const std::string& path) {
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    return failure ? path : absolute.string();
}

// Temporary files of the checks, such as private copies of a module file,
// go into the scratch folder too, so that a check that crashed or hung
// leaves none of them behind.
void keepTemporaryFilesIn(const std::filesystem::path& folder) {
    const std::string path = folder.string();
#if defined(_WIN32)
    _putenv_s("TMP", path.c_str());
    _putenv_s("TEMP", path.c_str());
#else
    setenv("TMPDIR", path.c_str(), 1);
#endif
}

}  // namespace

int listChecks(std::ostream& out) {
    TextTable table({"check", "needs", "what it checks"});
    for (const validator::CheckDefinition& check : validator::allChecks()) {
        std::string needs;
        for (const char* prerequisite : check.prerequisites) {
            needs += (needs.empty() ? "" : ",") + std::string(prerequisite);
        }
        table.addRow({check.name, needs.empty() ? "-" : needs, check.summary});
    }
    table.print(out);
    return 0;
}

int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err) {
    if (!(options.seconds > 0.0)) {
        throw ToolError("--seconds", "must be more than 0");
    }
    validator::RunSettings settings;
    settings.seconds = options.seconds;
    settings.seed = options.seed ? *options.seed : std::random_device{}();
    settings.budgetSeconds = options.timeout ? *options.timeout : 0.0;
    settings.only = options.only;
    settings.foreground = options.reproduce;
    settings.modules = options.ourModulesEverywhere;
    const std::string json = options.json.empty() ? "" : absolutePath(options.json);
    std::vector<std::string> paths;
    for (const std::string& path : options.modules) {
        paths.push_back(absolutePath(path));
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<validator::ModuleReport> reports;
    {
        const host::ScratchFolder scratch("check", host::ScratchFolder::WorkIn::Yes);
        keepTemporaryFilesIn(std::filesystem::current_path());
        validator::stopChecksOnSignals();
        for (size_t i = 0; i < paths.size(); ++i) {
            out << options.modules[i] << " (seed " << settings.seed << ")" << std::endl;
            reports.push_back(validator::checkModule(
                options.modules[i], paths[i], settings,
                [&out, &settings, &options, i](const validator::CheckResult& result) {
                    validator::printCheck(out, result, options.modules[i], settings);
                }));
            validator::printModuleSummary(out, reports.back());
            validator::printModuleProblem(err, reports.back());
        }
    }
    const int status = validator::exitStatus(reports);
    if (!json.empty()) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        replaceFile(json, validator::jsonReport(reports, seconds, status));
    }
    return status;
}

}  // namespace vargo
