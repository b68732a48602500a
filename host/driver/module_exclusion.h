// The module contract: calls into the instances of one library never
// overlap, since its module-wide state is shared without synchronisation.
// A host that calls instances from several threads at once (a DAW runs the
// tracks of a session on several cores) keeps that rule with one
// ModuleExclusion per library: every entry into module code, and every
// touch of state handed between the module's calls and other threads,
// happens inside it.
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

namespace host {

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

// Holds an exclusion for a scope.
class ExclusiveScope {
public:
    explicit ExclusiveScope(ModuleExclusion& exclusion) noexcept : exclusion_(exclusion) { exclusion_.lock(); }
    ~ExclusiveScope() { exclusion_.unlock(); }
    ExclusiveScope(const ExclusiveScope&) = delete;
    ExclusiveScope& operator=(const ExclusiveScope&) = delete;

private:
    ModuleExclusion& exclusion_;
};

}  // namespace host
