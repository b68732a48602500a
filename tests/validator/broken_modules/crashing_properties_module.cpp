// A module library whose getModuleProperties crashes its host. It raises the
// fault signal itself, as a stray pointer would, so that the crash is the
// same under every sanitizer and on every platform.
#include <csignal>
#include <new>

#include "kick_module.h"

namespace {

void SE_CALL process(void*, int32_t) noexcept {}

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) KickModule(callback, hostData, &process);
}

void fillModuleInfo(SEModuleInfo*) noexcept { std::raise(SIGSEGV); }
