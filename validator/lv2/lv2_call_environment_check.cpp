// The call-environment check: instantiate(), activate(), run(),
// work_response(), end_run(), deactivate() and cleanup() each leave the
// calling thread's floating-point controls (rounding, flush-to-zero,
// denormals-are-zero, exception masks) as they found them, and the audio
// calls, each run on a guarded stack of its own, keep within a stack
// budget: a host's audio thread may have little.
#include <memory>

#include "call_environment.h"
#include "guarded_stack.h"
#include "lv2_checks.h"

namespace validator::lv2 {
namespace {

constexpr size_t audioStackBudget = 64 * 1024;

// Rounds up, so a figure just over the budget can't read as the budget itself: 65536 bytes gives
// 64 KiB, 65537 gives 65 KiB.
std::string kibibytes(size_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KiB"; }

// Gathers the verdict on the calls of every instance the check makes. The two static hooks get the
// watch back through the instance's callContext, while calls made outside the hooks are handed to
// judge() by the check itself. One watch serves both worker styles, so `deepest` is the maximum
// over both runs.
struct EnvironmentWatch {
    Trail* trail = nullptr;
    const Instance* instance = nullptr;  // whose calls run on the guarded stack, or null
    FloatingPointControls before;
    size_t deepest = 0;
    std::string fault;

    // `found` has to be a snapshot taken just before the call. The first fault stays: a later one
    // never overwrites a filled `fault`.
    void judge(const char* call, const FloatingPointControls& found) {
        const FloatingPointControls after = currentFloatingPointControls();
        if (fault.empty() && after != found) {
            fault = std::string(call) + " leaves the floating-point controls changed: " + describeChange(found, after);
        }
        if (after != found) {
            // The rest of the run is judged on its own.
            restoreControls(found);
        }
    }

    static void beforeCall(void* context, const char* call) {
        auto* self = static_cast<EnvironmentWatch*>(context);
        self->trail->note(call);
        // Taken after the note, so that whatever noting does lies outside the judged span.
        self->before = currentFloatingPointControls();
    }

    static void afterCall(void* context, const char* call) {
        auto* self = static_cast<EnvironmentWatch*>(context);
        // Zero when no guarded stack is in use, so the budget test below can't fail then.
        const size_t used = self->instance != nullptr ? self->instance->lastCallStack() : 0;
        self->deepest = std::max(self->deepest, used);
        self->judge(call, self->before);
        // As judge() has run by now, a call that both changes the controls and overruns the stack
        // is reported for the controls. Exactly 65536 bytes still passes.
        if (self->fault.empty() && used > audioStackBudget) {
            self->fault = std::string(call) + " uses " + kibibytes(used) + " of stack, more than the " +
                          kibibytes(audioStackBudget) + " it may";
        }
    }
};

}  // namespace

CheckOutcome checkCallEnvironment(Lv2Context& context) {
    EnvironmentWatch watch;
    watch.trail = &context.trail();
    const char* const noStack = GuardedStack::unavailable();
    // Declared outside the loop so that it outlives the instances that run on it; stays null where
    // guarded stacks are unavailable.
    std::unique_ptr<GuardedStack> stack;
    if (noStack == nullptr) {
        stack = std::make_unique<GuardedStack>(context.foreground() ? nullptr : &context.progress().stackOverflow);
    }
    // A plug-in that needs powers of two loses 511 here, and one with a fixed length is left with
    // its nominal block alone.
    const PeriodCycle cycle{context.acceptedPeriods({64, 1, 4096, 511, 8192})};
    for (const WorkerStyle style : {WorkerStyle::AfterRun, WorkerStyle::InsideSchedule}) {
        HostSettings settings = context.settings();
        settings.worker = style;
        settings.keepOutput = false;
        FloatingPointControls found = currentFloatingPointControls();
        auto instance = context.instantiate(settings, "instantiate");
        // The span judged here also covers setting the path parameters, which instantiate() does
        // after creating the instance.
        watch.judge("instantiate()", found);
        instance->beforeAudioCall = &EnvironmentWatch::beforeCall;
        instance->afterAudioCall = &EnvironmentWatch::afterCall;
        instance->callContext = &watch;
        instance->runAudioCallsOn(stack.get());
        watch.instance = stack != nullptr ? instance.get() : nullptr;
        found = currentFloatingPointControls();
        context.trail().note("activate()");
        instance->activate();
        watch.judge("activate()", found);
        instance->runFor(48000, cycle);
        found = currentFloatingPointControls();
        context.trail().note("deactivate()");
        instance->deactivate();
        watch.judge("deactivate()", found);
        found = currentFloatingPointControls();
        context.trail().note("cleanup()");
        // Cleared before the reset frees the instance, so that the watch keeps no dangling
        // pointer.
        watch.instance = nullptr;
        instance.reset();
        watch.judge("cleanup()", found);
        // Without a worker, the second style would only repeat the first run.
        if (!context.info().declaresWorker) {
            break;
        }
    }
    if (!watch.fault.empty()) {
        return fail(watch.fault);
    }
    if (noStack != nullptr) {
        return pass(std::string("every call leaves the floating-point controls as it found them; the stack is not "
                                "measured: ") +
                    noStack);
    }
    return pass("every call leaves the floating-point controls as it found them; the deepest audio call takes " +
                    kibibytes(watch.deepest) + " of stack (" + kibibytes(audioStackBudget) + " allowed)",
                {"each audio call ran on " + GuardedStack::description()});
}

}  // namespace validator::lv2
