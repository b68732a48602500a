// The checks of `vargo check`, run on one module file in order. A failed
// check of the file, its properties, its block or its pin table stops the
// checks after it: such a module cannot be driven safely.
#pragma once

#include <random>
#include <string>

#include "check_report.h"

namespace vargo {

// Runs every check on the module file at `path` (absolute) and reports each
// on `report`. The random sequences run for about `seconds`.
void checkModule(const std::string& path, double seconds, std::mt19937& random, CheckReport& report);

}  // namespace vargo
