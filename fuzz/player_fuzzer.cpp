// Host scripts against the player library alone.
#include "host_script.h"

namespace {
// Set before the first input, since libFuzzer calls the initializer once at startup.
HostScript* script = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Declared first to be destroyed last: playerScript keeps a reference to it.
    static ScratchFiles files;
    static HostScript playerScript({loadLibraryUnderTest("VARGO_PLAY_KICK_ab", &resetPlayer)}, files);
    script = &playerScript;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    script->run(data, size);
    return 0;
}
