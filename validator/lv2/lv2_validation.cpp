/*
 * Turns a target, either a bundle folder or the URI of an installed plug-in, into plug-ins, and
 * each plug-in into a list of planned checks. isPluginTarget() decides whether a text is such a
 * target, pluginsOf() finds its plug-ins, and checkPlugin() hands one plug-in's plan to
 * runPlannedChecks(). Each planned check carries a task name made by taskName(); runLv2Task() is
 * the other end, which finds the check by that name and runs it. The table from lv2Checks() is
 * behind selection, listing and dispatch alike.
 */
#include "lv2_validation.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>

#include "lv2_check.h"

namespace validator::lv2 {
namespace {

// Null for an unknown name. The pointer leads into the table of lv2Checks(), which must therefore
// last.
const Lv2CheckDefinition* lv2CheckNamed(const std::string& name) {
    for (const Lv2CheckDefinition& check : lv2Checks()) {
        if (name == check.name) {
            return &check;
        }
    }
    return nullptr;
}

void addWithPrerequisites(const Lv2CheckDefinition& check, std::set<std::string>& chosen) {
    // Inserting before going on to the prerequisites ends the recursion at a check already chosen,
    // even if two were to need each other.
    if (!chosen.insert(check.name).second) {
        return;
    }
    for (const char* prerequisite : check.prerequisites) {
        // The lookup is dereferenced untested, so a prerequisite must name a check in the table.
        addWithPrerequisites(*lv2CheckNamed(prerequisite), chosen);
    }
}

// The LV2 checks to run: those --only names with what they need, or all;
// with --reproduce, only those it names. Names of module checks alone
// select none.
std::vector<const Lv2CheckDefinition*> selectLv2Checks(const RunSettings& settings) {
    std::set<std::string> chosen;
    for (const std::string& name : settings.only) {
        if (const Lv2CheckDefinition* check = lv2CheckNamed(name)) {
            if (settings.foreground) {
                chosen.insert(check->name);
            } else {
                addWithPrerequisites(*check, chosen);
            }
        }
    }
    // Walks the table rather than the names, so checks run in table order and one named twice runs
    // once. An empty `only` selects all, but names that match nothing leave `chosen` empty and
    // select none.
    std::vector<const Lv2CheckDefinition*> selected;
    for (const Lv2CheckDefinition& check : lv2Checks()) {
        if (settings.only.empty() || chosen.count(check.name) != 0) {
            selected.push_back(&check);
        }
    }
    return selected;
}

// A URI scheme is a letter followed by letters, digits, '+', '-' or '.', up to the colon. "urn:x"
// has one; "/tmp/a:b" fails at the slash, and "1a:b" at the last test.
bool hasScheme(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    for (size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        // The cast matters because isalnum() is undefined for a negative char.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return std::isalpha(static_cast<unsigned char>(text[0])) != 0;
}

}  // namespace

bool isPluginTarget(const std::string& target) {
    // With an error code the filesystem calls report failure as false instead of throwing.
    std::error_code failure;
    if (std::filesystem::is_directory(target, failure)) {
        std::string name = target;
        // "a.lv2/" has an empty last part and so no extension until the slash is gone. A lone "/"
        // is kept.
        while (name.size() > 1 && name.back() == '/') {
            name.pop_back();
        }
        // A folder named .lv2 counts even without a manifest, so that pluginsOf() can say what it
        // lacks.
        return std::filesystem::exists(std::filesystem::path(name) / "manifest.ttl", failure) ||
               std::filesystem::path(name).extension() == ".lv2";
    }
    // Something that exists under this name is never taken for a URI.
    return !std::filesystem::exists(target, failure) && hasScheme(target);
}

// `where` is what gets looked up; `target` serves only the messages.
std::vector<PluginTarget> pluginsOf(const std::string& target, const std::string& where,
                                    const std::vector<std::string>& chosen) {
    std::error_code failure;
    if (!std::filesystem::is_directory(where, failure)) {
        // An empty bundle makes World load all that lilv finds. `chosen` plays no part here, as
        // the URI already names one plug-in.
        World world("");
        if (world.plugin(where) == nullptr) {
            throw std::runtime_error("no LV2 plug-in " + target + " is installed (lilv looks in LV2_PATH, or in "
                                     "~/.lv2, /usr/local/lib/lv2 and /usr/lib/lv2 without it)");
        }
        return {PluginTarget{"", where}};
    }
    const std::filesystem::path folder = std::filesystem::absolute(where, failure);
    if (!std::filesystem::exists(folder / "manifest.ttl", failure)) {
        throw std::runtime_error(target + " is no LV2 bundle: it holds no manifest.ttl");
    }
    std::vector<PluginTarget> plugins;
    World world(folder.string());
    const std::vector<std::string> uris = world.pluginUris();
    for (const std::string& uri : uris) {
        if (chosen.empty() || std::find(chosen.begin(), chosen.end(), uri) != chosen.end()) {
            plugins.push_back(PluginTarget{folder.string(), uri});
        }
    }
    // One unknown URI is an error even if the others were found. After this loop, `plugins` can be
    // empty only if the bundle describes none.
    for (const std::string& uri : chosen) {
        if (std::find(uris.begin(), uris.end(), uri) == uris.end()) {
            throw std::runtime_error(target + " describes no plug-in " + uri);
        }
    }
    if (plugins.empty()) {
        throw std::runtime_error(target + ": the bundle describes no plug-in");
    }
    return plugins;
}

ModuleReport checkPlugin(const PluginTarget& plugin, const RunSettings& settings,
                         const std::function<void(const CheckResult&)>& reportEach) {
    std::vector<PlannedCheck> planned;
    for (const Lv2CheckDefinition* check : selectLv2Checks(settings)) {
        PlannedCheck plan;
        plan.name = check->name;
        plan.prerequisites = check->prerequisites;
        plan.request.task = taskName(check->name);
        // Empty for an installed plug-in, which is then known by its URI alone.
        plan.request.modulePath = plugin.bundle;
        plan.request.plugin = plugin.uri;
        plan.subject = "the plug-in";
        planned.push_back(plan);
    }
    return runPlannedChecks(plugin.uri, settings, planned, reportEach);
}

// Gives "a.lv2 --plugin urn:x" for a plug-in of a bundle, with the target as it was typed, and the
// URI alone for an installed one.
std::string replayName(const std::string& target, const PluginTarget& plugin) {
    return plugin.bundle.empty() ? plugin.uri : target + " --plugin " + plugin.uri;
}

std::vector<CheckListing> lv2CheckListing() {
    std::vector<CheckListing> listing;
    for (const Lv2CheckDefinition& check : lv2Checks()) {
        CheckListing entry{check.name, {}, check.summary};
        for (const char* prerequisite : check.prerequisites) {
            entry.needs.emplace_back(prerequisite);
        }
        listing.push_back(entry);
    }
    return listing;
}

bool isLv2CheckName(const std::string& name) { return lv2CheckNamed(name) != nullptr; }

// rfind() from position 0 can match only at the start.
bool isLv2Task(const std::string& task) { return task.rfind("lv2:", 0) == 0; }

CheckOutcome runLv2Task(const ChildRequest& request, ChildProgress& progress) {
    for (const Lv2CheckDefinition& check : lv2Checks()) {
        if (request.task == taskName(check.name)) {
            Lv2Context context(request, progress);
            CheckOutcome outcome = check.run(context);
            // The context is destroyed on return, after this note, so trouble in its destruction
            // falls under this step and not under the check's last one.
            context.trail().note("unloading the plug-in");
            return outcome;
        }
        // An inner task is the child's half of a check, such as restoreStateTask(). It gets the
        // bare request, as it builds its own context.
        if (check.inner.name != nullptr && request.task == taskName(check.inner.name)) {
            return check.inner.run(request, progress);
        }
    }
    return fail("no check is named " + request.task);
}

}  // namespace validator::lv2
