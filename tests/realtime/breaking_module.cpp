// A module built only to show that the real-time checks fire: its process
// function allocates and releases memory, and its midiIn opens a file, both
// marked as real-time functions like the modules' own.
#include <cstdio>
#include <new>

#include "module_identity.h"
#include "module_library.h"
#include "realtime.h"
#include "se_module_base.h"

namespace {

class Module : public SEModule_base {
public:
    using SEModule_base::SEModule_base;
    ~Module() override { delete[] scratch; }

    void open() override {
        SEModule_base::open();
        setProcessFunction(ProcessRecord{&allocatingProcess, {0, 0, 0}});
    }

    void midiIn(int32_t, MidiMessageWord, uint16_t) VARGO_NONBLOCKING override {
        if (std::FILE* file = std::fopen("breaking-module.txt", "ab")) {
            std::fclose(file);
        }
    }

private:
    // Keeps each allocation past the call, so no compiler can leave it out.
    static void SE_CALL allocatingProcess(void* module, int32_t) noexcept VARGO_NONBLOCKING {
        Module* self = static_cast<Module*>(module);
        delete[] self->scratch;
        self->scratch = new (std::nothrow) char[64];
    }

    char* scratch = nullptr;
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}

void fillModuleInfo(SEModuleInfo* info) noexcept {
    nameBuffer[0] = '\0';
    pointModuleInfoAtIdentity(info);
}
