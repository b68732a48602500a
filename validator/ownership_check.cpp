// The ownership check: the module's heap, accounted block by block by the
// hooks' ledger, and its open file handles. What an instance allocates or
// opens from makeModule on must be released by its ModOpClose; cycles of
// new instances, of realistic runs, of one instance told of pin change
// after pin change and of private copies of the library loaded and
// unloaded must leave the live heap (and the open handles) as the first
// cycle left it. Memory a module allocates once and shares among its
// instances shows in the first cycle only, and is fine.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "checks.h"
#include "effect_watch.h"
#include "host_work_entries.h"
#include "open_handles.h"
#include "pin_description.h"
#include "scenario_run.h"

#if defined(_WIN32)
#include "pe_import_hooks.h"
#endif

namespace validator {
namespace {

// How many cycles of each kind; --strict makes each four times as many.
struct Cycles {
    int instances;
    int runs;
    int pinEvents;
    int loads;
};

Cycles cyclesFor(int factor) { return Cycles{16 * factor, 4 * factor, 16 * factor, 8 * factor}; }

#if defined(_WIN32)
// A module file for Windows that links the C and C++ runtimes statically
// brings their start-up with every copy loaded, and some of it (the thread
// library's record of the loading thread, the table of exit functions)
// stays when the copy is unloaded: a few hundred bytes per load that are
// the runtimes', not the module's.
constexpr int64_t runtimeBytesPerLoad = 1024;
#else
constexpr int64_t runtimeBytesPerLoad = 0;
#endif

// The statically linked C++ runtime allocates one pool for exceptions
// thrown when the heap is exhausted as the library loads, and keeps it
// unless the library returns it as it unloads. Its size depends on the
// runtime's version and the processor: these bound the pools we know.
constexpr int64_t smallestRuntimePool = 8 * 1024;
constexpr int64_t largestRuntimePool = 80 * 1024;

// The ledger's stages in the cycles of library loads.
constexpr int loadingStage = 1;
constexpr int usingStage = 2;

// The live heap after the first and after the last of `count` cycles.
// Cycles that alternate between two kinds compare the second with the last.
struct Growth {
    LiveHeap first;
    LiveHeap last;
    int firstHandles = 0;
    int lastHandles = 0;
    int firstMeasured = 0;
    int count = 0;

    int handlesPerCycle() const { return (lastHandles - firstHandles) / measuredCycles(); }

