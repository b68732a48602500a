// A module that asks the host for its KICK pin's text from its process
// function, on the audio thread, where a host cannot look texts up.
#include <new>

#include "kick_module.h"

namespace {

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

private:
    static void SE_CALL process(void* module, int32_t offset) noexcept {
        Module* self = static_cast<Module*>(module);
        if (self->kickSample(offset) > 0.2f) {
            self->hostCall(HostOpGetPinText, 0, sizeof self->text, self->text, 0.0f);
        }
    }

    char text[64] = {};
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
