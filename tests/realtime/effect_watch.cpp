/*
 * Tallies reported calls in one process-wide set of atomics while a watch runs. startWatch clears
 * the set and raises the flag, noteEffect adds to it from whatever thread makes the call, and
 * stopWatch lowers the flag and copies the result into an EffectTally, whose methods read only
 * that copy.
 */
#include "effect_watch.h"

#include <cstring>

namespace realtime {
namespace {

// Plain atomics only: the hooks run inside malloc and fopen themselves, so
// nothing here may allocate, lock or reach the C library.
std::atomic<bool> watching{false};
std::atomic<int> counts[effectKinds];
std::atomic<int> namedCount{0};
// Holds the pointers and not the text, so callers must pass strings that outlive the tally, such
// as literals.
const char* named[EffectTally::maxNamed];

}  // namespace

void noteEffect(Effect effect, const char* function) noexcept {
    if (!watching.load(std::memory_order_acquire)) {
        return;
    }
    counts[static_cast<int>(effect)].fetch_add(1, std::memory_order_relaxed);
    // Each call gets a slot of its own; the 17th gets slot 16, which is counted but not stored.
    const int slot = namedCount.fetch_add(1, std::memory_order_relaxed);
    if (slot < EffectTally::maxNamed) {
        named[slot] = function;
    }
}

void startWatch() noexcept {
    for (std::atomic<int>& count : counts) {
        count.store(0, std::memory_order_relaxed);
    }
    namedCount.store(0, std::memory_order_relaxed);
    // Pairs with the acquire load in noteEffect: a thread that sees the flag also sees the cleared
    // counters.
    watching.store(true, std::memory_order_release);
}

EffectTally stopWatch() noexcept {
    watching.store(false, std::memory_order_release);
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

int EffectTally::total() const {
    int sum = 0;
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

}  // namespace realtime
