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
    };
    return checks;
}

}  // namespace validator::lv2
