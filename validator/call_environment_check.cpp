// The call-environment check: during a realistic run, every call into the
// module leaves the thread's floating-point controls as the host set them,
// and stays within a stated stack budget. A module that turns on
// flush-to-zero or changes the rounding in its process function changes
// the arithmetic of every module the host runs after it on that thread; one
// that takes a large stack overflows a host's audio thread, whose stack is
// often small.
#include <string>

#include "call_environment.h"
#include "check.h"
#include "checks.h"
#include "scenario_run.h"

namespace validator {
namespace {

// What a process call or a midiIn may take on the audio thread, and what
// any other call (open, a pin change that loads a file) may take.
constexpr size_t audioStackBudget = 16 * 1024;
constexpr size_t otherStackBudget = 64 * 1024;

std::string kibibytes(size_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KiB"; }

class EnvironmentWatch : public host::CallObserver {
public:
    EnvironmentWatch(Trail& trail, bool measureStack) : trail_(trail), measureStack_(measureStack) {}

    void beforeCall(const host::HostCall& call) override {
        trail_.note(call.round, call.step, call.action);
        before_ = currentFloatingPointControls();
        if (measureStack_) {
            paint_.paint();
        }
    }

    void afterCall(const host::HostCall& call) override {
        const size_t used = measureStack_ ? paint_.deepest() : 0;
        const FloatingPointControls after = currentFloatingPointControls();
        const bool audio = call.kind != host::CallKind::Other;
        size_t& deepest = audio ? deepestAudio : deepestOther;
        deepest = used > deepest ? used : deepest;
        if (fault.empty() && after != before_) {
            fault = std::string(call.action) + " leaves the floating-point controls changed: " +
                    describeChange(before_, after);
        }
        const size_t budget = audio ? audioStackBudget : otherStackBudget;
        if (fault.empty() && used > budget) {
            fault = std::string(call.action) + " uses " + (used >= StackPaint::paintedBytes ? "at least " : "") +
                    kibibytes(used) + " of stack, more than the " + kibibytes(budget) + " it may";
        }
        if (after != before_) {
            // The rest of the run is judged on its own.
            restoreControls(before_);
        }
    }

    std::string fault;
    size_t deepestAudio = 0;
    size_t deepestOther = 0;

private:
    Trail& trail_;
    const bool measureStack_;
    FloatingPointControls before_;
    StackPaint paint_;
};

}  // namespace

CheckOutcome checkCallEnvironment(CheckContext& context) {
    const char* const noStack = StackPaint::unavailable();
    EnvironmentWatch watch(context.trail(), noStack == nullptr);
    const ScenarioTotals totals = runScenario(context.entries(), context.random(), watch);
    if (!watch.fault.empty()) {
        return fail(watch.fault, {"in a realistic run of " + std::to_string(totals.processCalls) + " process and " +
                                  std::to_string(totals.midiCalls) + " midiIn calls"});
    }
    const std::string calls = std::to_string(totals.processCalls) + " process and " +
                              std::to_string(totals.midiCalls) + " midiIn calls and the calls around them";
    if (noStack != nullptr) {
        return pass(calls + " leave the floating-point controls as they found them",
                    {std::string("stack use not measured: ") + noStack});
    }
    return pass(calls + " leave the floating-point controls as they found them and stay within their stack",
                {"deepest stack: " + kibibytes(watch.deepestAudio) + " in process and midiIn (budget " +
                     kibibytes(audioStackBudget) + "), " + kibibytes(watch.deepestOther) + " in other calls (budget " +
                     kibibytes(otherStackBudget) + ")"});
}

}  // namespace validator
