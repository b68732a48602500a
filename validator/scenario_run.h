// A realistic run of any module of this interface, as a host in a live set
// would make it: instances opened, every text pin given a note file, each
// audio input alone and with the others high through rising and falling
// edges, NaN, infinities and denormals, every kind of MIDI message with the
// gates low and high, a long run of note-ons, then random gate patterns and
// enum values, and the instances closed. Every call into the module is
// named ("process, KICK rising, PLAY high"; "midiIn, note-on, REC high") for
// an observer that watches it.
//
// The real-time and ownership checks use it; it is written for any check
// that needs a module driven the way a performance drives it (timing, say).
#pragma once

#include <cstdint>
#include <random>

#include "guarded_stack.h"
#include "host_instance.h"

namespace validator {

struct ScenarioTotals {
    int64_t processCalls = 0;
    int64_t midiCalls = 0;
};

// The blocks of random gate patterns a run gives its first instance; a
// long run finds a fault that shows once in thousands of blocks.
constexpr int usualRandomBlocks = 400;

// Runs the scenario on instances made through `entries`, with the random
// gate patterns drawn from `random`, and `observer` watching every instance.
// Each call is labelled (host::CallLabel) with its action, its phase as the
// round, from 1, and the call within the phase as the step, from 1. Text
// pins name files in the working folder, which the scenario writes first.
// With `stack`, every call into the module runs on that stack.
ScenarioTotals runScenario(const host::ModuleEntries& entries, std::mt19937& random, host::CallObserver& observer,
                           int randomBlocks = usualRandomBlocks, GuardedStack* stack = nullptr);

}  // namespace validator
