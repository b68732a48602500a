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
// What a thousand cycles may leave on the heap, as the C library keeps a
// little for itself: under 16 bytes a cycle.
constexpr int64_t allowedGrowth = 16 * cycles;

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
    const int count = cycles * context.cycleFactor();
    cycle(context, settings, count);
    const int64_t grown = heapInUse() - heapBefore;
    const int handles = openHandles() - handlesBefore;
    const std::string done = std::to_string(count) + " instances made and freed";
    if (handles > 0) {
        return fail(done + " leave " + std::to_string(handles) + " more file descriptors open");
    }
    if (grown > allowedGrowth * context.cycleFactor()) {
        return fail(done + " leave " + std::to_string(grown) + " more bytes on the heap (" +
                    std::to_string(grown / count) + " an instance)");
    }
    return pass(done + ": the heap and the open file descriptors as before");
}

}  // namespace validator::lv2
