// Checks of numeric options that state the range in plain numbers, so that
// a refused value says what would do.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>

namespace vargo {

// Whole numbers from `least` to `most`.
CLI::Validator wholeNumberIn(int64_t least, int64_t most);

// Numbers above `floor` (which itself is refused) up to `most`.
CLI::Validator numberAbove(double floor, double most);

}  // namespace vargo
