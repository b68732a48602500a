// A module that keeps the address of the last MIDI event the host lent it
// and reads the message from it in its next process call, after the event
// call returned and the host may have reused the record.
#include <new>

#include "kick_module.h"

namespace {

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

    void handleEvent(SEHostEvent* event) override {
        KickModule::handleEvent(event);
        if (event->type == EventMidi) {
            lastMidi = event;
        }
    }

private:
    static void SE_CALL process(void* module, int32_t offset) noexcept {
        Module* self = static_cast<Module*>(module);
        if (self->lastMidi != nullptr && self->kickSample(offset) > 0.2f) {
            if (SEPin* out = self->pin(1)) {
                out->sendMidi(self->blockStartTime(), self->lastMidi->value);
            }
        }
    }

    const SEHostEvent* lastMidi = nullptr;
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
