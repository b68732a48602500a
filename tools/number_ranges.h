// Checks of numeric options that state the range in plain numbers, so that
// a refused value says what would do.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

namespace vargo {

// Whole numbers from `least` to `most`.
CLI::Validator wholeNumberIn(int64_t least, int64_t most);

// Numbers above `floor` (which itself is refused) up to `most`.
CLI::Validator numberAbove(double floor, double most);

// MIDI channels, 1 to 16. A 0 is refused with why: vargo counts channels as
// MIDI programs do, though the player's channel pin takes one less.
CLI::Validator midiChannel();
// Why a whole number is no MIDI channel; empty for 1 to 16.
std::string midiChannelProblem(long long channel);

}  // namespace vargo
