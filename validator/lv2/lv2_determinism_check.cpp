// The determinism check: two fresh instances given the same input give the
// same output, sample for sample and event for event. The same input in
// periods of other lengths is reported on, not failed: events at other
// frames are a warning, audio that differs a detail, since a plug-in may
// smooth its controls, analyse or work in blocks per period by design.
#include "lv2_checks.h"

namespace validator::lv2 {

CheckOutcome checkDeterminism(Lv2Context& context) {
    const int64_t frames = 48000;
    const PeriodCycle even{context.acceptedPeriods({256})};
    const PeriodCycle mixed{context.acceptedPeriods({1, 3, 511, 4096, 100, 31, 64, 2, 8192})};
    HostSettings settings = context.settings();
    const OutputRecord first = recordRun(context, settings, frames, even, "the first run in periods of 256 frames");
    const OutputRecord second = recordRun(context, settings, frames, even, "the second run in periods of 256 frames");
    const std::string twice = first.firstDifference(second, context.info());
    if (!twice.empty()) {
        return fail("the same input twice gives other output: " + twice,
                    {"two fresh instances, each 48000 frames in periods of 256 frames"});
    }
    const OutputRecord split = recordRun(context, settings, frames, mixed, "in periods of 1 to 8192 frames");
    const std::string events = first.firstEventDifference(split);
    const std::string audio = first.firstDifference(split, context.info());
    const std::string alike = std::to_string(frames) + " frames twice alike";
    if (!events.empty()) {
        // A report, not a failure: an analyser may send its findings per
        // period by design, and a latency moves events with it. A host
        // that changes its period changes when these events come.
        return warn(alike + "; in other periods its events come at other frames: " + events,
                    {context.info().hasLatency ? "it declares a latency" : "it declares no latency",
                     "periods of 256 frames, then of 1 to 8192 frames"});
    }
    if (!audio.empty()) {
        return pass(alike + ", and the same events in periods of 1 to 8192 frames",
                    {"its audio depends on the period length, as when controls are smoothed per period: " + audio});
    }
    return pass(alike + ", and alike in periods of 1 to 8192 frames");
}

}  // namespace validator::lv2
