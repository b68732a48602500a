// Instruction counts of every process path, for callgrind: runs each path's
// passes with collection on only while the module runs, not while the test
// host answers its requests, and dumps one profile part per path named
// after it. It prints what scripts/bench --callgrind needs to read the
// parts: the passes per path and, per path, its limit and the path that its
// pass takes once besides its own. A count does not drift with the
// machine's load as a time does.
#include <valgrind/callgrind.h>

#include <cstdio>

#include "process_paths.h"

namespace {

constexpr int passes = 1000;

SEPointerSized SE_CALL uncountedCallback(SEHostBlock* block, int32_t opcode, int32_t index, int32_t value,
                                         void* pointer, float floatValue) {
    CALLGRIND_TOGGLE_COLLECT;
    const SEPointerSized answer = bench::testHostCallback(block, opcode, index, value, pointer, floatValue);
    CALLGRIND_TOGGLE_COLLECT;
    return answer;
}

}  // namespace

int main() {
    bench::ProcessPaths paths(&uncountedCallback);
    std::printf("passes\t%d\n", passes);
    for (int i = 0; i < bench::processPathCount; ++i) {
        const bench::ProcessPath path = static_cast<bench::ProcessPath>(i);
        const bench::PathInfo& info = bench::infoOf(path);
        const bench::PathPass pass = paths.prepare(path);
        std::printf("path\t%s\t%s\t%s\n", info.name, info.limit == path ? "" : bench::infoOf(info.limit).name,
                    info.alsoTakes == path ? "" : bench::infoOf(info.alsoTakes).name);
        SEHostBlock* const block = pass.block;
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
        for (int n = 0; n < passes; ++n) {
            for (int call = 0; call < pass.calls; ++call) {
                block->processEntry(block->module, pass.offsets[call]);
            }
        }
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(info.name);
        paths.forgetSentMidi();
    }
    return 0;
}
