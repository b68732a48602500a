/*
 * Counts the hooked calls of one watched thread and keeps a table of the heap blocks it holds. A
 * hook builds a HookedCall, whose constructor decides whether the call belongs to the watched
 * thread and is the outermost one; its allocated and releasing methods then update the ledger at
 * any depth. The watch and the ledger share watchedThread, so stopping one clears it only when the
 * other is not running. The ledger's variables are not atomic, which relies on entries being added
 * and removed by the watched thread alone.
 */
#include "effect_watch.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace validator {
namespace {

// Plain atomics and static tables only: the hooks run inside malloc and
// fopen themselves, so nothing here may allocate, lock or reach the C
// library.

uintptr_t currentThread() noexcept {
#if defined(_WIN32)
    return static_cast<uintptr_t>(GetCurrentThreadId());
#else
    // The cast needs pthread_t to be an integer type, as it is in glibc.
    return static_cast<uintptr_t>(pthread_self());
#endif
}

// The thread whose calls count, and how deep it is inside hooks; 0 when no
// watch and no ledger runs.
std::atomic<uintptr_t> watchedThread{0};
// A malloc made inside a hooked fopen raises this from 1 to 2 and so is not taken for an outermost
// call.
std::atomic<int> hookDepth{0};
std::atomic<int> hostWorkDepth{0};

std::atomic<bool> watching{false};
std::atomic<int> counts[effectKinds];
std::atomic<int> namedCount{0};
const char* named[EffectTally::maxNamed];

std::atomic<bool> watchingThreads{false};
std::atomic<int> threadStarts{0};
std::atomic<const char*> firstThreadFunction{nullptr};

// The ledger: open addressing on the block's address with linear probing,
// at most half full, so that every probe ends at an empty slot.
std::atomic<bool> ledgerOpen{false};
struct LedgerSlot {
    void* block;
    std::size_t size;
    int stage;
};
constexpr std::size_t ledgerSlots = static_cast<std::size_t>(ledgerCapacity) * 2;
LedgerSlot ledger[ledgerSlots];
int64_t ledgerBytes = 0;
int64_t ledgerBlocks = 0;
bool ledgerOverflowed = false;
int ledgerStage = 0;

std::size_t slotOf(const void* block) {
    uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block));
    bits ^= bits >> 17;
    bits *= 0x9E3779B97F4A7C15ull;
    // The shift leaves the top 24 bits of the product, and with 131072 slots the remainder keeps
    // the low 17 of those.
    return static_cast<std::size_t>(bits >> 40) % ledgerSlots;
}

std::size_t nextSlot(std::size_t slot) { return (slot + 1) % ledgerSlots; }

// A block recorded again (by an outer and an inner layer of one heap) takes
// the newer size and stays one block.
void ledgerAdd(void* block, std::size_t size) {
    if (block == nullptr) {
        return;
    }
    std::size_t slot = slotOf(block);
    while (ledger[slot].block != nullptr) {
        if (ledger[slot].block == block) {
            // A block recorded with 100 bytes and reported again with 120 adds 20 to the total.
            // Its stage stays that of the first record.
            ledgerBytes += static_cast<int64_t>(size) - static_cast<int64_t>(ledger[slot].size);
            ledger[slot].size = size;
            return;
        }
        slot = nextSlot(slot);
    }
    // Tested after the probe, so that a block already in the table can still be updated when the
    // table is at its limit. Once a block is refused, the flag stays set until the next
    // startLedger and the totals leave that block out.
    if (ledgerBlocks >= ledgerCapacity) {
        ledgerOverflowed = true;
        return;
    }
    ledger[slot] = LedgerSlot{block, size, ledgerStage};
    ledgerBytes += static_cast<int64_t>(size);
    ++ledgerBlocks;
}

// Whether `home` lies cyclically in (from, to].
bool homeBetween(std::size_t home, std::size_t from, std::size_t to) {
    // With from 5 and to 7, home 6 is inside and home 4 is not. The second form serves a run that
    // wraps past the end of the table: from 131070 to 1 takes in 131071, 0 and 1.
    return from <= to ? (from < home && home <= to) : (from < home || home <= to);
}

