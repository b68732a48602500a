// Counts the calls that a function on the audio thread must never make:
// heap allocations and releases, locks and waits, file opens and other file
// access. The hooks of the platform (elf_hooks.cpp, pe_import_hooks.cpp)
// report every such call they see; only those made while a watch runs count.
#pragma once

#include <atomic>
#include <string>

namespace realtime {

enum class Effect { Allocation, Release, Lock, FileOpen, FileAccess };
constexpr int effectKinds = 5;

// Called by the hooks on every call they intercept, from any thread. Does
// nothing while no watch runs, and never allocates, locks or touches a file.
void noteEffect(Effect effect, const char* function) noexcept;

// What one watched stretch saw.
struct EffectTally {
    static constexpr int maxNamed = 16;

    int counts[effectKinds] = {};
    // The functions called, in order: the first maxNamed of them.
    const char* named[maxNamed] = {};
    int namedCount = 0;

    int count(Effect effect) const { return counts[static_cast<int>(effect)]; }
    int total() const;
    // How many of the named calls went to `function`.
    int callsTo(const char* function) const;
    // "malloc, fopen" and so on, for failure messages.
    std::string describe() const;
};

// Starts counting. Watches do not nest.
void startWatch() noexcept;
// Stops counting and answers what was seen since startWatch.
EffectTally stopWatch() noexcept;

}  // namespace realtime
