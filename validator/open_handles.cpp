#include "open_handles.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace validator {
namespace {

// Far past what a check's process holds; a module that leaks handles
// shows long before its handles reach this.
constexpr long probedValues = 16384;

}  // namespace

int openHandles() noexcept {
    int open = 0;
#if defined(_WIN32)
    // The system's count of a process's handles is not kept everywhere
    // (Wine answers 0); handle values are multiples of 4, so each is asked.
    DWORD flags = 0;
    for (ULONG_PTR value = 4; value < static_cast<ULONG_PTR>(probedValues) * 4; value += 4) {
        open += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? 1 : 0;
    }
#else
    const long limit = sysconf(_SC_OPEN_MAX);
    const long probed = limit > 0 && limit < probedValues ? limit : probedValues;
    for (int descriptor = 0; descriptor < probed; ++descriptor) {
        open += fcntl(descriptor, F_GETFD) != -1 ? 1 : 0;
    }
#endif
    return open;
}

}  // namespace validator
