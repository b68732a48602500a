/*
 * Runs the chosen checks on every requested target and turns the reports into an exit status and,
 * if asked for, JSON. validate() first resolves the paths and sorts out which targets are LV2
 * plug-ins, then enters a scratch folder and takes the targets in order, printing results as it
 * goes. Module files go to checkModule() and plug-in targets to checkPlugins(); both add to the
 * same list of reports, from which the exit status is computed. The LV2 parts exist only in builds
 * with VARGO_LV2_CHECKS.
 */
#include "validator.h"

#include <algorithm>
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

// Falls back to the path as given when it cannot be resolved, rather than throwing.
std::string absolutePath(const std::string& path) {
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    return failure ? path : absolute.string();
}

// Temporary files of the checks, such as private copies of a module file,
// go into the scratch folder too, so that a check that crashed or hung
// leaves none of them behind.
void keepTemporaryFilesIn(const std::filesystem::path& folder) {
    // The environment belongs to the whole process and is inherited by programs it starts, so this
    // has to happen before the first check runs.
    const std::string path = folder.string();
#if defined(_WIN32)
    _putenv_s("TMP", path.c_str());
    _putenv_s("TEMP", path.c_str());
#else
    setenv("TMPDIR", path.c_str(), 1);
#endif
}

#if defined(VARGO_LV2_CHECKS)
// Every plug-in that `target` (found at `where`) names, each with a report of
// its own. A target that names none is a failed check of its instantiation.
void checkPlugins(const std::string& target, const std::string& where, const std::vector<std::string>& chosen,
                  const RunSettings& settings, std::vector<ModuleReport>& reports, std::ostream& out,
                  std::ostream& err) {
    std::vector<lv2::PluginTarget> plugins;
    try {
        // Only a std::runtime_error becomes a failed check; other exceptions pass through to the
        // caller.
        plugins = lv2::pluginsOf(target, where, chosen);
    } catch (const std::runtime_error& error) {
        out << target << " (seed " << settings.seed << ")" << std::endl;
        ModuleReport report;
        report.path = target;
        report.seed = settings.seed;
        // The failure gets a report like any other, so it counts towards the exit status and
        // appears in the JSON.
        report.checks.push_back(CheckResult{"instantiate", fail(error.what()), 0.0});
        printCheck(out, report.checks.back(), target, settings);
        printModuleSummary(out, report);
        printModuleProblem(err, report);
        reports.push_back(report);
        return;
    }
    // The test for an empty list is needed because none_of is true for one, and with no --only
    // given nothing is to be left out.
    const bool noPluginCheck = !settings.only.empty() && std::none_of(settings.only.begin(), settings.only.end(),
                                                                       lv2::isLv2CheckName);
    for (const lv2::PluginTarget& plugin : plugins) {
        out << plugin.uri << " (seed " << settings.seed << ")" << std::endl;
        if (noPluginCheck) {
            // A report without checks still lists the plug-in among the results.
            reports.push_back(ModuleReport{plugin.uri, settings.seed, {}});
            out << "  none of the checks --only names is a check of LV2 plug-ins" << std::endl;
            continue;
        }
        // Printed in the replay command in place of the plug-in's URI, which heads its lines
        // above.
        const std::string replay = lv2::replayName(target, plugin);
        reports.push_back(lv2::checkPlugin(plugin, settings, [&out, &replay, &settings](const CheckResult& result) {
            printCheck(out, result, replay, settings);
        }));
        printModuleSummary(out, reports.back());
        printModuleProblem(err, reports.back());
    }
}
#endif

// Needs the exact name, looked up in the same table that checkListing() shows.
bool isModuleCheckName(const std::string& name) {
    for (const CheckDefinition& check : allChecks()) {
        if (name == check.name) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Keeps the order of the table and copies each check's prerequisites into its entry.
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

// Empty in a build without the LV2 checks, so a caller needs no conditional code of its own.
std::vector<CheckListing> pluginCheckListing() {
#if defined(VARGO_LV2_CHECKS)
    return lv2::lv2CheckListing();
#else
    return {};
#endif
}

// Accepts names of either kind; validate() and checkPlugins() later sort out which kind of target
// a name applies to.
bool isCheckName(const std::string& name) {
#if defined(VARGO_LV2_CHECKS)
    return isModuleCheckName(name) || lv2::isLv2CheckName(name);
#else
    return isModuleCheckName(name);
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
    std::vector<bool> plugins;  // whether each names LV2 plug-ins, learnt where the user named them
    for (const std::string& path : request.modules) {
        // Resolved while the user's working folder is still the current one: a relative path would
        // point elsewhere once the scratch folder is entered. paths and plugins keep the order of
        // request.modules, as the loop below uses one index for all three.
        paths.push_back(absolutePath(path));
#if defined(VARGO_LV2_CHECKS)
        plugins.push_back(lv2::isPluginTarget(path));
#else
        plugins.push_back(false);
#endif
    }
    // --only may name checks of module files and of plug-ins: each kind of
    // target runs its own.
    RunSettings moduleSettings = settings;
    // The copy starts with the full list, so it is emptied before the names of module checks are
    // put back.
    moduleSettings.only.clear();
    for (const std::string& name : settings.only) {
        if (isModuleCheckName(name)) {
            moduleSettings.only.push_back(name);
        }
    }
    // If --only names just plug-in checks, the filtered list is empty, which looks the same as no
    // --only at all. This flag tells the two apart, so that module files are skipped instead of
    // being given every check.
    const bool noModuleCheck = !settings.only.empty() && moduleSettings.only.empty();
    const auto start = std::chrono::steady_clock::now();
    std::vector<ModuleReport> reports;
    {
        // The inner block ends the scratch folder's life before the result is put together.
        const host::ScratchFolder scratch("check", host::ScratchFolder::WorkIn::Yes);
        keepTemporaryFilesIn(std::filesystem::current_path());
        stopChecksOnSignals();
        for (size_t i = 0; i < paths.size(); ++i) {
#if defined(VARGO_LV2_CHECKS)
            if (plugins[i]) {
                // A bundle by its absolute path, a URI as it stands.
                const bool folder = std::filesystem::is_directory(paths[i]);
                // Made absolute, a URI would have the working folder put in front of it, so the
                // text as typed is passed on unless the path is a directory.
                checkPlugins(request.modules[i], folder ? paths[i] : request.modules[i], request.plugins, settings,
                             reports, out, err);
                continue;
            }
#endif
            out << request.modules[i] << " (seed " << settings.seed << ")" << std::endl;
            if (noModuleCheck) {
                reports.push_back(ModuleReport{request.modules[i], settings.seed, {}});
                out << "  none of the checks --only names is a check of module files" << std::endl;
                continue;
            }
            // The name as typed goes into the printed lines and the replay command; the absolute
            // path goes along because the working folder has changed.
            reports.push_back(checkModule(request.modules[i], paths[i], moduleSettings,
                                          [&out, &moduleSettings, &request, i](const CheckResult& result) {
                                              printCheck(out, result, request.modules[i], moduleSettings);
                                          }));
            printModuleSummary(out, reports.back());
            printModuleProblem(err, reports.back());
        }
    }
    Validation validation;
    // Computed first because the JSON report contains it too. Without a request for JSON, that
    // field keeps its initial value.
    validation.exitStatus = exitStatus(reports);
    if (request.json) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        validation.json = jsonReport(reports, seconds, validation.exitStatus);
    }
    return validation;
}

}  // namespace validator
