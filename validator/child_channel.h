// What a check's child process and the validator share: the request, the
// trail the child keeps up as it works, and its outcome. It lives in memory
// both processes map, so the parent still reads the trail of a child that
// crashed or was killed.
#pragma once

#include <cstdint>

#include "check.h"

namespace validator {

struct ChildChannel {
    // Asked of the child.
    char task[64];          // a check's name, or an inner task of a check
    char modulePath[2048];  // absolute
    char outputPath[2048];  // where an inner task writes what it found
    uint32_t seed;
    double seconds;         // --seconds
    double budgetSeconds;   // the time the child has before it is killed
    int32_t rounds;         // an inner task's length in rounds, or 0

    // Kept up by the child.
    Trail::Entry trail;
    int32_t crashSignal;    // the fault signal the child caught, or 0
    int32_t roundsRun;      // what an inner task did, for the next one

    // Its outcome, valid once `finished` is 1: the status, then the message
    // and the details, one per line.
    int32_t status;
    char outcome[32 * 1024];
    int32_t finished;  // read only once the child has ended
};

}  // namespace validator
