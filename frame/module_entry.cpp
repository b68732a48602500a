// The two exported entry points and the library's load entry. The host finds
// them by name or by ordinal (getModuleProperties 1, makeModule 2).
#include "module_library.h"

#if defined(_WIN32)
#include <windows.h>
#endif

SE_EXPORT int32_t SE_CALL getModuleProperties(int32_t index, SEModuleInfo* info) noexcept {
    if (info == nullptr) {
        return 0;
    }
    info->interfaceVersion = SEInterfaceVersion;
    if (index != 0) {
        return 0;
    }
    fillModuleInfo(info);
    return 1;
}

SE_EXPORT SEHostBlock* SE_CALL makeModule(int32_t index, int32_t value, HostCallback callback,
                                          void* hostData) noexcept {
    if (index != 0 || value != 1) {
        return nullptr;
    }
    SEModule_base* module = createModule(callback, hostData);
    return module != nullptr ? module->hostBlock() : nullptr;
}

#if defined(_WIN32)
// Loading and unloading need no work of the library's own.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
