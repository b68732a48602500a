// Modules that keep heap memory they own, one way each, chosen when the file
// is built (VARGO_KEEPS): every instance keeps a block past its ModOpClose,
// every ModOpOpen leaks one, or every load of the library allocates a table
// of 1024 samples that its unloading never frees.
#include <cstring>
#include <new>

#include "kick_module.h"

#define VARGO_KEEPS_PER_INSTANCE 1
#define VARGO_KEEPS_PER_OPEN 2
#define VARGO_KEEPS_PER_LOAD 3

namespace {

#if VARGO_KEEPS == VARGO_KEEPS_PER_LOAD
constexpr int tableLength = 1024;
struct Table {
    Table() : values(new (std::nothrow) float[tableLength]) {
        if (values != nullptr) {
            std::memset(values, 0, tableLength * sizeof(float));
        }
    }
    float* values;  // never released: the fault
};
Table table;
#endif

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {
#if VARGO_KEEPS == VARGO_KEEPS_PER_INSTANCE
        scratch = new (std::nothrow) char[48];  // the destructor forgets it
#endif
    }

    void open() override {
        KickModule::open();
#if VARGO_KEEPS == VARGO_KEEPS_PER_OPEN
        scratch = new (std::nothrow) char[32];  // the last one is lost at each open
#endif
    }

private:
    static void SE_CALL process(void*, int32_t) noexcept {}

    char* scratch = nullptr;
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
