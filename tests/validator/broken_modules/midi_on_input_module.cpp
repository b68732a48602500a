// A module that echoes each kick as a note on its MIDI input pin, which the
// host reads from and never plays.
#include <new>

#include "kick_module.h"

namespace {

void SE_CALL process(void* module, int32_t offset) noexcept {
    KickModule* self = static_cast<KickModule*>(module);
    if (self->kickSample(offset) > 0.5f && self->pin(1) != nullptr) {
        self->pin(1)->sendMidi(self->blockStartTime(), midiWord(0x90, 60, 100));
    }
}

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

    bool describePin(int32_t index, SEPinInfo* info) override {
        const bool declared = KickModule::describePin(index, info);
        if (index == 1) {
            info->direction = PinDirIn;
            info->name = "MIDI In";
        }
        return declared;
    }
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
