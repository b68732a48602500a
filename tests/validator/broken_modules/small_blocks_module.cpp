// A module that works in chunks of 32 samples and divides the block into
// them: a block of fewer than 32 samples has no chunk, and the division by
// that count of 0 crashes the host.
#include <new>

#include "kick_module.h"

namespace {

constexpr int32_t chunk = 32;

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

    void setBlockSize(int32_t size) override {
        KickModule::setBlockSize(size);
        samples = size;
    }

private:
    static void SE_CALL process(void* module, int32_t offset) noexcept {
        Module* self = static_cast<Module*>(module);
        const int32_t chunks = self->samples / chunk;
        self->perChunk = self->samples / chunks + static_cast<int32_t>(self->kickSample(offset));
    }

    volatile int32_t samples = 1024;
    volatile int32_t perChunk = 0;
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
