// A module whose process function never returns once KICK carries a NaN
// sample, as a loop that waits for a value to settle would.
#include <cmath>
#include <new>

#include "kick_module.h"

namespace {

void SE_CALL process(void* module, int32_t offset) noexcept {
    if (std::isnan(static_cast<KickModule*>(module)->kickSample(offset))) {
        for (volatile unsigned spin = 0;; spin = spin + 1) {
        }
    }
}

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) KickModule(callback, hostData, &process);
}
