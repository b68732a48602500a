// A module that marks each MIDI event the host lends it as seen, by writing
// into the host's record.
#include <new>

#include "kick_module.h"

namespace {

void SE_CALL process(void*, int32_t) noexcept {}

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

    void handleEvent(SEHostEvent* event) override {
        KickModule::handleEvent(event);
        if (event->type == EventMidi) {
            event->value = 0;
        }
    }
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
