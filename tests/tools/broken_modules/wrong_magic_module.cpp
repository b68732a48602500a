// A module whose instance block carries the magic with its bytes the wrong
// way round, as a module built for the other byte order would.
#include <new>

#include "module_library.h"

namespace {

class Module : public SEModule_base {
public:
    Module(HostCallback callback, void* hostData) noexcept : SEModule_base(callback, hostData) {
        hostBlock()->magic = 0x4c504553;
    }
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
