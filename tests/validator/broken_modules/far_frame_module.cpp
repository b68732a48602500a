// A module whose process function puts 1.5 MiB on its stack at every rising
// edge of KICK and writes only the two ends of it: the stack between stays
// as it was, so painting it shows almost nothing, yet on a thread with less
// stack than that the write to the far end crashes the host. (A Windows
// compiler probes each page of so large a frame from the top down, so there
// it reaches past a small stack page by page instead.)
#include <new>

#include "kick_module.h"

namespace {

constexpr int frameBytes = 1536 * 1024;

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

private:
    static void SE_CALL process(void* module, int32_t offset) noexcept {
        Module* self = static_cast<Module*>(module);
        if (self->kickSample(offset) > 0.2f) {
            volatile unsigned char frame[frameBytes];
            frame[0] = 1;
            frame[frameBytes - 1] = 2;
            self->sum += frame[offset % 2 == 0 ? 0 : frameBytes - 1];
        }
    }

    int sum = 0;
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
