// The statuses vargo check printed, by plug-in and check, read back from
// its report.
#pragma once

#include <map>
#include <string>

namespace lv2check_tests {

// Status ("pass", "fail", ...) by check, by plug-in URI (or module path).
using Statuses = std::map<std::string, std::map<std::string, std::string>>;

Statuses readReport(const std::string& report);

}  // namespace lv2check_tests