void ledgerRemove(const void* block) {
    if (block == nullptr) {
        return;
    }
    std::size_t hole = slotOf(block);
    while (ledger[hole].block != block) {
        if (ledger[hole].block == nullptr) {
            return;  // allocated before the ledger opened, or released already by an outer layer
        }
        hole = nextSlot(hole);
    }
    ledgerBytes -= static_cast<int64_t>(ledger[hole].size);
    --ledgerBlocks;
    // Moves back each later block of the run that the hole would hide.
    for (std::size_t slot = nextSlot(hole); ledger[slot].block != nullptr; slot = nextSlot(slot)) {
        // A block whose home lies after the hole is still reached by its probe and stays. One
        // whose home is at the hole or before it would be cut off once the hole is emptied, so it
        // moves there and its old slot becomes the hole.
        if (!homeBetween(slotOf(ledger[slot].block), hole, slot)) {
            ledger[hole] = ledger[slot];
            hole = slot;
        }
    }
    ledger[hole].block = nullptr;
}

bool countsHere() noexcept {
    const uintptr_t thread = watchedThread.load(std::memory_order_acquire);
    return thread != 0 && thread == currentThread() && hostWorkDepth.load(std::memory_order_relaxed) == 0;
}

}  // namespace

HookedCall::HookedCall(Effect effect, const char* function) noexcept {
    // Comes before countsHere because thread starts count on other threads too. The one call whose
    // fetch_add answers 0 stores its name.
    if (effect == Effect::ThreadStart && watchingThreads.load(std::memory_order_acquire)) {
        if (threadStarts.fetch_add(1, std::memory_order_relaxed) == 0) {
            firstThreadFunction.store(function, std::memory_order_relaxed);
        }
    }
    if (!countsHere()) {
        return;
    }
    outermost_ = hookDepth.fetch_add(1, std::memory_order_relaxed) == 0;
    if (outermost_ && watching.load(std::memory_order_relaxed)) {
        counts[static_cast<int>(effect)].fetch_add(1, std::memory_order_relaxed);
        const int slot = namedCount.fetch_add(1, std::memory_order_relaxed);
        // namedCount runs on past the table: of 20 calls the first 16 are named, while the counts
        // add up to 20. stopWatch cuts the number back to 16.
        if (slot < EffectTally::maxNamed) {
            named[slot] = function;
        }
    }
    // Tells the destructor that this call raised the depth, so the two stay paired even when the
    // watch ends in between.
    entered_ = true;
}

HookedCall::~HookedCall() {
    if (entered_) {
        hookDepth.fetch_sub(1, std::memory_order_relaxed);
    }
}

void HookedCall::allocated(void* block, std::size_t size) noexcept {
    if (entered_ && ledgerOpen.load(std::memory_order_relaxed)) {
        ledgerAdd(block, size);
    }
}

void HookedCall::releasing(void* block) noexcept {
    if (entered_ && ledgerOpen.load(std::memory_order_relaxed)) {
        ledgerRemove(block);
    }
}

int EffectTally::total() const {
    int sum = 0;
    // This is the member array, which hides the atomic array of the same name above.
    for (int count : counts) {
        sum += count;
    }
    return sum;
}

int EffectTally::callsTo(const char* function) const {
    int calls = 0;
    for (int i = 0; i < namedCount; ++i) {
        calls += std::strcmp(named[i], function) == 0 ? 1 : 0;
    }
    return calls;
}

std::string EffectTally::describe() const {
    std::string text;
    for (int i = 0; i < namedCount; ++i) {
        text += (i == 0 ? "" : ", ") + std::string(named[i]);
    }
    return text.empty() ? "nothing" : text;
}

void startWatch() noexcept {
    for (std::atomic<int>& count : counts) {
        count.store(0, std::memory_order_relaxed);
    }
    namedCount.store(0, std::memory_order_relaxed);
    watching.store(true, std::memory_order_relaxed);
    // Published last and with release order, which pairs with the acquire load in countsHere: a
    // hook that finds its thread watched here also sees the cleared counters.
    watchedThread.store(currentThread(), std::memory_order_release);
}

