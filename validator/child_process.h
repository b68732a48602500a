// Running one task in a child process of its own, under a watchdog: on
// POSIX a fork of the running program, on Windows the program started anew
// with an internal argument naming the shared channel.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "validator.h"
#include "child_channel.h"

namespace validator {

// The channel's memory, mapped so that a child sees it too. Cleared when
// made.
class SharedChannel {
public:
    SharedChannel();
    ~SharedChannel();
    SharedChannel(const SharedChannel&) = delete;
    SharedChannel& operator=(const SharedChannel&) = delete;

    ChildChannel& channel() { return *channel_; }
    // The name a Windows child opens it by.
    const std::string& name() const { return name_; }

private:
    ChildChannel* channel_ = nullptr;
#if defined(_WIN32)
    void* mapping_ = nullptr;
#endif
    std::string name_;
};

struct ChildEnding {
    enum class Kind { Finished, Crashed, Hung };
    Kind kind = Kind::Finished;
    // How a child crashed: "with signal 11 (SIGSEGV)", "with exception
    // 0xc0000005 (access violation)", "by ending its process with exit status 1
    // before the check finished".
    std::string how;
    double seconds = 0.0;
};

// Runs the channel's task in a child and waits for it, at most
// `budgetSeconds`; a child still running then is killed with every process
// it started. A child that ends without marking the channel finished has
// crashed. Throws ChecksStopped when the user stops vargo meanwhile.
ChildEnding runInChild(SharedChannel& shared, double budgetSeconds);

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

// The child's side: carries out the channel's task and marks it finished.
void runChildTask(ChildChannel& channel);

}  // namespace validator
