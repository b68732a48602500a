// The watch and the heap ledger that the hooks report to, driven the way a
// hook drives them, with made-up block addresses: what counts, what nests,
// what the host's own work and other threads leave out, and a ledger that
// keeps its accounts through many more allocations than it holds at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "effect_watch.h"

namespace {

using validator::Effect;
using validator::HookedCall;

void* blockAt(uintptr_t address) { return reinterpret_cast<void*>(address); }

// What a hook for malloc and one for free do.
void allocate(uintptr_t address, std::size_t size) {
    HookedCall call(Effect::Allocation, "malloc");
    call.allocated(blockAt(address), size);
}
void release(uintptr_t address) {
    HookedCall call(Effect::Release, "free");
    call.releasing(blockAt(address));
}

// Runs `work` on another thread while the calling thread waits, started and
// joined outside the stretch being watched: starting a thread and joining
// it are calls the hooks see.
template <typename Work, typename During>
void onAnotherThread(Work work, During during) {
    std::atomic<int> stage{0};
    std::thread other([&] {
        while (stage.load() == 0) {
        }
        work();
        stage.store(2);
    });
    during([&] {
        stage.store(1);
        while (stage.load() != 2) {
        }
    });
    other.join();
}

TEST(EffectWatch, OnlyTheOutermostHookedCallCountsButTheLedgerSeesEveryDepth) {
    validator::startWatch();
    validator::startLedger();
    {
        HookedCall open(Effect::FileOpen, "fopen");
        allocate(0x1000, 64);  // the stream fopen allocates for itself
    }
    allocate(0x2000, 16);
    const validator::EffectTally tally = validator::stopWatch();
    const validator::LiveHeap live = validator::liveHeap();
    validator::stopLedger();
    EXPECT_EQ(tally.total(), 2);
    EXPECT_EQ(tally.count(Effect::FileOpen), 1);
    EXPECT_EQ(tally.describe(), "fopen, malloc");
    EXPECT_EQ(live.bytes, 80);
    EXPECT_EQ(live.blocks, 2);
}

// A stream buffer allocated where no hook sees the caller (fseeko) and
// released inside one that a hook sees (fclose) balances; a block that two
// layers of one heap report (malloc, then HeapAlloc) is one block, released
// once.
TEST(EffectWatch, TheLedgerBalancesReleasesAtAnyDepthAndCountsABlockReportedTwiceOnce) {
    validator::startLedger();
    allocate(0x1000, 4096);
    {
        HookedCall close(Effect::FileAccess, "fclose");
        release(0x1000);
    }
    {
        HookedCall outer(Effect::Allocation, "malloc");
        allocate(0x2000, 24);  // HeapAlloc inside malloc
        outer.allocated(blockAt(0x2000), 16);
    }
    const validator::LiveHeap one = validator::liveHeap();
    {
        HookedCall outer(Effect::Release, "free");
        outer.releasing(blockAt(0x2000));
        release(0x2000);  // HeapFree inside free
    }
    const validator::LiveHeap none = validator::liveHeap();
    validator::stopLedger();
    EXPECT_EQ(one.blocks, 1);
    EXPECT_EQ(one.bytes, 16);
    EXPECT_EQ(none.blocks, 0);
    EXPECT_EQ(none.bytes, 0);
}

TEST(EffectWatch, TheLedgerTellsTheStagesApart) {
    validator::startLedger();
    validator::setLedgerStage(1);
    allocate(0x1000, 100);
    allocate(0x2000, 300);
    validator::setLedgerStage(2);
    allocate(0x3000, 50);
    release(0x1000);
    const validator::LiveHeap loading = validator::liveHeapOfStage(1);
    const validator::LiveHeap using_ = validator::liveHeapOfStage(2);
    validator::stopLedger();
    EXPECT_EQ(loading.bytes, 300);
    EXPECT_EQ(loading.blocks, 1);
    EXPECT_EQ(loading.largestBlock, 300);
    EXPECT_EQ(using_.bytes, 50);
}

TEST(EffectWatch, TheHostsOwnWorkAndOtherThreadsDoNotCount) {
    validator::EffectTally tally;
    onAnotherThread([] { allocate(0x4000, 8); },
                    [&](auto letItRun) {
                        validator::startWatch();
                        {
                            const validator::HostWork work;
                            allocate(0x3000, 8);
                        }
                        letItRun();
                        tally = validator::stopWatch();
                    });
    EXPECT_EQ(tally.total(), 0) << tally.describe();
}

TEST(EffectWatch, AThreadStartCountsOnAnyThread) {
    validator::ThreadStarts starts;
    onAnotherThread([] { HookedCall start(Effect::ThreadStart, "CreateThread"); },
                    [&](auto letItRun) {
                        validator::startThreadWatch();
                        letItRun();
                        starts = validator::threadStartsSoFar();
                        validator::stopThreadWatch();
                    });
    EXPECT_EQ(starts.count, 1);
    EXPECT_STREQ(starts.function, "CreateThread");
}

TEST(EffectWatch, TheLedgerKeepsItsAccountsThroughManyTimesItsCapacity) {
    std::mt19937 random(11);
    constexpr uintptr_t addresses = 100000;
    std::vector<uintptr_t> live;
    live.reserve(1000);  // so the test itself allocates nothing in the ledger's time
    std::vector<bool> taken(addresses, false);
    int64_t bytes = 0;
    validator::startLedger();
    // Addresses 16 bytes apart, as a heap hands them out, in runs that
    // collide in the table; released in random order.
    for (int round = 0; round < 3 * validator::ledgerCapacity; ++round) {
        if (live.size() < 1000 && (live.empty() || random() % 2 == 0)) {
            const uintptr_t index = random() % addresses;
            const uintptr_t address = 0x10000 + 16 * index;
            if (!taken[index]) {
                taken[index] = true;
                allocate(address, address % 97);
                live.push_back(address);
                bytes += static_cast<int64_t>(address % 97);
            }
        } else {
            const size_t index = random() % live.size();
            release(live[index]);
            bytes -= static_cast<int64_t>(live[index] % 97);
            taken[(live[index] - 0x10000) / 16] = false;
            live[index] = live.back();
            live.pop_back();
        }
    }
    validator::LiveHeap heap = validator::liveHeap();
    EXPECT_EQ(heap.blocks, static_cast<int64_t>(live.size()));
    EXPECT_EQ(heap.bytes, bytes);
    EXPECT_FALSE(heap.overflowed);
    for (uintptr_t address : live) {
        release(address);
    }
    release(0x8);  // a block from before the ledger opened
    heap = validator::liveHeap();
    validator::stopLedger();
    EXPECT_EQ(heap.blocks, 0);
    EXPECT_EQ(heap.bytes, 0);
}

TEST(EffectWatch, ALedgerFullerThanItsCapacitySaysSo) {
    validator::startLedger();
    for (int i = 0; i <= validator::ledgerCapacity; ++i) {
        allocate(0x100000 + 16 * static_cast<uintptr_t>(i), 1);
    }
    const validator::LiveHeap heap = validator::liveHeap();
    validator::stopLedger();
    EXPECT_TRUE(heap.overflowed);
    EXPECT_EQ(heap.blocks, validator::ledgerCapacity);
}

}  // namespace
