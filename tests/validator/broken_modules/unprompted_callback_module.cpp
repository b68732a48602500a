// A module that calls the host back while the host asks the library for its
// properties, with the block of whichever instance it made last: a call the
// host never made into that instance.
#include <cstdio>
#include <new>

#include "kick_module.h"
#include "module_identity.h"

namespace {

HostCallback lastCallback = nullptr;
SEHostBlock* lastBlock = nullptr;

void SE_CALL process(void*, int32_t) noexcept {}

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

    void open() override {
        KickModule::open();
        if (givenCallback != nullptr) {
            lastCallback = givenCallback;
            lastBlock = hostBlock();
        }
    }

    void close() override {
        if (lastBlock == hostBlock()) {
            lastCallback = nullptr;
        }
    }
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}

void fillModuleInfo(SEModuleInfo* info) noexcept {
    if (lastCallback != nullptr) {
        lastCallback(lastBlock, HostOpGetBlockStartTime, 0, 0, nullptr, 0.0f);
    }
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", "BROKEN_TEST_MODULE");
    AboutTextBuilder about;
    about.frameLine();
    about.line(" *  a module broken for a test       ");
    about.frameLine();
    pointModuleInfoAtIdentity(info);
}
