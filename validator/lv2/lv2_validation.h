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

// Whether `target` names LV2 plug-ins rather than a module file: a folder
// with a manifest.ttl or named *.lv2, or a URI (a scheme, a colon) that is
// no file.
bool isPluginTarget(const std::string& target);

struct PluginTarget {
    std::string bundle;  // absolute bundle folder; empty for a plug-in found on LV2_PATH
    std::string uri;
};

// The plug-ins `target` names, found at `where` (its absolute path, for a
// bundle): the one of a URI, or those of a bundle that `chosen` names
// (every one when it is empty). Throws std::runtime_error with a message
// for the user, naming `target`, when there is none or one chosen is missing.
std::vector<PluginTarget> pluginsOf(const std::string& target, const std::string& where,
                                    const std::vector<std::string>& chosen);

// How the command that replays a failure names the plug-in: by its URI, or
// as `target`, the bundle the user named, and the plug-in of it.
std::string replayName(const std::string& target, const PluginTarget& plugin);

// Runs the selected LV2 checks on one plug-in, reported by its URI.
ModuleReport checkPlugin(const PluginTarget& plugin, const RunSettings& settings,
                         const std::function<void(const CheckResult&)>& reportEach);

std::vector<CheckListing> lv2CheckListing();
bool isLv2CheckName(const std::string& name);

// The task of a child process that is an LV2 check's; false for another.
bool isLv2Task(const std::string& task);
CheckOutcome runLv2Task(const ChildRequest& request, ChildProgress& progress);

}  // namespace validator::lv2
