// A stack of known size with a large stretch of inaccessible memory right
// under it, to which a check switches its own thread for each call into the
// module: the call-environment check measures each call's stack there.
//
// Three measures: the paint (all of the stack below the host's frame is
// painted before a call, and the lowest byte no longer holding the paint
// after it is as deep as the call wrote), the stack pointer wherever the
// host samples it inside a call (at its callbacks), and the guard. A frame
// that goes past the stack's end, even one that jumps there and writes only
// its two ends, touches the guard and is stopped at that instruction; the
// check's process notes how deep the call reached and where its stack
// pointer was, where its parent reads it after the process has ended, so
// that the report names a stack overflow and the call instead of a bare
// crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "check.h"

namespace validator {

// Kept in the memory a check's process shares with its parent: what a call
// that ran into the guard did.
struct StackOverflowNote {
    uint32_t stackBytes = 0;    // the stack the call had below its start; 0 while no call overflowed
    uint32_t reachedBytes = 0;  // how far below its start it touched
    uint32_t pointerBytes = 0;  // how far below its start its stack pointer was then (0 for not below)
    uint32_t pointerKnown = 0;  // 1 where the system told the stack pointer
};

// The crash of a check whose process ended on `note` as `how` says ("with
// signal 11 (SIGSEGV)"), with `trail` as it left it: "stack overflow:
// process, KICK rising used more than 127 KiB of stack; it reached 1536 KiB
// below where it began (round 2, step 14)".
CheckOutcome stackOverflowOutcome(const StackOverflowNote& note, const Trail::Entry& trail, const std::string& how);

class GuardedStack {
public:
    static constexpr size_t usableBytes = 128 * 1024;
    static constexpr size_t guardBytes = 64 * 1024 * 1024;

    // Why the calls cannot run on a stack of their own in this build (the
    // address sanitizer keeps frames off the stack), or null.
    static const char* unavailable() noexcept;
    // "a stack of 128 KiB with 64 MiB closed to every access below it"
    static std::string description();

    // `overflows` is where a call that runs into the guard is noted before
    // the process ends; null leaves that fault to the system as it is, for a
    // debugger. Throws std::runtime_error when the memory cannot be had.
    explicit GuardedStack(StackOverflowNote* overflows);
    ~GuardedStack();
    GuardedStack(const GuardedStack&) = delete;
    GuardedStack& operator=(const GuardedStack&) = delete;

    // Runs `call()` on this stack, on this thread, and returns once it has;
    // what it throws is thrown here.
    template <typename Call>
    void run(Call& call) {
        runOnStack(&invoke<Call>, &call);
    }

    // True while a call given to run() runs.
    bool running() const noexcept { return running_; }

    // From inside a call run on this stack. paint() paints all of the stack
    // below the caller's frame and takes that frame as the call's start;
    // deepestPainted() is how far below the start the call has written
    // since; depthHere() how far below the start the caller's frame lies.
    void paint() noexcept;
    size_t deepestPainted() const noexcept;
    size_t depthHere() const noexcept;
    // The stack a call has below its start.
    size_t roomBelowStart() const noexcept { return static_cast<size_t>(start_ - usableLow_); }

private:
    template <typename Call>
    static void invoke(void* call) {
        (*static_cast<Call*>(call))();
    }
    void runOnStack(void (*task)(void*), void* argument);
    // The task's loop, on this stack; and one pass of it.
    static void entry(GuardedStack& stack);
    void runTask() noexcept;
    // The system's part: the memory, the switch there and back, and the
    // watch for faults in the guard.
    void allocate();
    void release() noexcept;
    void switchToStack();
    void switchBack();
    void watchFaults();
    void stopWatchingFaults() noexcept;
    // Called by the fault watch: a fault at `address` with the stack pointer
    // at `stackPointer` (null where unknown), noted where it lies in the
    // guard while a call runs here.
    void noteFault(const void* address, const void* stackPointer) noexcept;

    StackOverflowNote* const overflows_;
    unsigned char* guardLow_ = nullptr;   // the lowest byte of the guard
    unsigned char* usableLow_ = nullptr;  // the lowest byte of the stack, right above the guard
    unsigned char* top_ = nullptr;        // one past the stack's highest byte
    unsigned char* start_ = nullptr;      // where the running call started, as paint() took it
    void (*task_)(void*) = nullptr;
    void* argument_ = nullptr;
    std::exception_ptr thrown_;
    bool running_ = false;
    struct System;  // the system's own records, and its fault watch
    System* system_ = nullptr;
};

}  // namespace validator
