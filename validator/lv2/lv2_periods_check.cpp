// The periods and rates check: runs of 1, 2, 3, 31, 64, 100, 511, 4096 and
// 8192 frames and of random lengths within the bounds the host declares,
// at sample rates from 8 kHz to 384 kHz, and every control input at its
// minimum, maximum, default and outside its range (a plug-in must take any
// value gracefully: the range is a hint). The outputs must stay as the
// outputs check wants them.
#include <cstdio>
#include <random>

#include "lv2_checks.h"

namespace validator::lv2 {
namespace {

constexpr int randomPeriods = 8;
const double sampleRates[] = {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0};

std::string controlText(const PortInfo& port, float value) {
    char text[96];
    std::snprintf(text, sizeof text, "control %s at %g", port.symbol.c_str(), value);
    return text;
}

}  // namespace

CheckOutcome checkPeriodsAndRates(Lv2Context& context) {
    const HostSettings bounds = context.settings();
    std::vector<uint32_t> periods = context.acceptedPeriods({1, 2, 3, 31, 64, 100, 511, 4096, 8192});
    std::uniform_int_distribution<uint32_t> length(bounds.minBlock, bounds.maxBlock);
    for (int i = 0; i < randomPeriods; ++i) {
        const std::vector<uint32_t> random = context.acceptedPeriods({length(context.random())});
        periods.push_back(random.front());
    }
    const auto eachPeriod = [&periods](int64_t i) { return periods[static_cast<size_t>(i) % periods.size()]; };
    int64_t periodFrames = 0;
    for (const uint32_t period : periods) {
        periodFrames += period;
    }
    CheckOutcome failed;
    for (const double rate : sampleRates) {
        HostSettings settings = bounds;
        settings.sampleRate = rate;
        settings.keepOutput = false;
        const std::string during = "at " + std::to_string(static_cast<int>(rate)) + " Hz, in periods of 1 to " +
                                   std::to_string(bounds.maxBlock) + " frames";
        auto instance = context.instantiate(settings, ("instantiate " + during).c_str());
        context.trail().note(("run " + during).c_str());
        instance->activate();
        instance->runFor(periodFrames, eachPeriod);
        if (outputsFailed(*instance, during, failed)) {
            return failed;
        }
    }
    int values = 0;
    std::vector<std::string> outsideWarnings;
    for (const PortInfo* port : context.info().portsOf(PortKind::Control, true)) {
        const float span = port->maximum - port->minimum;
        const float outside = span > 0.0f ? span : 1.0f;
        for (const float value : {port->minimum, port->maximum, port->defaultValue, port->minimum - outside,
                                  port->maximum + outside}) {
            HostSettings settings = bounds;
            settings.keepOutput = false;
            const std::string during = controlText(*port, value) + ", the others at their defaults";
            auto instance = context.instantiate(settings, ("instantiate, " + during).c_str());
            instance->setControl(port->index, value);
            context.trail().note(("run, " + during).c_str());
            instance->activate();
            instance->runFor(24000, [](int64_t i) { return i % 2 == 0 ? 64 : 511; });
            const bool inRange = value >= port->minimum && value <= port->maximum;
            if (!inRange && instance->faults().empty() && !instance->valueFaults().empty()) {
                // Past its range a value may take the sound where no sound
                // is, such as a feedback above 100 %: a warning, where a
                // write outside a buffer is a failure at any value.
                if (outsideWarnings.size() < 8) {
                    outsideWarnings.push_back(instance->valueFaults().front() + ", " + during);
                }
            } else if (outputsFailed(*instance, during, failed)) {
                return failed;
            }
            ++values;
        }
    }
    const std::string tried = std::to_string(periods.size()) + " period lengths at " +
                              std::to_string(std::size(sampleRates)) + " sample rates, " + std::to_string(values) +
                              " control values";
    if (!outsideWarnings.empty()) {
        std::vector<std::string> details(outsideWarnings.begin() + 1, outsideWarnings.end());
        details.push_back(tried);
        return warn(outsideWarnings.front() + " (outside its range)", details);
    }
    return pass(std::to_string(periods.size()) + " period lengths at " + std::to_string(std::size(sampleRates)) +
                " sample rates, " + std::to_string(values) + " control values: every output as it should be");
}

}  // namespace validator::lv2
