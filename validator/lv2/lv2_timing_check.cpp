// The timing check: what run() costs per period of 64 and 512 frames at
// 48 kHz, as the median and the worst of many runs, beside what the host
// spends on the same ports around each run (filling the inputs and reading
// the outputs), the cost of a plug-in that did nothing. A figure for the
// plug-in's maker, never a failure: how fast is fast enough is the host's
// and the musician's to say.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "lv2_checks.h"

namespace validator::lv2 {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int warmUpRuns = 64;
constexpr int timedRuns = 2000;

struct Stopwatch {
    Clock::time_point started;
    std::vector<double> plugin;  // microseconds in run(), one per run
    static void before(void* context, const char* call) {
        if (std::string(call) == "run()") {
            static_cast<Stopwatch*>(context)->started = Clock::now();
        }
    }
    static void after(void* context, const char* call) {
        if (std::string(call) == "run()") {
            auto* self = static_cast<Stopwatch*>(context);
            self->plugin.push_back(std::chrono::duration<double, std::micro>(Clock::now() - self->started).count());
        }
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

std::string figure(double microseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f us", microseconds);
    return text;
}

}  // namespace

CheckOutcome checkTiming(Lv2Context& context) {
    std::vector<std::string> details;
    std::string summary;
    for (const uint32_t period : context.acceptedPeriods({64, 512})) {
        HostSettings settings = context.settings();
        settings.keepOutput = false;
        auto instance = context.instantiate(settings, "instantiate, to time run()");
        Stopwatch stopwatch;
        instance->beforeAudioCall = &Stopwatch::before;
        instance->afterAudioCall = &Stopwatch::after;
        instance->callContext = &stopwatch;
        instance->activate();
        context.trail().note("runs, timed");
        std::vector<double> whole;
        for (int i = 0; i < warmUpRuns + timedRuns; ++i) {
            const Clock::time_point start = Clock::now();
            instance->run(period);
            if (i >= warmUpRuns) {
                whole.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
        }
        const std::vector<double> plugin(stopwatch.plugin.begin() + warmUpRuns, stopwatch.plugin.end());
        std::vector<double> host;
        for (size_t i = 0; i < whole.size() && i < plugin.size(); ++i) {
            host.push_back(whole[i] - plugin[i]);
        }
        const double periodMicroseconds = 1e6 * period / settings.sampleRate;
        const double typical = median(plugin);
        char share[32];
        std::snprintf(share, sizeof share, "%.2f %%", 100.0 * typical / periodMicroseconds);
        const std::string line = std::to_string(period) + " frames: run() takes " + figure(typical) +
                                 " (median), " + figure(*std::max_element(plugin.begin(), plugin.end())) +
                                 " at worst, " + share + " of the period";
        details.push_back(line + "; an empty plug-in of these ports costs the host " + figure(median(host)));
        if (summary.empty()) {
            summary = "run() takes " + figure(typical) + " per " + std::to_string(period) + " frames at 48 kHz (median)";
        }
    }
    return pass(summary, details);
}

}  // namespace validator::lv2
