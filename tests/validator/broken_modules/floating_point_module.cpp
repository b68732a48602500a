// Modules whose process function changes one floating-point control of the
// thread at KICK's first rising edge, for its own arithmetic, and never sets
// it back, chosen when the file is built (VARGO_CHANGES): the rounding set
// toward zero; flush-to-zero and denormals-are-zero turned on in MXCSR (x86
// only; the 32-bit builds compile this file with SSE for it); the x87
// precision cut to 24 bits (32-bit x86 only, where float and double
// arithmetic still runs on the x87). Every module the host runs after it on
// that thread then computes that way too.
#include <new>

#define VARGO_CHANGES_ROUNDING 1
#define VARGO_CHANGES_FLUSH_TO_ZERO 2
#define VARGO_CHANGES_X87_PRECISION 3

#if VARGO_CHANGES == VARGO_CHANGES_ROUNDING
#include <cfenv>
#elif VARGO_CHANGES == VARGO_CHANGES_FLUSH_TO_ZERO
#include <pmmintrin.h>
#include <xmmintrin.h>
#elif VARGO_CHANGES == VARGO_CHANGES_X87_PRECISION && defined(_WIN32)
#include <float.h>
#elif VARGO_CHANGES == VARGO_CHANGES_X87_PRECISION
#include <fpu_control.h>
#endif

#include "kick_module.h"

namespace {

void changeTheControl() {
#if VARGO_CHANGES == VARGO_CHANGES_ROUNDING
    std::fesetround(FE_TOWARDZERO);
#elif VARGO_CHANGES == VARGO_CHANGES_FLUSH_TO_ZERO
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#elif VARGO_CHANGES == VARGO_CHANGES_X87_PRECISION && defined(_WIN32)
    _controlfp(_PC_24, _MCW_PC);
#elif VARGO_CHANGES == VARGO_CHANGES_X87_PRECISION
    fpu_control_t control = 0;
    _FPU_GETCW(control);
    control = static_cast<fpu_control_t>((control & ~_FPU_EXTENDED) | _FPU_SINGLE);
    _FPU_SETCW(control);
#endif
}

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

private:
    static void SE_CALL process(void* module, int32_t offset) noexcept {
        const Module* self = static_cast<Module*>(module);
        if (self->kickSample(offset) > 0.2f) {
            changeTheControl();
        }
    }
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
