// A module library whose makeModule never returns.
#include "kick_module.h"

SEModule_base* createModule(HostCallback, void*) noexcept {
    for (volatile unsigned spin = 0;; spin = spin + 1) {
    }
}
