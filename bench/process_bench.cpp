// Process calls per path against the frame's do-nothing process function,
// each called through the block's processEntry as the host calls it.
#include <benchmark/benchmark.h>

#include "limit_table.h"
#include "process_paths.h"
#include "request_counters.h"

namespace bench {
namespace {

// Built when the first benchmark runs, not at registration, and shared by all paths, so state one
// path leaves is still there at the next prepare.
ProcessPaths& paths() {
    static ProcessPaths instance(&countingCallback);
    return instance;
}

void runPath(benchmark::State& state, ProcessPath path) {
    // prepare can make process calls of its own, so it comes before the counter's snapshot;
    // otherwise their requests would be reported too.
    const PathPass pass = paths().prepare(path);
    SEHostBlock* const block = pass.block;
    const RequestCounter requests;
    if (pass.calls == 1) {
        const int32_t offset = pass.offsets[0];
        for (auto _ : state) {
            block->processEntry(block->module, offset);
        }
    } else {
        for (auto _ : state) {
            block->processEntry(block->module, pass.offsets[0]);
            block->processEntry(block->module, pass.offsets[1]);
        }
    }
    requests.report(state);
}

// Runs before main; infoOf's table holds only constants, so it is already filled.
const bool registered = [] {
    for (int i = 0; i < processPathCount; ++i) {
        const ProcessPath path = static_cast<ProcessPath>(i);
        const PathInfo& info = infoOf(path);
        benchmark::RegisterBenchmark(info.name, runPath, path);
        if (info.limit == path) {
            continue;
        }
        // Preparing, for instance, is held to 3.0 times the player's do-nothing call, with
        // StopHigh named as also taken.
        compare(info.name, Comparison{infoOf(info.limit).name, info.goal,
                                      info.alsoTakes == path ? "" : infoOf(info.alsoTakes).name});
    }
    return true;
}();

}  // namespace
}  // namespace bench
