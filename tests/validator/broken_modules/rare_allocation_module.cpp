// A module whose process function allocates a scratch block once in 4096
// blocks, as one that grows a table now and then does: a fault that a
// short run never meets.
#include <cstdlib>
#include <new>

#include "kick_module.h"

namespace {

constexpr int allocateEvery = 4096;

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

private:
    static void SE_CALL process(void* module, int32_t) noexcept {
        Module* self = static_cast<Module*>(module);
        if (++self->blocks % allocateEvery == 0) {
            void* (*volatile allocate)(size_t) = &std::malloc;
            std::free(allocate(256));
        }
    }

    int blocks = 0;
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
