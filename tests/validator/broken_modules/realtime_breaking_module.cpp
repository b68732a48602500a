// Modules that break the real-time rules, one rule each, chosen when the
// file is built (VARGO_BREAKS): when KICK rises, the process function
// allocates, takes a lock, sleeps, opens a file or prints; or opening an
// instance starts a thread, or loading the library does. On Windows some
// make the system calls themselves, as a C runtime linked into the module
// file makes them: HeapAlloc, CreateFileW and WriteFile, CreateThread.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <mutex>
#endif

#include "kick_module.h"

#define VARGO_BREAKS_MALLOC 1
#define VARGO_BREAKS_ALIGNED_NEW 2
#define VARGO_BREAKS_LOCK 3
#define VARGO_BREAKS_SLEEP 4
#define VARGO_BREAKS_FILE 5
#define VARGO_BREAKS_CONSOLE 6
#define VARGO_BREAKS_THREAD 7
#define VARGO_BREAKS_THREAD_AT_LOAD 8
#define VARGO_BREAKS_HEAP_ALLOC 9
#define VARGO_BREAKS_WRITE_FILE 10
#define VARGO_BREAKS_CREATE_THREAD 11

namespace {

#if VARGO_BREAKS == VARGO_BREAKS_MALLOC
void* kept = nullptr;  // kept past each call, so no compiler leaves the allocation out
void breakTheRule() {
    std::free(kept);
    kept = std::malloc(64);
}
#elif VARGO_BREAKS == VARGO_BREAKS_ALIGNED_NEW
struct alignas(64) Aligned {
    float samples[16];
};
Aligned* kept = nullptr;
void breakTheRule() {
    delete kept;
    kept = new (std::nothrow) Aligned();
}
#elif VARGO_BREAKS == VARGO_BREAKS_LOCK && defined(_WIN32)
// A critical section, as the C runtime's own locks are on Windows: there a
// free mutex of the C++ runtime takes no system call, and no hook sees it.
struct Lock {
    Lock() { InitializeCriticalSection(&section); }
    CRITICAL_SECTION section;
} lock;
void breakTheRule() {
    EnterCriticalSection(&lock.section);
    LeaveCriticalSection(&lock.section);
}
#elif VARGO_BREAKS == VARGO_BREAKS_LOCK
std::mutex mutex;
void breakTheRule() { const std::lock_guard<std::mutex> taken(mutex); }
#elif VARGO_BREAKS == VARGO_BREAKS_SLEEP
void breakTheRule() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
#elif VARGO_BREAKS == VARGO_BREAKS_FILE
void breakTheRule() {
    if (std::FILE* file = std::fopen("realtime-breaking.txt", "ab")) {
        std::fclose(file);
    }
}
#elif VARGO_BREAKS == VARGO_BREAKS_CONSOLE
void breakTheRule() { std::puts("kick"); }
#elif VARGO_BREAKS == VARGO_BREAKS_HEAP_ALLOC
void* kept = nullptr;
void breakTheRule() {
    HeapFree(GetProcessHeap(), 0, kept);
    kept = HeapAlloc(GetProcessHeap(), 0, 64);
}
#elif VARGO_BREAKS == VARGO_BREAKS_WRITE_FILE
void breakTheRule() {
    HANDLE file = CreateFileW(L"realtime-breaking.txt", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, "kick", 4, &written, nullptr);
        CloseHandle(file);
    }
}
#elif VARGO_BREAKS == VARGO_BREAKS_CREATE_THREAD
DWORD WINAPI doNothing(LPVOID) { return 0; }
void breakTheRule() {}
#else
void breakTheRule() {}
#endif

#if VARGO_BREAKS == VARGO_BREAKS_THREAD_AT_LOAD && defined(_WIN32)
// Started while Windows loads the library, before a hook can sit in its
// imports, and left asleep in the system's own code, so that unloading the
// library does not take the code from under it.
struct ThreadAtLoad {
    ThreadAtLoad() {
        const auto sleep = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(&Sleep));
        if (HANDLE thread = CreateThread(nullptr, 0, sleep, reinterpret_cast<LPVOID>(INFINITE), 0, nullptr)) {
            CloseHandle(thread);
        }
    }
} threadAtLoad;
#elif VARGO_BREAKS == VARGO_BREAKS_THREAD_AT_LOAD
// Joined before the library has finished loading: no instance ever sees it.
struct ThreadAtLoad {
    ThreadAtLoad() { std::thread([] {}).join(); }
} threadAtLoad;
#endif

class Module : public KickModule {
public:
    Module(HostCallback callback, void* hostData) noexcept : KickModule(callback, hostData, &process) {}

    void open() override {
        KickModule::open();
#if VARGO_BREAKS == VARGO_BREAKS_THREAD
        std::thread([] {}).join();
#elif VARGO_BREAKS == VARGO_BREAKS_CREATE_THREAD
        if (HANDLE thread = CreateThread(nullptr, 0, &doNothing, nullptr, 0, nullptr)) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
#endif
    }

private:
    static void SE_CALL process(void* module, int32_t offset) noexcept {
        Module* self = static_cast<Module*>(module);
        const bool high = self->kickSample(offset) > 0.2f;
        if (high && !self->wasHigh) {
            breakTheRule();
        }
        self->wasHigh = high;
    }

    bool wasHigh = false;
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
