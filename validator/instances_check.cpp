// makeModule creates a new instance for (0, 1) only.
#include "checks.h"
#include "unclosed_instances.h"

namespace validator {

CheckOutcome checkInstances(CheckContext& context) {
    const host::ModuleEntries& entries = context.entries();
    // Each pair differs from (0, 1) in one argument alone: the first and third in the index, the
    // second and last in the value.
    const struct {
        int32_t index;
        int32_t value;
    } refused[] = {{1, 1}, {0, 2}, {-1, 1}, {0, 0}};
    for (const auto& arguments : refused) {
        const std::string call = "makeModule(" + std::to_string(arguments.index) + ", " +
                                 std::to_string(arguments.value) + ")";
        context.trail().note(call.c_str());
        SEHostBlock* block = entries.makeModule(arguments.index, arguments.value, nullptr, nullptr);
        if (block != nullptr) {
            host::leaveUnclosed(block);
            return fail(call + " creates an instance; only makeModule(0, 1) may");
        }
    }
    context.trail().note("makeModule(0, 1), twice");
    host::HostInstance first(entries);
    host::HostInstance second(entries);
    if (!first.created() || !second.created()) {
        return fail("makeModule(0, 1) refuses to create an instance");
    }
    if (first.block() == second.block()) {
        // Both objects hold the one block, so each gives it up through abandon; otherwise it would
        // be closed twice.
        host::leaveUnclosed(first.abandon());
        host::leaveUnclosed(second.abandon());
        return fail("two calls of makeModule answer the same block");
    }
    // Noted ahead of the event, because the two instances are destroyed, second before first, only
    // as the function returns.
    context.trail().note("ModOpClose");
    return pass("makeModule(0, 1) creates a new instance each time and refuses other arguments");
}

}  // namespace validator