    bool grew() const { return last.bytes > first.bytes || last.blocks > first.blocks; }
    int measuredCycles() const { return count - 1 - firstMeasured; }
    int64_t bytesPerCycle() const { return (last.bytes - first.bytes) / measuredCycles(); }
    int64_t blocksPerCycle() const { return (last.blocks - first.blocks) / measuredCycles(); }
    bool overflowed() const { return last.overflowed; }
};

// Runs `cycle(i)` for i from 0 to count - 1 with the ledger open, and
// takes the first measure after cycle `firstMeasured`. Nothing but the
// cycles may allocate in between.
template <typename Cycle>
Growth measure(int count, Cycle&& cycle, int firstMeasured = 0) {
    Growth growth;
    growth.count = count;
    growth.firstMeasured = firstMeasured;
    startLedger();
    for (int i = 0; i < count; ++i) {
        cycle(i);
        if (i == firstMeasured) {
            growth.first = liveHeap();
            growth.firstHandles = openHandles();
        }
    }
    growth.last = liveHeap();
    growth.lastHandles = openHandles();
    stopLedger();
    return growth;
}

std::string bytesAndBlocks(int64_t bytes, int64_t blocks) {
    return std::to_string(bytes) + " bytes in " + std::to_string(blocks) + (blocks == 1 ? " allocation" : " allocations");
}

std::string handles(int count) { return std::to_string(count) + (count == 1 ? " open file handle" : " open file handles"); }

std::string handlesFromTo(const Growth& growth) {
    return "the process held " + handles(growth.firstHandles) + " after cycle " + std::to_string(growth.firstMeasured + 1) +
           " and " + std::to_string(growth.lastHandles) + " after cycle " + std::to_string(growth.count) + " of";
}

std::string grewFromTo(const Growth& growth) {
    return "the live heap grew from " + bytesAndBlocks(growth.first.bytes, growth.first.blocks) + " after cycle " +
           std::to_string(growth.firstMeasured + 1) + " to " + bytesAndBlocks(growth.last.bytes, growth.last.blocks) +
           " after cycle " + std::to_string(growth.count) + " of";
}

CheckOutcome tooManyBlocks() {
    return CheckOutcome{Status::Skip,
                        "the module holds more than " + std::to_string(ledgerCapacity) +
                            " heap blocks at once, more than the ledger accounts",
                        {}};
}

// Answers the entries to drive, with the module file's imports hooked.
host::ModuleEntries watchedEntries(const host::ModuleFile& file) {
#if defined(_WIN32)
    hookModuleImports(reinterpret_cast<const void*>(file.entries().makeModule));
#endif
    return withHostWorkUnwatched(file.entries());
}

class TrailOnly : public host::CallObserver {
public:
    explicit TrailOnly(Trail& trail) : trail_(trail) {}
    void beforeCall(const host::HostCall& call) override { trail_.note(call.round, call.step, call.action); }
    void afterCall(const host::HostCall&) override {}

private:
    Trail& trail_;
};

void writeFile(const std::string& name, const std::string& bytes) {
    if (std::FILE* file = std::fopen(name.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// What one stage of the check found: a failure, or nothing kept.
using Finding = std::optional<CheckOutcome>;

// The verdict on the cycles of one stage: a skip when the ledger could not
// account them, `heapFault` when the live heap grew, `handleFault` when the
// open handles did. `cycles` names what was repeated, for the details.
Finding verdict(const Growth& growth, const std::string& heapFault, const std::string& handleFault,
                const std::string& cycles) {
    if (growth.overflowed()) {
        return tooManyBlocks();
    }
    if (growth.grew()) {
        return fail(heapFault, {grewFromTo(growth) + " " + cycles});
    }
    if (growth.lastHandles > growth.firstHandles) {
        return fail(handleFault, {handlesFromTo(growth) + " " + cycles});
    }
    return std::nullopt;
}

Finding instancesReleaseTheirHeap(const host::ModuleEntries& entries, int cycles, Trail& trail) {
    const Growth instances = measure(cycles, [&](int i) {
        trail.note(1, i + 1, "makeModule, ModOpOpen and ModOpClose of a new instance");
        host::HostInstance instance(entries);
        instance.open();
        instance.close();
    });
    return verdict(instances,
                   "each instance keeps " + bytesAndBlocks(instances.bytesPerCycle(), instances.blocksPerCycle()) +
                       " after its ModOpClose",
                   "each instance keeps " + handles(std::max(1, instances.handlesPerCycle())) + " after its ModOpClose",
                   "instances made, opened and closed one after another");
}

// Answers, besides its finding, what the module holds module-wide after
// its first run.
Finding runsLeaveNothing(const host::ModuleEntries& entries, int cycles, std::mt19937& random, Trail& trail,
                         LiveHeap& heldAfterFirst) {
    TrailOnly trailOnly(trail);
    const Growth runs = measure(cycles, [&](int) { runScenario(entries, random, trailOnly); });
    heldAfterFirst = runs.first;
    return verdict(runs, "a realistic run of three instances leaves memory behind after they are closed",
                   "a realistic run of three instances leaves file handles open after they are closed",
                   "realistic runs");
}

// The host indices of the text inputs, and of every other pin the host
// holds (whose changes come as plain status events).
struct EventPins {
    std::vector<int32_t> texts;
    std::vector<int32_t> others;
};

EventPins eventPins(const std::vector<host::PinDescription>& pins) {
    EventPins found;
    for (const host::PinDescription* pin : host::hostPinsOf(pins, -1, host::PinFlow::Any)) {
        const bool text = host::pinHasRole(pin->info, PinTypeText, host::PinFlow::Read);
        (text ? found.texts : found.others).push_back(pin->hostIndex);
    }
    return found;
}

Finding pinEventsLeaveNothing(const host::ModuleEntries& entries, const EventPins& pins, int cycles, Trail& trail) {
    writeFile("ownership-a.vargo", "<>@ACEGH");
    writeFile("ownership-b.vargo", "<>@");
    host::HostInstance instance(entries);
    instance.open();
    // Two files of different lengths by turns: a module that keeps one
    // buffer per file and replaces it holds the same after each second
    // file. The second cycle is the first to replace a buffer that the
    // ledger saw allocated.
    const Growth events = measure(
        cycles,
        [&](int i) {
            trail.note(3, i + 1, "a text pin names another file, every other pin changes");
            for (int32_t text : pins.texts) {
                instance.setText(text, i % 2 == 0 ? "ownership-a.vargo" : "ownership-b.vargo");
            }
            for (int32_t other : pins.others) {
                instance.pinStatus(other, PinStatusUpdated);
            }
            instance.process(0);
        },
        1);
    return verdict(events, "an instance keeps memory at each pin change it is told of",
                   "an instance keeps a file handle open at each pin change it is told of",
                   "changes of every pin of one open instance");
}

// What the cycles of library loads left, told apart by where it was
// allocated: while the library loaded (its runtime's start-up and its
// module-wide variables) or while it was used.
struct LoadCycles {
    Growth loading;
    Growth using_;
    bool evenPerLoad = true;  // every load after the first left the same
};

LoadCycles measureLoads(const std::string& modulePath, int libraryCycles, Trail& trail) {
    LoadCycles cycles;
    std::vector<LiveHeap> loadingAfter;
    loadingAfter.reserve(libraryCycles);  // nothing of the check's own may allocate in the cycles
    const Growth total = measure(libraryCycles, [&](int i) {
        trail.note(4, i + 1, "load, use and unload a private copy of the module file");
        setLedgerStage(loadingStage);
        std::unique_ptr<host::ModuleFile> copy = host::ModuleFile::load(modulePath, true).file;
        setLedgerStage(usingStage);
        if (copy != nullptr) {
            SEModuleInfo info{};
            copy->entries().getModuleProperties(0, &info);
            host::HostInstance instance(watchedEntries(*copy));
            instance.open();
            instance.close();
        }
        copy.reset();
        loadingAfter.push_back(liveHeapOfStage(loadingStage));
        if (i == 0) {
            cycles.using_.first = liveHeapOfStage(usingStage);
        } else if (i == libraryCycles - 1) {
            cycles.using_.last = liveHeapOfStage(usingStage);
        }
    });
    cycles.loading.first = loadingAfter.front();
    cycles.loading.last = loadingAfter.back();
    cycles.loading.last.overflowed = total.last.overflowed;
    for (Growth* growth : {&cycles.loading, &cycles.using_}) {
        growth->count = libraryCycles;
    }
    for (size_t i = 2; i < loadingAfter.size(); ++i) {
        cycles.evenPerLoad = cycles.evenPerLoad && loadingAfter[i].bytes - loadingAfter[i - 1].bytes ==
                                                       loadingAfter[1].bytes - loadingAfter[0].bytes;
    }
    return cycles;
}

// Whether what each load kept is the C++ runtime's pool: one block of a
// pool's size at every load, the same each time, and at most the runtime's
// few other bytes beside it.
bool isRuntimePoolPerLoad(const LoadCycles& cycles) {
    const Growth& loading = cycles.loading;
    const int64_t pool = loading.last.largestBlock;
    return cycles.evenPerLoad && loading.blocksPerCycle() >= 1 && pool >= smallestRuntimePool &&
           pool <= largestRuntimePool && loading.bytesPerCycle() - pool <= runtimeBytesPerLoad;
}

// Answers, besides its finding, the detail of what each load left that
// the C and C++ runtimes account for, or a warning for the runtime's pool.
Finding loadsLeaveNothing(const std::string& modulePath, int loads, Trail& trail, std::vector<std::string>& details) {
    const LoadCycles cycles = measureLoads(modulePath, loads, trail);
    if (cycles.loading.overflowed()) {
        return tooManyBlocks();
    }
    if (cycles.using_.grew()) {
        return fail("loading and unloading the module file leaves memory behind",
                    {grewFromTo(cycles.using_) + " private copies loaded, used and unloaded (allocated after loading)"});
    }
    const Growth& loading = cycles.loading;
    if (!loading.grew()) {
        return std::nullopt;
    }
    if (isRuntimePoolPerLoad(cycles)) {
        return warn("each load of the module file keeps " + bytesAndBlocks(loading.bytesPerCycle(), loading.blocksPerCycle()) +
                        " after it is unloaded: the statically linked C++ runtime's pool for exceptions",
                    {"a host that scans or reloads module files loses that much at every unload",
                     "remedy: return the pool as the library unloads (call __gnu_cxx::__freeres from a static "
                     "object's destructor or on DLL_PROCESS_DETACH), or link the C++ runtime dynamically",
                     grewFromTo(loading) + " private copies loaded and unloaded"});
    }
    if (cycles.evenPerLoad && loading.bytesPerCycle() <= runtimeBytesPerLoad) {
        details.push_back("each load of the library leaves " + std::to_string(loading.bytesPerCycle()) +
                          " bytes with the C and C++ runtimes linked into it (up to " +
                          std::to_string(runtimeBytesPerLoad) + " are theirs)");
        return std::nullopt;
    }
    return fail("loading and unloading the module file leaves memory behind",
                {grewFromTo(loading) + " private copies loaded and unloaded (allocated while loading)"});
}

}  // namespace

CheckOutcome checkOwnership(CheckContext& context) {
    if (const char* absent = hooksAbsent()) {
        return CheckOutcome{Status::Skip, std::string("cannot account the module's heap: ") + absent, {}};
    }
    Trail& trail = context.trail();
#if defined(_WIN32)
    hookRuntimeImports();
#endif
    const host::ModuleEntries entries = watchedEntries(context.module());
    const Cycles cycles = cyclesFor(context.cycleFactor());
    if (Finding found = instancesReleaseTheirHeap(entries, cycles.instances, trail)) {
        return *found;
    }
    LiveHeap heldModuleWide;
    if (Finding found = runsLeaveNothing(entries, cycles.runs, context.random(), trail, heldModuleWide)) {
        return *found;
    }
    if (Finding found = pinEventsLeaveNothing(entries, eventPins(context.pins()), cycles.pinEvents, trail)) {
        return *found;
    }
    std::vector<std::string> details = {"held module-wide after the first run: " +
                                        bytesAndBlocks(heldModuleWide.bytes, heldModuleWide.blocks)};
    if (Finding found = loadsLeaveNothing(context.modulePath(), cycles.loads, trail, details)) {
        return *found;
    }
    return pass(std::to_string(cycles.instances) + " instances, " + std::to_string(cycles.runs) + " runs, " +
                    std::to_string(cycles.pinEvents) + " rounds of pin changes and " + std::to_string(cycles.loads) +
                    " loads of the library leave the live heap as the first did",
                details);
}

}  // namespace validator
