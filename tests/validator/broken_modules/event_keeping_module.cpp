// A module that copies every pin status it is told of into a fresh block
// and forgets it: each pin event a host sends keeps 24 bytes.
#include <cstring>
#include <new>

#include "kick_module.h"

namespace {

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

    void pinStatusChanged(SEPin* pin) override {
        char* note = new (std::nothrow) char[24];
        if (note != nullptr) {
            std::memcpy(note, &pin->status, sizeof pin->status);
            lastNote = note;  // the one before is lost
        }
    }

private:
    static void SE_CALL process(void*, int32_t) noexcept {}

    char* lastNote = nullptr;
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
