// The real-time check: during every process call and every midiIn of a
// realistic run, no heap call, lock, wait, file or console access; and at
// no time, from loading the module file on, a thread started. A midiIn whose
// only such call is a buffered one-byte write (a recorder appending a note
// to its stream) is a warning: that write reaches the file only when the
// stream's buffer is full.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "check.h"
#include "checks.h"
#include "effect_watch.h"
#include "host_work_entries.h"
#include "running_threads.h"
#include "scenario_run.h"

#if defined(_WIN32)
#include "pe_import_hooks.h"
#endif

namespace validator {
namespace {

constexpr size_t maxListed = 12;

// A long run, so that a fault that shows once in thousands of blocks shows:
// this many blocks of random gates per second of --seconds.
constexpr double randomBlocksPerSecond = 10000.0;

bool isBufferedByteWrite(const char* function) {
    for (const char* write : {"fputc", "putc", "putc_unlocked", "fputc_unlocked", "__overflow", "_flsbuf"}) {
        if (std::strcmp(function, write) == 0) {
            return true;
        }
    }
    return false;
}

// "malloc, free": each function once, in the order first called.
std::string functionsCalled(const EffectTally& tally) {
    std::string text;
    std::set<std::string> seen;
    for (int i = 0; i < tally.namedCount; ++i) {
        if (seen.insert(tally.named[i]).second) {
            text += (text.empty() ? "" : ", ") + std::string(tally.named[i]);
        }
    }
    return text;
}

class RealtimeWatch : public host::CallObserver {
public:
    explicit RealtimeWatch(Trail& trail) : trail_(trail) {}

    void beforeCall(const host::HostCall& call) override {
        trail_.note(call.round, call.step, call.action);
        if (call.kind != host::CallKind::Other) {
            startWatch();
        }
    }

    void afterCall(const host::HostCall& call) override {
        if (call.kind != host::CallKind::Other) {
            judge(call, stopWatch());
        }
        noteThreadStart(call.action);
    }

    // Records the first thread start seen since the last look, as started
    // during `action`.
    void noteThreadStart(const char* action) {
        const ThreadStarts starts = threadStartsSoFar();
        if (starts.count > 0 && threadStart_.empty()) {
            threadStart_ = std::string(action) + ": " + starts.function;
        }
    }

    std::vector<std::string> violations;
    std::vector<std::string> bufferedWrites;
    int64_t bufferedWriteCalls = 0;
    int64_t watchedCalls = 0;
    const std::string& threadStart() const { return threadStart_; }

private:
    void judge(const host::HostCall& call, const EffectTally& tally) {
        ++watchedCalls;
        if (tally.total() == 0) {
            return;
        }
        bool onlyBufferedWrites = call.kind == host::CallKind::MidiIn && tally.namedCount == tally.total();
        for (int i = 0; i < tally.namedCount && onlyBufferedWrites; ++i) {
            onlyBufferedWrites = isBufferedByteWrite(tally.named[i]);
        }
        const std::string found = std::string(call.action) + ": " + functionsCalled(tally);
        if (onlyBufferedWrites) {
            ++bufferedWriteCalls;
            if (reportedWrites_.insert(found).second) {
                bufferedWrites.push_back(found);
            }
        } else if (reported_.insert(found).second) {
            violations.push_back(found);
        }
    }

    Trail& trail_;
    std::set<std::string> reported_;
    std::set<std::string> reportedWrites_;
    std::string threadStart_;
};

std::vector<std::string> listed(const std::vector<std::string>& lines, size_t from) {
    std::vector<std::string> shown;
    for (size_t i = from; i < lines.size() && shown.size() < maxListed; ++i) {
        shown.push_back(lines[i]);
    }
    if (lines.size() > from + shown.size()) {
        shown.push_back("and " + std::to_string(lines.size() - from - shown.size()) + " more");
    }
    return shown;
}

}  // namespace

CheckOutcome checkRealtime(CheckContext& context) {
    if (const char* absent = hooksAbsent()) {
        return CheckOutcome{Status::Skip, std::string("cannot watch the module's calls: ") + absent, {}};
    }
    RealtimeWatch watch(context.trail());
    const int threadsBefore = runningThreads();
    startThreadWatch();
#if defined(_WIN32)
    hookRuntimeImports();
#endif
    context.trail().note("load the module file");
    const host::ModuleFile& file = context.module();
    watch.noteThreadStart("loading the module file");
#if defined(_WIN32)
    hookModuleImports(reinterpret_cast<const void*>(file.entries().makeModule));
#endif
    const int randomBlocks =
        std::max(usualRandomBlocks, static_cast<int>(context.seconds() * randomBlocksPerSecond));
    const ScenarioTotals totals =
        runScenario(withHostWorkUnwatched(file.entries()), context.random(), watch, randomBlocks);
    stopThreadWatch();
    const int threadsAfter = runningThreads();

    if (!watch.threadStart().empty()) {
        return fail(watch.threadStart() + " starts a thread; a module must start none");
    }
    if (threadsBefore > 0 && threadsAfter > threadsBefore) {
        const int more = threadsAfter - threadsBefore;
        return fail((more == 1 ? std::string("1 more thread runs") : std::to_string(more) + " more threads run") +
                    " after the module was loaded and driven than before; a module must start none");
    }
    const std::string calls = std::to_string(totals.processCalls) + " process and " +
                              std::to_string(totals.midiCalls) + " midiIn calls";
    if (!watch.violations.empty()) {
        std::vector<std::string> details = listed(watch.violations, 1);
        details.push_back("in " + calls + " of a realistic run (seed " + std::to_string(context.seed()) + ")");
        return fail(watch.violations.front(), details);
    }
    if (!watch.bufferedWrites.empty()) {
        std::vector<std::string> details = listed(watch.bufferedWrites, 1);
        details.push_back(std::to_string(watch.bufferedWriteCalls) + " of " + std::to_string(totals.midiCalls) +
                          " midiIn calls made one; it reaches the file only when the stream's buffer is full");
        details.push_back("in " + calls + " of a realistic run");
        return warn(watch.bufferedWrites.front() + ", a buffered one-byte write", details);
    }
    return pass(calls + ": no heap call, lock, wait, file access or thread start");
}

}  // namespace validator
