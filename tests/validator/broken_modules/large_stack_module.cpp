// A module whose process function works in a 96 KiB buffer on the stack at
// every rising edge of KICK: more than a host's audio thread may have.
#include <new>

#include "kick_module.h"

namespace {

constexpr int scratchBytes = 96 * 1024;

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

private:
    static void SE_CALL process(void* module, int32_t offset) noexcept {
        Module* self = static_cast<Module*>(module);
        if (self->kickSample(offset) > 0.2f) {
            volatile unsigned char scratch[scratchBytes];
            for (int i = 0; i < scratchBytes; ++i) {
                scratch[i] = static_cast<unsigned char>(i);
            }
            self->sum += scratch[offset % scratchBytes];
        }
    }

    int sum = 0;
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
