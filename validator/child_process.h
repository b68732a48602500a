// Running one task in a child process of its own, under a watchdog: on
// POSIX a fork of the running program, on Windows the program started anew
// with an internal argument naming the memory it shares with the parent.
#pragma once

#include <stdexcept>
#include <string>

#include "validator.h"
#include "child_channel.h"

namespace validator {

struct ChildEnding {
    enum class Kind { Finished, Crashed, Hung };
    Kind kind = Kind::Finished;
    // How a child crashed: "with signal 11 (SIGSEGV)", "with exception
    // 0xc0000005 (access violation)", "by ending its process with exit status 1
    // before the check finished".
    std::string how;
    double seconds = 0.0;
    ChildProgress progress;  // as the child left it
    CheckOutcome outcome;    // what the task found, when it finished
};

// Runs the request's task in a child and waits for it, at most its
// budgetSeconds; a child still running then is killed with every process
// it started. A child that ends without having written its outcome has
// crashed. A foreground request runs in this process instead, with nothing
// watching it, so that a debugger sees the module where it fails. Throws
// ChecksStopped when the user stops vargo meanwhile.
ChildEnding runTask(ChildRequest request);

// Thrown once the user stops vargo (Ctrl-C, or a signal to end), with the
// running check's process already gone, so that the checks end there and
// their temporary folder is removed on the way out.
class ChecksStopped : public std::runtime_error {
public:
    ChecksStopped() : std::runtime_error("stopped before the checks were done") {}
};

// From now on, an interrupt or a request to end stops the checks as above
// instead of ending vargo at once. Where the platform ends a check's
// processes with vargo anyway, this does nothing.
void stopChecksOnSignals();


}  // namespace validator
