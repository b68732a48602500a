#include "lv2_check.h"

#include <algorithm>

namespace validator::lv2 {

Lv2Context::Lv2Context(const ChildRequest& request, ChildProgress& progress)
    : request_(request), progress_(progress), random_(request.seed), trail_(progress.trail) {
    trail_.note("loading the plug-in's description");
    world_ = std::make_unique<World>(request.modulePath);
    plugin_ = world_->plugin(request.plugin);
    if (plugin_ == nullptr) {
        throw CheckFailure("no plug-in " + request.plugin + (request.modulePath.empty() ? " on LV2_PATH" : " in " +
                                                                                                  request.modulePath));
    }
    info_ = describePlugin(*world_, plugin_);
}

HostSettings Lv2Context::settings() const {
    HostSettings settings;
    if (info_.fixedBlockLength) {
        settings.minBlock = settings.maxBlock = settings.nominalBlock;
    }
    return settings;
}

std::unique_ptr<Instance> Lv2Context::instantiate(const HostSettings& settings, const char* action) {
    trail_.note(action);
    auto instance = std::make_unique<Instance>(*world_, plugin_, info_, urids_, settings);
    if (!instance->created()) {
        throw CheckFailure(std::string("the plug-in refuses to be instantiated (") + action +
                           ", at " + std::to_string(static_cast<int>(settings.sampleRate)) + " Hz)");
    }
    return instance;
}

std::vector<uint32_t> Lv2Context::acceptedPeriods(const std::vector<uint32_t>& wanted) const {
    const HostSettings bounds = settings();
    std::vector<uint32_t> accepted;
    for (const uint32_t period : wanted) {
        const bool powerOfTwo = (period & (period - 1)) == 0;
        if (period >= bounds.minBlock && period <= bounds.maxBlock && (!info_.powerOfTwoBlockLength || powerOfTwo)) {
            accepted.push_back(period);
        }
    }
    if (accepted.empty()) {
        accepted.push_back(bounds.nominalBlock);
    }
    return accepted;
}

std::string taskName(const char* check) { return std::string("lv2:") + check; }

bool outputsFailed(const Instance& instance, const std::string& during, CheckOutcome& outcome) {
    std::vector<std::string> faults = instance.faults();
    faults.insert(faults.end(), instance.valueFaults().begin(), instance.valueFaults().end());
    if (faults.empty()) {
        return false;
    }
    std::vector<std::string> details(faults.begin() + 1, faults.end());
    details.push_back(during);
    outcome = fail(faults.front(), details);
    return true;
}

void requireSoundOutputs(const Instance& instance, const std::string& during) {
    CheckOutcome failed;
    if (outputsFailed(instance, during, failed)) {
        throw CheckFailure(failed.message + " (" + during + ")");
    }
}

OutputRecord recordRun(Lv2Context& context, const HostSettings& settings, int64_t frames, const PeriodCycle& periods,
                       const std::string& during) {
    auto instance = context.instantiate(settings, ("instantiate, " + during).c_str());
    context.trail().note(("run, " + during).c_str());
    instance->activate();
    instance->runFor(frames, periods);
    requireSoundOutputs(*instance, during);
    return instance->output();
}

}  // namespace validator::lv2