EffectTally stopWatch() noexcept {
    watching.store(false, std::memory_order_relaxed);
    if (!ledgerOpen.load(std::memory_order_relaxed)) {
        watchedThread.store(0, std::memory_order_release);
    }
    EffectTally tally;
    for (int kind = 0; kind < effectKinds; ++kind) {
        tally.counts[kind] = counts[kind].load(std::memory_order_relaxed);
    }
    const int seen = namedCount.load(std::memory_order_relaxed);
    tally.namedCount = seen < EffectTally::maxNamed ? seen : EffectTally::maxNamed;
    for (int i = 0; i < tally.namedCount; ++i) {
        tally.named[i] = named[i];
    }
    return tally;
}

// A depth rather than a flag, so that nested host work ends the exclusion only with the last
// object.
HostWork::HostWork() noexcept { hostWorkDepth.fetch_add(1, std::memory_order_relaxed); }
HostWork::~HostWork() { hostWorkDepth.fetch_sub(1, std::memory_order_relaxed); }

void startThreadWatch() noexcept {
    threadStarts.store(0, std::memory_order_relaxed);
    firstThreadFunction.store(nullptr, std::memory_order_relaxed);
    watchingThreads.store(true, std::memory_order_release);
}

ThreadStarts threadStartsSoFar() noexcept {
    return ThreadStarts{threadStarts.load(std::memory_order_relaxed),
                        firstThreadFunction.load(std::memory_order_relaxed)};
}

void stopThreadWatch() noexcept { watchingThreads.store(false, std::memory_order_release); }

void startLedger() noexcept {
    std::memset(static_cast<void*>(ledger), 0, sizeof ledger);
    ledgerBytes = 0;
    ledgerBlocks = 0;
    ledgerOverflowed = false;
    ledgerStage = 0;
    ledgerOpen.store(true, std::memory_order_relaxed);
    watchedThread.store(currentThread(), std::memory_order_release);
}

LiveHeap liveHeap() noexcept { return LiveHeap{ledgerBytes, ledgerBlocks, 0, ledgerOverflowed}; }

void setLedgerStage(int stage) noexcept { ledgerStage = stage; }

LiveHeap liveHeapOfStage(int stage) noexcept {
    LiveHeap heap;
    // The flag speaks for the whole ledger, not for this stage alone. The loop below visits all
    // slots, so its cost follows the size of the table and not the number of live blocks.
    heap.overflowed = ledgerOverflowed;
    for (const LedgerSlot& slot : ledger) {
        if (slot.block != nullptr && slot.stage == stage) {
            const int64_t size = static_cast<int64_t>(slot.size);
            heap.bytes += size;
            ++heap.blocks;
            heap.largestBlock = size > heap.largestBlock ? size : heap.largestBlock;
        }
    }
    return heap;
}

void stopLedger() noexcept {
    ledgerOpen.store(false, std::memory_order_relaxed);
    if (!watching.load(std::memory_order_relaxed)) {
        watchedThread.store(0, std::memory_order_release);
    }
}

const char* hooksAbsent() noexcept {
#if defined(VARGO_HOOKS_ABSENT)
    return VARGO_HOOKS_ABSENT;
#elif defined(_WIN32)
    return nullptr;
#else
    // Through pointers the compiler cannot see through, so the pair is
    // really made.
    void* (*volatile allocate)(std::size_t) = &std::malloc;
    void (*volatile release)(void*) = &std::free;
    // This is a real watch that clears the counters, so hooksAbsent must not be called while
    // another watch runs.
    startWatch();
    release(allocate(16));
    const EffectTally tally = stopWatch();
    if (tally.count(Effect::Allocation) == 0 || tally.count(Effect::Release) == 0) {
        return "the hooks see no heap call in this program: something else replaces malloc";
    }
    return nullptr;
#endif
}

}  // namespace validator
