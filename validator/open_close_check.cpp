// Many instances opened together and closed in any order, some without a
// host callback, some with fewer host pins than declared.
#include <algorithm>
#include <memory>

#include "check_support.h"
#include "checks.h"

namespace validator {
namespace {

constexpr int openCloseInstances = 64;
constexpr int instancesWithoutHost = 4;

// Answers an empty string when opening went well, otherwise the text of the fault. The process
// entry and the count of announced changes are both read before open, so the comparison covers
// what open itself does.
std::string openChecked(host::HostInstance& instance) {
    const ProcessFunction before = instance.block()->processEntry;
    const int changesBefore = instance.processFunctionChanges;
    instance.open();
    if (instance.block()->processEntry == nullptr) {
        return "an opened instance has no process entry";
    }
    // A new process entry is accepted as long as the count moved during open; the same entry as
    // before needs no announcement.
    if (instance.block()->processEntry != before && instance.processFunctionChanges == changesBefore) {
        return "open changes the process entry without telling the host";
    }
    return "";
}

}  // namespace

// Three stages, ended by the first fault: many instances alive at once, then single ones without a
// callback, then single ones with too few pins.
CheckOutcome checkOpenAndClose(CheckContext& context) {
    const host::ModuleEntries& entries = context.entries();
    const int32_t hostPins = hostPinCount(context.pins());
    Trail& trail = context.trail();
    std::vector<std::unique_ptr<host::HostInstance>> instances;
    trail.note("makeModule and ModOpOpen of many instances");
    for (int i = 0; i < openCloseInstances; ++i) {
        instances.push_back(std::make_unique<host::HostInstance>(entries));
        const std::string wrong = openChecked(*instances.back());
        if (!wrong.empty()) {
            return fail(wrong);
        }
    }
    // The vector holds pointers, so shuffling reorders them while the instances themselves stay
    // where they were made.
    std::shuffle(instances.begin(), instances.end(), context.random());
    trail.note("a block and ModOpClose of each instance, in random order");
    for (auto& instance : instances) {
        // Processing right before each close shows that an instance still works after others,
        // opened before or after it, are gone.
        instance->process(0);
        if (instance->close() != 1) {
            return fail("ModOpClose does not answer 1");
        }
    }
    trail.note("instances without a host callback");
    for (int i = 0; i < instancesWithoutHost; ++i) {
        host::InstanceOptions options;
        options.withCallback = false;
        host::HostInstance instance(entries, options);
        instance.open();
        instance.process(0);
        instance.midi(midiWord(0x90, 60, 100));
        if (instance.close() != 1) {
            return fail("ModOpClose does not answer 1 for an instance without a host callback");
        }
    }
    // With three host pins this tries 0, 1 and 2; with none the loop does not run.
    for (int32_t count = 0; count < hostPins; ++count) {
        const std::string action = "an instance with " + std::to_string(count) + " host pins";
        trail.note(action.c_str());
        host::InstanceOptions options;
        options.pinCount = count;
        host::HostInstance instance(entries, options);
        instance.open();
        instance.process(0);
        if (instance.close() != 1) {
            return fail("ModOpClose does not answer 1 for an instance with " + std::to_string(count) + " host pins");
        }
    }
    return pass(std::to_string(openCloseInstances) + " instances opened together and closed in random order, " +
                std::to_string(instancesWithoutHost) + " without a host callback, " + std::to_string(hostPins) +
                " with fewer host pins than declared");
}

}  // namespace validator
