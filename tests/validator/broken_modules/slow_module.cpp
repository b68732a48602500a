// A module whose process function now and then takes two milliseconds, as
// one that recomputes a table every so many blocks would.
#include <chrono>
#include <new>

#include "kick_module.h"

namespace {

constexpr int slowEvery = 256;

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

private:
    static void SE_CALL process(void* module, int32_t) noexcept {
        Module* self = static_cast<Module*>(module);
        if (++self->blocks % slowEvery == 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
            while (std::chrono::steady_clock::now() < until) {
            }
        }
    }

    int blocks = 0;
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
