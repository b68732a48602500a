// A module that keeps the block of the last instance closed and asks the
// host for that instance's block time from every later block of any other:
// a pointer kept past the end of what it points at.
#include <new>

#include "kick_module.h"

namespace {

HostCallback closedCallback = nullptr;
SEHostBlock* closedBlock = nullptr;

void SE_CALL process(void*, int32_t) noexcept {
    if (closedCallback != nullptr) {
        closedCallback(closedBlock, HostOpGetBlockStartTime, 0, 0, nullptr, 0.0f);
    }
}

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

    void close() override {
        if (givenCallback != nullptr) {
            closedCallback = givenCallback;
            closedBlock = hostBlock();
        }
    }
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
