// vargo check on LV2 plug-ins: which names on the command line are plug-ins
// (a URI, or a bundle folder), the plug-ins each names, and their checks,
// each in a child process of its own as the checks of module files are.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "check_runner.h"
#include "child_channel.h"
#include "validator.h"

namespace validator::lv2 {

// Whether `target` names LV2 plug-ins rather than a module file: a folder,
// or a URI (a scheme, a colon) that is no file.
bool isPluginTarget(const std::string& target);

struct PluginTarget {
    std::string bundle;  // absolute bundle folder; empty for a plug-in found on LV2_PATH
    std::string uri;
};

// The plug-ins `target` names: the one of a URI, or every one of a bundle.
// Throws std::runtime_error with a message for the user when there is none.
std::vector<PluginTarget> pluginsOf(const std::string& target);

// `settings` for the checks of `plugin`: the command that replays a failure
// of a plug-in from a bundle names the bundle's folder in LV2_PATH.
RunSettings settingsFor(const PluginTarget& plugin, const RunSettings& settings);

// Runs the selected LV2 checks on one plug-in, reported by its URI, with
// settingsFor's settings.
ModuleReport checkPlugin(const PluginTarget& plugin, const RunSettings& settings,
                         const std::function<void(const CheckResult&)>& reportEach);

std::vector<CheckListing> lv2CheckListing();
bool isLv2CheckName(const std::string& name);

// The task of a child process that is an LV2 check's; false for another.
bool isLv2Task(const std::string& task);
CheckOutcome runLv2Task(const ChildRequest& request, ChildProgress& progress);

}  // namespace validator::lv2
