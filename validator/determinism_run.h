// One of the two runs the determinism check compares: random sequences of
// one seed, in a fresh process and a fresh working folder, written down as a
// transcript of every MIDI message sent (with its round, step, pin and time)
// followed by the bytes of every file the module left in the folder.
#pragma once

#include "check.h"
#include "child_channel.h"

namespace validator {

constexpr const char* determinismRunTask = "determinism-run";

// Runs the request's `rounds` rounds, or when that is 0 rounds for half of
// --seconds, and tells the progress how many it ran. The transcript goes to
// the request's output path, the module's files to a folder beside it.
CheckOutcome runDeterminismRecording(const ChildRequest& request, ChildProgress& progress);

}  // namespace validator
