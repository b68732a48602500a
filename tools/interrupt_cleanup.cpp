#include "interrupt_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vargo {
namespace {

// A fixed table, so that the interrupt, which may come at any moment, reads
// it without allocating or locking. A command has a few outputs at a time.
struct Temporary {
    std::atomic<bool> inUse{false};
    char path[4096] = {};
};
Temporary temporaries[16];

void removeTemporaries() {
    for (Temporary& temporary : temporaries) {
        if (temporary.inUse.load(std::memory_order_acquire)) {
#if defined(_WIN32)
            DeleteFileA(temporary.path);
#else
            unlink(temporary.path);
#endif
        }
    }
}

#if defined(_WIN32)
BOOL WINAPI onConsoleEvent(DWORD) {
    removeTemporaries();
    return FALSE;  // and the system ends the program as it would have
}
#else
void onSignal(int signal) {
    removeTemporaries();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

}  // namespace

void removeTemporariesOnInterrupt() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, onSignal);
    }
#endif
}

void addTemporary(const std::string& path) {
    if (path.size() >= sizeof temporaries[0].path) {
        return;  // no file system names a file that long
    }
    for (Temporary& temporary : temporaries) {
        if (!temporary.inUse.load(std::memory_order_acquire)) {
            std::memcpy(temporary.path, path.c_str(), path.size() + 1);
            temporary.inUse.store(true, std::memory_order_release);
            return;
        }
    }
}

void forgetTemporary(const std::string& path) {
    for (Temporary& temporary : temporaries) {
        if (temporary.inUse.load(std::memory_order_acquire) && path == temporary.path) {
            temporary.inUse.store(false, std::memory_order_release);
            return;
        }
    }
}

}  // namespace vargo
