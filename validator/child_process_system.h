// What child_process.cpp and each system's half of it share: the system's
// way to start a child, wait for it and end it, and the common steps both
// take.
#pragma once

#include <chrono>
#include <string>

#include "child_process.h"

namespace validator {

using ChildClock = std::chrono::steady_clock;

double secondsSince(ChildClock::time_point start);

// "signal 11 (SIGSEGV)".
std::string signalText(int signal);

// Marks `ending` as a crash: by the signal the child noted, else `otherwise`.
void crashedWith(ChildEnding& ending, const std::string& otherwise);

// The child's work once its progress is where the parent sees it.
void runAsChild(const ChildRequest& request, ChildProgress& progress);

// Each system's: runs the request's task in a child process, under the
// watchdog, and says how it ended.
ChildEnding runInChild(const ChildRequest& request);

// Each system's: ends the child after a crash signal it has noted, as that
// signal would have.
void endAfterCrashSignal(int signal);

// Each system's: this process's id.
unsigned long currentProcessId();

}  // namespace validator
