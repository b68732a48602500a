// Host scripts against the recorder library alone.
#include "host_script.h"

namespace {
HostScript* script = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Both objects are static so that they outlive this call. The script refers to files, so files
    // is built first and destroyed last.
    static ScratchFiles files;
    static HostScript recorderScript({loadLibraryUnderTest("VARGO_REC_1", &resetRecorder)}, files);
    script = &recorderScript;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    script->run(data, size);
    return 0;
}
