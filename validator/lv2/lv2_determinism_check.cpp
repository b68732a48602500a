// The determinism check: two fresh instances given the same input give the
// same output, sample for sample and event for event; and the same input
// in periods of other lengths gives the same events at the same frames. Audio
// that differs with the period is reported, not failed: a plug-in may
// smooth its controls or work in blocks per period by design, and one that
// declares a latency may move its events with it.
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
    if (!events.empty() && !context.info().hasLatency) {
        return fail("the same input in other periods gives other events: " + events,
                    {"periods of 256 frames, then of 1 to 8192 frames; it declares no latency"});
    }
    std::vector<std::string> details;
    if (!events.empty()) {
        details.push_back("its events move with the period, which its latency allows: " + events);
    }
    const std::string audio = first.firstDifference(split, context.info());
    if (!audio.empty() && events.empty()) {
        details.push_back("its audio depends on the period length, as when controls are smoothed per period: " + audio);
    }
    return pass(std::to_string(frames) + " frames twice alike" +
                    (details.empty() ? ", and alike in periods of 1 to 8192 frames" : ""),
                details);
}

}  // namespace validator::lv2
