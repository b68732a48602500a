// What a check's child process and the validator share. The request goes to
// the child whole; the child keeps its progress (the trail, a fault signal)
// in memory both processes map, so the parent still reads it after the
// child crashed or was killed; the outcome comes back whole once the child
// is done, through a file of the parent's choosing.
#pragma once

#include <cstdint>
#include <string>

#include "check.h"
#include "guarded_stack.h"

namespace validator {

struct ChildRequest {
    std::string task;         // a check's name, or a check's inner task
    std::string modulePath;   // absolute
    std::string outputPath;   // where an inner task writes what it found, or empty
    std::string outcomePath;  // where the child writes its outcome; set by runInChild
    std::string plugin;       // an LV2 plug-in's URI, with modulePath its bundle folder (or empty)
    uint32_t seed = 0;
    double seconds = 0.0;        // --seconds
    double budgetSeconds = 0.0;  // the time the child has before it is killed
    int32_t rounds = 0;          // an inner task's length in rounds, or 0
    bool foreground = false;     // --reproduce: the task runs in this process, and so do its inner tasks
    bool strict = false;         // --strict
};

// Kept up by the child where the parent reads it at any time.
struct ChildProgress {
    Trail::Entry trail;
    int32_t crashSignal = 0;          // the fault signal the child caught, or 0
    StackOverflowNote stackOverflow;  // a call that ran off the end of its stack
    int32_t roundsRun = 0;            // what an inner task did, for the next one
    int32_t finished = 0;             // 1 once the outcome is written
};

// The request as bytes, for a child that starts anew (Windows), and back.
std::string encodeRequest(const ChildRequest& request);
ChildRequest decodeRequest(const std::string& bytes);

// The outcome as text: the status, then the message and the details, one
// per line; and back.
std::string encodeOutcome(const CheckOutcome& outcome);
CheckOutcome decodeOutcome(const std::string& text);

}  // namespace validator
