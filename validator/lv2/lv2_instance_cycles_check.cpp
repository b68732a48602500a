// The instance-cycles check: a thousand instances, each instantiated,
// activated, run, deactivated and freed in turn, leave the heap and the
// open file descriptors as they found them. The library stays loaded
// throughout (Lv2Context): what loading and unloading a library and those
// it needs costs is the system's, not the plug-in's.
#include <malloc.h>

#include "lv2_checks.h"
#include "open_handles.h"

namespace validator::lv2 {
namespace {

constexpr int warmUpCycles = 20;
constexpr int cycles = 1000;
// What the heap may grow by in each half of the cycles, for the keeping of
// the C library and of the libraries a plug-in uses (a block aligned in a
// larger one, a cache that fills): under 64 bytes a cycle. A leak grows it
// in both halves.
constexpr int64_t allowedGrowthPerCycle = 64;

void cycle(Lv2Context& context, const HostSettings& settings, int count) {
    for (int i = 0; i < count; ++i) {
        auto instance = context.instantiate(settings, "instantiate, activate, run, deactivate and free");
        instance->activate();
        instance->run(64);
        instance->deactivate();
    }
}

int64_t heapInUse() { return static_cast<int64_t>(mallinfo2().uordblks); }

}  // namespace

CheckOutcome checkInstanceCycles(Lv2Context& context) {
    HostSettings settings = context.settings();
    settings.keepOutput = false;
    settings.nominalBlock = 64;
    cycle(context, settings, warmUpCycles);
    const int64_t heapBefore = heapInUse();
    const int handlesBefore = openHandles();
    const int half = cycles * context.cycleFactor() / 2;
    cycle(context, settings, half);
    const int64_t heapHalfway = heapInUse();
    cycle(context, settings, half);
    const int64_t heapAfter = heapInUse();
    const int handles = openHandles() - handlesBefore;
    const std::string done = std::to_string(2 * half) + " instances made and freed";
    if (handles > 0) {
        return fail(done + " leave " + std::to_string(handles) + " more file descriptors open");
    }
    const int64_t allowed = allowedGrowthPerCycle * half;
    if (heapHalfway - heapBefore > allowed && heapAfter - heapHalfway > allowed) {
        const int64_t grown = heapAfter - heapBefore;
        return fail(done + " leave " + std::to_string(grown) + " more bytes on the heap (" +
                    std::to_string(grown / (2 * half)) + " an instance)",
                    {"the heap grew in both halves of the cycles: " + std::to_string(heapHalfway - heapBefore) +
                     " and " + std::to_string(heapAfter - heapHalfway) + " bytes"});
    }
    return pass(done + ": the heap and the open file descriptors as before");
}

}  // namespace validator::lv2
