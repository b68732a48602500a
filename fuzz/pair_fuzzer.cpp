// Host scripts against both libraries in one process, meeting in the same
// note files: recordings held open while players try to load them, loads of
// files still being written, and both modules' diagnostics in one log.
#include "host_script.h"

namespace {
HostScript* script = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static ScratchFiles files;
    static HostScript pairScript({loadLibraryUnderTest("VARGO_REC_1", &resetRecorder),
                                  loadLibraryUnderTest("VARGO_PLAY_KICK_ab", &resetPlayer)},
                                 files);
    script = &pairScript;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    script->run(data, size);
    return 0;
}
