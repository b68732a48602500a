// A module that picks its notes from the clock, so that no two runs of one
// seed send the same notes.
#include <chrono>
#include <new>

#include "kick_module.h"

namespace {

void SE_CALL process(void* module, int32_t offset) noexcept {
    KickModule* self = static_cast<KickModule*>(module);
    if (self->kickSample(offset) > 0.5f && self->pin(1) != nullptr) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        const int note = static_cast<int>(now / 1000 % 128);
        self->pin(1)->sendMidi(self->blockStartTime(), midiWord(0x90, note, 100));
    }
}

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) KickModule(callback, hostData, &process);
}
