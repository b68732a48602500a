// Every LV2 check of `vargo check`, in the order they run. A check runs only
// when each of its prerequisites, run before it, passed or warned.
#include "lv2_checks.h"

namespace validator::lv2 {

const std::vector<Lv2CheckDefinition>& lv2Checks() {
    static const std::vector<Lv2CheckDefinition> checks = {
        {"instantiate", "instantiates with every feature and with the required ones only; refuses without each required one", {}, checkInstantiate},
        {"outputs", "atom outputs are sequences within their capacity, in order, inside the run; audio finite, no denormals", {"instantiate"}, checkOutputs},
        {"periods-rates", "periods of 1 to 8192 frames, 8 kHz to 384 kHz, controls at their bounds, default and outside", {"instantiate"}, checkPeriodsAndRates},
        // Skips, and says why, where the hooks cannot see the heap.
        {"realtime", "run(), work_response() and end_run() make no heap call, lock, sleep, file access, thread start or URID map", {"instantiate"}, checkRealtime},
        {"determinism", "the same input twice gives the same output; in other periods, the same events", {"outputs"}, checkDeterminism},
        // Both need determinism: an output that differs from run to run
        // would hide what they look for.
        {"parallel", "4 instances on 4 threads at once give what they give one after the other", {"determinism"}, checkParallel},
        {"state", "state saved, then restored in a fresh process, gives the same output; paths through mapPath; missing files survived", {"determinism"}, checkState,
         {"state-restore", restoreStateTask}},
        {"instance-cycles", "1000 instances made and freed leave the heap and file descriptors as they were", {"instantiate"}, checkInstanceCycles},
        {"call-environment", "every call leaves the floating-point controls as found; audio calls within 64 KiB of stack", {"instantiate"}, checkCallEnvironment},
        {"timing", "run() per period of 64 and 512 frames, median and worst, beside the host's own cost (a figure, never a failure)", {"instantiate"}, checkTiming},
    };
    return checks;
}

}  // namespace validator::lv2
