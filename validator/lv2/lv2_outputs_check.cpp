// The outputs check: with each style of worker and two atom capacities,
// every atom output is a sequence within the capacity the host gave, its
// guard bytes untouched, its events in order and inside the run; audio and
// CV outputs hold no NaN, infinity or denormal and nothing past the period.
#include "lv2_checks.h"

namespace validator::lv2 {

CheckOutcome checkOutputs(Lv2Context& context) {
    const std::vector<uint32_t> periods = context.acceptedPeriods({64, 1, 511, 4096, 100, 3});
    const int64_t frames = 96000;
    const WorkerStyle styles[] = {WorkerStyle::AfterRun, WorkerStyle::InsideSchedule, WorkerStyle::Threaded};
    int runs = 0;
    for (const WorkerStyle style : styles) {
        for (const uint32_t capacity : {8192u, 2048u}) {
            HostSettings settings = context.settings();
            settings.worker = style;
            settings.atomCapacity = capacity;
            settings.keepOutput = false;
            const std::string during = std::string("with the worker ") + workerStyleName(style) + ", atom outputs of " +
                                       std::to_string(capacity) + " bytes";
            auto instance = context.instantiate(settings, ("instantiate " + during).c_str());
            context.trail().note(("run " + during).c_str());
            instance->activate();
            instance->runFor(frames, [&periods](int64_t i) { return periods[static_cast<size_t>(i) % periods.size()]; });
            CheckOutcome failed;
            if (outputsFailed(*instance, during, failed)) {
                return failed;
            }
            runs += static_cast<int>(instance->runs());
        }
        if (!context.info().declaresWorker) {
            break;
        }
    }
    return pass(std::to_string(runs) + " runs: every output within its buffer and its period, audio finite and "
                                       "without denormals");
}

}  // namespace validator::lv2
