// A module that declares five million pins.
#include <new>

#include "kick_module.h"

namespace {

// Only a bound for describePin: the module stores no table of pins, so the count costs it no
// memory.
constexpr int32_t declaredPins = 5000000;

void SE_CALL process(void*, int32_t) noexcept {}

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

    bool describePin(int32_t index, SEPinInfo* info) override {
        // Indices 0 to 4999999 are accepted. KickModule's own pins are not consulted, so index 0
        // is a MIDI input here, not KICK.
        if (index < 0 || index >= declaredPins) {
            return false;
        }
        info->direction = PinDirIn;
        info->datatype = PinTypeMidi;
        info->name = "MIDI In";
        return true;
    }
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
