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

#if defined(VARGO_LV2_CHECKS)
#include "lv2_validation.h"
#endif

namespace validator {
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

#if defined(VARGO_LV2_CHECKS)
// Every plug-in that `target` names, each with a report of its own. A
// target that names none is a failed check of its loading.
void checkPlugins(const std::string& target, const RunSettings& settings, std::vector<ModuleReport>& reports,
                  std::ostream& out, std::ostream& err) {
    std::vector<lv2::PluginTarget> plugins;
    try {
        plugins = lv2::pluginsOf(target);
    } catch (const std::runtime_error& error) {
        out << target << " (seed " << settings.seed << ")" << std::endl;
        ModuleReport report;
        report.path = target;
        report.seed = settings.seed;
        report.checks.push_back(CheckResult{"instantiate", fail(error.what()), 0.0});
        printCheck(out, report.checks.back(), target, settings);
        printModuleSummary(out, report);
        printModuleProblem(err, report);
        reports.push_back(report);
        return;
    }
    for (const lv2::PluginTarget& plugin : plugins) {
        out << plugin.uri << " (seed " << settings.seed << ")" << std::endl;
        const RunSettings replay = lv2::settingsFor(plugin, settings);
        reports.push_back(lv2::checkPlugin(plugin, replay, [&out, &plugin, &replay](const CheckResult& result) {
            printCheck(out, result, plugin.uri, replay);
        }));
        printModuleSummary(out, reports.back());
        printModuleProblem(err, reports.back());
    }
}
#endif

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

std::vector<CheckListing> pluginCheckListing() {
#if defined(VARGO_LV2_CHECKS)
    return lv2::lv2CheckListing();
#else
    return {};
#endif
}

bool isCheckName(const std::string& name) {
    for (const CheckDefinition& check : allChecks()) {
        if (name == check.name) {
            return true;
        }
    }
#if defined(VARGO_LV2_CHECKS)
    return lv2::isLv2CheckName(name);
#else
    return false;
#endif
}

Validation validate(const ValidationRequest& request, std::ostream& out, std::ostream& err) {
    RunSettings settings;
    settings.seconds = request.seconds;
    settings.seed = request.seed;
    settings.budgetSeconds = request.budgetSeconds;
    settings.only = request.only;
    settings.foreground = request.reproduce;
    settings.modules = request.ourModulesEverywhere;
    settings.strict = request.strict;
    std::vector<std::string> paths;
    for (const std::string& path : request.modules) {
        paths.push_back(absolutePath(path));
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<ModuleReport> reports;
    {
        const host::ScratchFolder scratch("check", host::ScratchFolder::WorkIn::Yes);
        keepTemporaryFilesIn(std::filesystem::current_path());
        stopChecksOnSignals();
        for (size_t i = 0; i < paths.size(); ++i) {
#if defined(VARGO_LV2_CHECKS)
            if (lv2::isPluginTarget(request.modules[i])) {
                checkPlugins(request.modules[i], settings, reports, out, err);
                continue;
            }
#endif
            out << request.modules[i] << " (seed " << settings.seed << ")" << std::endl;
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
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        validation.json = jsonReport(reports, seconds, validation.exitStatus);
    }
    return validation;
}

}  // namespace validator
