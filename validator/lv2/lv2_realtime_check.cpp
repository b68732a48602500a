// The real-time check: run(), work_response() and end_run() make no heap
// call, lock, wait, sleep, file access, thread start or URID map, with each
// style of worker, in periods of every length; the worker's work() may.
#include <set>

#include "effect_watch.h"
#include "lv2_checks.h"

namespace validator::lv2 {
namespace {

// Caps the findings listed by after(); calls beyond it are still counted.
constexpr size_t maxListed = 12;

// Collects what the plug-in did inside audio calls. The instance calls before() and after() around
// each one, with the Watch as their context.
struct Watch {
    Trail* trail = nullptr;
    std::string during;
    std::vector<std::string> found;
    std::set<std::string> seen;
    int64_t calls = 0;

    static void before(void* context, const char* call) {
        static_cast<Watch*>(context)->trail->note(call);
        // Started last, and stopped first in after(), so that the trail note and the string
        // building here stay outside the watched stretch.
        startWatch();
    }
    static void after(void* context, const char* call) {
        const EffectTally tally = stopWatch();
        auto* self = static_cast<Watch*>(context);
        ++self->calls;
        if (tally.total() > 0) {
            const std::string line = std::string(call) + ": " + tally.describe();
            // `seen` holds the line without the worker style, so a finding that recurs under
            // another style is listed once, with the style that first showed it.
            if (self->seen.insert(line).second && self->found.size() < maxListed) {
                self->found.push_back(line + " (" + self->during + ")");
            }
        }
    }
};

}  // namespace

CheckOutcome checkRealtime(Lv2Context& context) {
    if (const char* absent = hooksAbsent()) {
        return CheckOutcome{Status::Skip, std::string("cannot watch the plug-in's calls: ") + absent, {}};
    }
    const std::vector<uint32_t> periods = context.acceptedPeriods({64, 1, 4096, 31, 511, 2, 8192, 100});
    // At least one second at 48 kHz: 0.25 seconds asked for still gives 48000 frames.
    const int64_t frames = static_cast<int64_t>(48000.0 * std::max(1.0, context.seconds()));
    Watch watch;
    watch.trail = &context.trail();
    for (const WorkerStyle style : {WorkerStyle::Threaded, WorkerStyle::AfterRun, WorkerStyle::InsideSchedule}) {
        HostSettings settings = context.settings();
        settings.worker = style;
        settings.keepOutput = false;
        watch.during = std::string("worker ") + workerStyleName(style);
        auto instance = context.instantiate(settings, ("instantiate, " + watch.during).c_str());
        instance->beforeAudioCall = &Watch::before;
        instance->afterAudioCall = &Watch::after;
        // The instance keeps this pointer, so `watch` is declared outside the loop and outlives
        // each instance.
        instance->callContext = &watch;
        instance->activate();
        // Cycles through the periods by index, wrapping at the end; the list must hold at least
        // one.
        instance->runFor(frames, [&periods](int64_t i) { return periods[static_cast<size_t>(i) % periods.size()]; });
        // Without a worker the styles make no difference, so one pass is enough.
        if (!context.info().declaresWorker) {
            break;
        }
    }
    if (context.urids().mapsInAudioCalls() > 0) {
        // Put at the front, so that it becomes the headline of the failure and the other findings
        // its details.
        watch.found.insert(watch.found.begin(), "maps a URI in an audio call (" +
                                                    std::to_string(context.urids().mapsInAudioCalls()) +
                                                    " times): map every URID in instantiate()");
    }
    const std::string calls = std::to_string(watch.calls) + " calls of run(), work_response() and end_run()";
    if (!watch.found.empty()) {
        std::vector<std::string> details(watch.found.begin() + 1, watch.found.end());
        details.push_back("in " + calls);
        return fail(watch.found.front(), details);
    }
    return pass(calls + ": no heap call, lock, wait, file access, thread start or URID map");
}

}  // namespace validator::lv2
