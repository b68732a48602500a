// A module library whose getModuleProperties crashes its host by writing
// through a stray pointer: an access violation on Windows, a fault signal
// elsewhere.
#include <cstdint>
#include <new>

#include "kick_module.h"

namespace {

void SE_CALL process(void*, int32_t) noexcept {}

// Held where the compiler cannot see its value, so the write is made.
volatile std::uintptr_t strayAddress = 16;

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) KickModule(callback, hostData, &process);
}

void fillModuleInfo(SEModuleInfo*) noexcept { *reinterpret_cast<volatile int*>(strayAddress) = 1; }
