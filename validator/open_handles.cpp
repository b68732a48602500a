#include "open_handles.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#endif

namespace validator {
namespace {

// The system hands out the lowest free descriptor, and Windows the lowest
// free handle value, so the open ones lie low: the count stops after this
// many free ones in a row.
constexpr int freeInARow = 256;

bool isOpen(int slot) noexcept {
#if defined(_WIN32)
    // Not every system keeps a count of a process's handles (Wine answers
    // 0); handle values are multiples of 4, each asked on its own.
    DWORD flags = 0;
    return GetHandleInformation(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(slot + 1) * 4), &flags) != 0;
#else
    return fcntl(slot, F_GETFD) != -1;
#endif
}

}  // namespace

int openHandles() noexcept {
    int open = 0;
    for (int slot = 0, free = 0; free < freeInARow; ++slot) {
        const bool taken = isOpen(slot);
        open += taken ? 1 : 0;
        free = taken ? 0 : free + 1;
    }
    return open;
}

}  // namespace validator
