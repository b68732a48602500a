#include "interrupt_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "file_name.h"

namespace vargo {
namespace {

// A fixed table, so that the interrupt, which may come at any moment, reads
// it without allocating or locking. A command has a few outputs at a time.
// The names are kept as the system's own, wide on Windows.
using NameCharacter = std::filesystem::path::value_type;
struct Temporary {
    std::atomic<bool> inUse{false};
    NameCharacter path[4096] = {};
};
Temporary temporaries[16];

void removeTemporaries() {
    for (Temporary& temporary : temporaries) {
        if (temporary.inUse.load(std::memory_order_acquire)) {
#if defined(_WIN32)
            DeleteFileW(temporary.path);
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
    const std::filesystem::path::string_type name = filePath(path).native();
    if (name.size() >= std::size(temporaries[0].path)) {
        return;  // no file system names a file that long
    }
    for (Temporary& temporary : temporaries) {
        if (!temporary.inUse.load(std::memory_order_acquire)) {
            std::memcpy(temporary.path, name.c_str(), (name.size() + 1) * sizeof(NameCharacter));
            temporary.inUse.store(true, std::memory_order_release);
            return;
        }
    }
}

void forgetTemporary(const std::string& path) {
    const std::filesystem::path::string_type name = filePath(path).native();
    for (Temporary& temporary : temporaries) {
        if (temporary.inUse.load(std::memory_order_acquire) && name == temporary.path) {
            temporary.inUse.store(false, std::memory_order_release);
            return;
        }
    }
}

}  // namespace vargo
