// Modules whose process function takes a large frame on the stack at every
// rising edge of KICK, chosen when the file is built (VARGO_STACK): a 96 KiB
// buffer written whole, more than a host's audio thread may have; or 1.5 MiB
// of which only the two ends are written, so that the stack between stays
// as it was and painting it shows almost nothing, yet on a thread with less
// stack than that the write to the far end crashes the host. (A Windows
// compiler probes each page of so large a frame from the top down, so there
// the far frame reaches past a small stack page by page instead.)
#include <new>

#include "hot_path.h"
#include "kick_module.h"

#define VARGO_STACK_LARGE_STACK 1
#define VARGO_STACK_FAR_FRAME 2

namespace {

#if VARGO_STACK == VARGO_STACK_LARGE_STACK
constexpr int frameBytes = 96 * 1024;
#elif VARGO_STACK == VARGO_STACK_FAR_FRAME
constexpr int frameBytes = 1536 * 1024;
#endif

// The frame lives in a call of its own, taken only at a rising edge: an
// unoptimised build reserves a function's whole frame on entry, and would
// otherwise move the stack pointer 1.5 MiB down in every call.
VARGO_NOINLINE int takeFrame(int32_t offset) noexcept {
    volatile unsigned char frame[frameBytes];
#if VARGO_STACK == VARGO_STACK_LARGE_STACK
    for (int i = 0; i < frameBytes; ++i) {
        frame[i] = static_cast<unsigned char>(i);
    }
#else
    frame[0] = 1;
    frame[frameBytes - 1] = 2;
#endif
    return frame[offset % 2 == 0 ? 0 : frameBytes - 1];
}

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

private:
    static void SE_CALL process(void* module, int32_t offset) noexcept {
        Module* self = static_cast<Module*>(module);
        if (self->kickSample(offset) > 0.2f) {
            self->sum += takeFrame(offset);
        }
    }

    int sum = 0;
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
