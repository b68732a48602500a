// A module that sends each note a block late by its own reckoning: at the
// block's start time plus 4096 samples, a time outside the block it is
// sent in.
#include <new>

#include "kick_module.h"

namespace {

constexpr int32_t lateBy = 4096;

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

private:
    static void SE_CALL process(void* module, int32_t offset) noexcept {
        Module* self = static_cast<Module*>(module);
        const bool high = self->kickSample(offset) > 0.2f;
        if (high && !self->wasHigh) {
            if (SEPin* out = self->pin(1)) {
                out->sendMidi(self->blockStartTime() + lateBy, midiWord(0x90, 60, 100));
            }
        }
        self->wasHigh = high;
    }

    bool wasHigh = false;
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
