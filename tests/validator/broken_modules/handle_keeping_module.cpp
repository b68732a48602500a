// A module that opens a file of its own at every ModOpOpen and never closes
// it: no heap is lost, but every instance a host opens keeps one more file
// handle, until the process has none left.
#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#endif

#include "kick_module.h"

namespace {

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

    void open() override {
        KickModule::open();
#if defined(_WIN32)
        CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
#else
        ::open("/dev/null", O_RDONLY);
#endif
    }

private:
    static void SE_CALL process(void*, int32_t) noexcept {}
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
