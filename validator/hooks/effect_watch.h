// Watches the calls that a function on the audio thread must never make:
// heap allocations and releases, locks and waits, file and console access,
// and the start of a thread. The hooks of the platform (elf_hooks.cpp,
// operator_new_hooks.cpp, pe_import_hooks.cpp) report every such call they
// intercept; only what happens while a watch runs counts.
//
// A watch belongs to the thread that starts it, and only the outermost
// intercepted call of that thread counts: an fopen that allocates its stream
// is one fopen, a malloc that reaches HeapAlloc is one malloc. Thread starts
// count on every thread while a thread watch runs.
//
// The heap ledger records every allocation and release of the watched
// thread at any depth instead: a stream's buffer may be allocated inside a
// call that no hook sees (fseeko) and released inside one that a hook sees
// (fclose), and both must reach the ledger. A block that two layers report
// (malloc, then the HeapAlloc it makes) is one block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace validator {

enum class Effect { Allocation, Release, Lock, FileOpen, FileAccess, ThreadStart };
constexpr int effectKinds = 6;

// One intercepted call, from the hook's entry to its return: the first
// thing every hook makes. Never allocates, locks or reaches the C library.
class HookedCall {
public:
    HookedCall(Effect effect, const char* function) noexcept;
    ~HookedCall();
    HookedCall(const HookedCall&) = delete;
    HookedCall& operator=(const HookedCall&) = delete;

    // For the heap ledger: what an allocating call answered, and a block a
    // releasing call is about to hand back (before it is handed back, since
    // the address may be reused at once).
    void allocated(void* block, std::size_t size) noexcept;
    void releasing(void* block) noexcept;

private:
    bool entered_ = false;    // on the watched thread, outside the host's work
    bool outermost_ = false;  // and not inside another hooked call
};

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

// Starts counting the calling thread's calls. Watches do not nest.
void startWatch() noexcept;
// Stops counting and answers what was seen since startWatch.
EffectTally stopWatch() noexcept;

// The host's own work inside a watched call into a module (answering the
// module's host callback): nothing it does counts, in the watch or in the
// ledger.
class HostWork {
public:
    HostWork() noexcept;
    ~HostWork();
    HostWork(const HostWork&) = delete;
    HostWork& operator=(const HostWork&) = delete;
};

// Thread starts, seen on any thread while a thread watch runs: how many,
// and the function that started the first.
struct ThreadStarts {
    int count = 0;
    const char* function = nullptr;
};
void startThreadWatch() noexcept;
ThreadStarts threadStartsSoFar() noexcept;
void stopThreadWatch() noexcept;

// The heap ledger: every block the calling thread allocates while it runs,
// and whether it was released. Holds up to ledgerCapacity live blocks.
// Each block carries the stage it was allocated in (setLedgerStage), so a
// check can tell what loading a library left from what using it left.
constexpr int ledgerCapacity = 1 << 16;
struct LiveHeap {
    int64_t bytes = 0;
    int64_t blocks = 0;
    int64_t largestBlock = 0;  // filled by liveHeapOfStage only
    bool overflowed = false;   // more live blocks than the ledger holds
};
void startLedger() noexcept;
LiveHeap liveHeap() noexcept;
void setLedgerStage(int stage) noexcept;  // 0 when the ledger starts
LiveHeap liveHeapOfStage(int stage) noexcept;
void stopLedger() noexcept;

// Null when the hooks work in this program; otherwise why they cannot
// (a sanitizer build, or a tool such as valgrind that replaces malloc).
const char* hooksAbsent() noexcept;

}  // namespace validator
