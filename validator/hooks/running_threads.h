// How many threads the process runs now: what a module started and left
// running shows here even where no hook saw it start (a thread started by a
// runtime linked into the module file while Windows loads it, before its
// imports can be hooked).
#pragma once

namespace validator {

// -1 when the system cannot say.
int runningThreads();

}  // namespace validator
