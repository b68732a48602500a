// The machine-readable report of `vargo check --json`, for CI: per module
// its path and seed, per check its status, message, duration and details.
#pragma once

#include <string>
#include <vector>

#include "check_runner.h"

namespace validator {

// The whole report as one JSON document, ending in a line feed.
std::string jsonReport(const std::vector<ModuleReport>& reports, double seconds, int exitStatus);

}  // namespace validator
