// The module's rule is that calls into the instances of one library never
// overlap: its module-wide state is shared without synchronisation. A DAW
// runs the plug-ins of a session on several threads at once, so the adapter
// keeps that rule itself: every entry into module code, and every touch of
// the state handed between the module's calls and the worker, happens
// inside this one exclusion of the library.
//
// Real-time safe: a holder keeps it for one run's module work or one
// hand-over (well under a microsecond), and a waiter spins on the flag with
// the processor's pause, without the operating system. Nobody holds it
// across file access, allocation of note files or a wait on the worker.
// The flag's own acquire and release order the module's state, which is
// what ThreadSanitizer follows.
#pragma once

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace lv2_adapter {

class ModuleExclusion {
public:
    void lock() noexcept {
        while (held_.exchange(true, std::memory_order_acquire)) {
            while (held_.load(std::memory_order_relaxed)) {
                pause();
            }
        }
    }
    void unlock() noexcept { held_.store(false, std::memory_order_release); }

private:
    static void pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#elif defined(__aarch64__) || defined(__arm__)
        __asm__ __volatile__("yield");
#endif
    }

    std::atomic<bool> held_{false};
};

// The library's one exclusion.
inline ModuleExclusion moduleExclusion;

// Holds the library's exclusion for a scope.
class Exclusive {
public:
    Exclusive() noexcept { moduleExclusion.lock(); }
    ~Exclusive() { moduleExclusion.unlock(); }
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;
};

}  // namespace lv2_adapter
