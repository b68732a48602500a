// A module whose describePin fills the record for the index just past its
// pins, though it answers that there is no such pin: a table walked one
// entry too far.
#include <new>

#include "kick_module.h"

namespace {

void SE_CALL process(void*, int32_t) noexcept {}

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

    bool describePin(int32_t index, SEPinInfo* info) override {
        if (index == 2) {
            info->name = "past the end";
            return false;
        }
        return KickModule::describePin(index, info);
    }
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
