// The report of `vargo check` for people: one line per check as it ends, its
// details under it, the seed behind every failure, and a line per module.
#pragma once

#include <ostream>
#include <vector>

#include "check_runner.h"

namespace validator {

// A check that failed, crashed or hung shows its seed, and under it the
// command that replays it alone in the foreground.
void printCheck(std::ostream& out, const CheckResult& result, const std::string& modulePath,
                const RunSettings& settings);
// "vargo check MODULE --only NAME --seed S --reproduce", with --seconds
// where it is not the default.
std::string reproduceCommand(const std::string& modulePath, const std::string& check, const RunSettings& settings);
void printModuleSummary(std::ostream& out, const ModuleReport& report);
// The one line on standard error for a module that failed, crashed or hung
// the host; nothing for one that passed.
void printModuleProblem(std::ostream& err, const ModuleReport& report);

// 0 when nothing failed (warnings allowed), 1 when a check failed, 3 when a
// module crashed or hung the host.
int exitStatus(const std::vector<ModuleReport>& reports);

}  // namespace validator
