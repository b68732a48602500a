// The instantiate check: the plug-in instantiates with every feature this
// host offers and with only those it requires (so it asks for nothing it
// does not declare), and refuses, by answering null, when any one of the
// features it requires is left out.
#include <algorithm>

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include "lv2_checks.h"

namespace validator::lv2 {
namespace {

// A short run of the instance, so that a feature it needs only once it runs
// is needed now.
void runBriefly(Instance& instance) {
    instance.activate();
    instance.runFor(4096, [](int64_t) { return 256; });
    instance.deactivate();
}

// A feature whose data the plug-in reads, so that it can tell it is
// missing; the others (bufsz:boundedBlockLength, state:loadDefaultState)
// are promises of the host, which no plug-in can check.
bool carriesData(const std::string& feature) {
    for (const char* promise : {LV2_BUF_SIZE__boundedBlockLength, LV2_BUF_SIZE__fixedBlockLength,
                                LV2_BUF_SIZE__powerOf2BlockLength, LV2_STATE__loadDefaultState, LV2_CORE__isLive,
                                LV2_CORE__inPlaceBroken, LV2_CORE__hardRTCapable}) {
        if (feature == promise) {
            return false;
        }
    }
    return true;
}

}  // namespace

CheckOutcome checkInstantiate(Lv2Context& context) {
    const PluginInfo& info = context.info();
    const std::string unsupported = info.unsupportedFeature();
    if (!unsupported.empty()) {
        return CheckOutcome{Status::Skip, "it requires " + unsupported + ", which this host does not offer", {}};
    }
    {
        auto instance = context.instantiate(context.settings(), "instantiate with every feature");
        runBriefly(*instance);
    }
    HostSettings onlyRequired = context.settings();
    for (const std::string& feature : offeredFeatures()) {
        if (!info.requires(feature)) {
            onlyRequired.withheld.insert(feature);
        }
    }
    {
        context.trail().note("instantiate with only the features it requires");
        Instance instance(context.world(), context.plugin(), info, context.urids(), onlyRequired);
        if (!instance.created()) {
            return fail("refuses to be instantiated with only the features it requires: it needs one it does not "
                        "declare");
        }
        runBriefly(instance);
    }
    std::vector<std::string> runsWithout;
    for (const std::string& feature : info.requiredFeatures) {
        if (!carriesData(feature)) {
            continue;
        }
        HostSettings without = context.settings();
        without.withheld.insert(feature);
        const std::string action = "instantiate without " + feature;
        context.trail().note(action.c_str());
        Instance instance(context.world(), context.plugin(), info, context.urids(), without);
        if (instance.created()) {
            // It must then at least do without: a plug-in that takes the
            // feature as given crashes here.
            context.trail().note(("run, instantiated without " + feature).c_str());
            runBriefly(instance);
            runsWithout.push_back(feature);
        }
    }
    const std::string features = std::to_string(info.requiredFeatures.size()) + " required and " +
                                 std::to_string(info.optionalFeatures.size()) + " optional features";
    if (!runsWithout.empty()) {
        std::vector<std::string> details;
        for (const std::string& feature : runsWithout) {
            details.push_back("instantiates without " + feature);
        }
        return warn("declares a feature required but instantiates and runs without it", details);
    }
    return pass(features + ": instantiates with them and with the required ones only, refuses without each "
                           "required one");
}

}  // namespace validator::lv2
