// A module file for Windows links the C++ runtime statically, so every
// copy of it that a host loads brings the runtime's own emergency pool for
// exceptions thrown when the heap is exhausted: 18.5 KiB, allocated as the
// file loads and never released. A host that loads and unloads module
// files, as one does when it scans them or reopens a set, would lose that
// much at each unload; the pool is returned as the library unloads.
#include <cstddef>  // says which C++ runtime this is

#if defined(_WIN32) && defined(__GLIBCXX__)

namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

struct ReleaseRuntimeAtUnload {
    ~ReleaseRuntimeAtUnload() { __gnu_cxx::__freeres(); }
} releaseRuntimeAtUnload;

}  // namespace

#endif
