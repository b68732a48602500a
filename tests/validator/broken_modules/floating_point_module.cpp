// A module whose process function sets the rounding toward zero at KICK's
// first rising edge, for its own arithmetic, and never sets it back: every
// module the host runs after it on that thread then rounds that way too.
#include <cfenv>
#include <new>

#include "kick_module.h"

namespace {

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

private:
    static void SE_CALL process(void* module, int32_t offset) noexcept {
        const Module* self = static_cast<Module*>(module);
        if (self->kickSample(offset) > 0.2f) {
            std::fesetround(FE_TOWARDZERO);
        }
    }
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
