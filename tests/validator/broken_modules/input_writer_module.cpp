// A module that uses its input buffer as scratch space: it clamps KICK in
// place, so the host's next reader of that buffer sees its samples changed.
#include <new>

#include "kick_module.h"

namespace {

void SE_CALL process(void* module, int32_t offset) noexcept {
    KickModule* self = static_cast<KickModule*>(module);
    if (self->kick != nullptr && !(self->kick[offset] <= 1.0f)) {
        self->kick[offset] = 1.0f;
    }
}

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) KickModule(callback, hostData, &process);
}
