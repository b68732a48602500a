// A module that writes one word behind the SEPinInfo record it is asked to
// fill, as a module built against a longer record would.
#include <cstring>
#include <new>

#include "module_library.h"

namespace {

class Module : public SEModule_base {
public:
    using SEModule_base::SEModule_base;

    bool describePin(int32_t index, SEPinInfo* info) override {
        if (index != 0) {
            return false;
        }
        info->name = "IN";
        info->direction = PinDirIn;
        info->datatype = PinTypeMidi;
        const int32_t overrun = 0x55555555;
        std::memcpy(reinterpret_cast<unsigned char*>(info) + sizeof(SEPinInfo), &overrun, sizeof overrun);
        return true;
    }
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
