// The call-environment check: during a realistic run, every call into the
// module leaves the thread's floating-point controls as the host set them,
// and stays within a stated stack budget, on a stack of known size with
// inaccessible memory below it (guarded_stack.h). A module that turns on
// flush-to-zero or changes the rounding in its process function changes
// the arithmetic of every module the host runs after it on that thread; one
// that takes a large stack overflows a host's audio thread, whose stack is
// often small.
#include <memory>
#include <string>

#include "call_environment.h"
#include "guarded_stack.h"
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

// The deepest stack calls of one kind took: written, as the paint shows it,
// and the stack pointer at the host callbacks they made.
struct StackUse {
    size_t painted = 0;
    size_t atCallback = 0;
    bool calledBack = false;
};

class EnvironmentWatch : public host::CallObserver {
public:
    EnvironmentWatch(Trail& trail, GuardedStack* stack) : trail_(trail), stack_(stack) {}

    void beforeCall(const host::HostCall& call) override {
        trail_.note(call.round, call.step, call.action);
        before_ = currentFloatingPointControls();
        measuring_ = stack_ != nullptr && stack_->running();
        atCallback_ = 0;
        calledBack_ = false;
        if (measuring_) {
            stack_->paint();
        }
    }

    void requestAnswered(const host::HostRequest&, const host::HostCall* during) override {
        if (measuring_ && during != nullptr) {
            const size_t depth = stack_->depthHere();
            atCallback_ = depth > atCallback_ ? depth : atCallback_;
            calledBack_ = true;
        }
    }

    void afterCall(const host::HostCall& call) override {
        const size_t painted = measuring_ ? stack_->deepestPainted() : 0;
        const FloatingPointControls after = currentFloatingPointControls();
        const bool audio = call.kind != host::CallKind::Other;
        StackUse& use = audio ? audioUse : otherUse;
        use.painted = painted > use.painted ? painted : use.painted;
        use.atCallback = atCallback_ > use.atCallback ? atCallback_ : use.atCallback;
        use.calledBack = use.calledBack || calledBack_;
        if (fault.empty() && after != before_) {
            fault = std::string(call.action) + " leaves the floating-point controls changed: " +
                    describeChange(before_, after);
        }
        const size_t used = painted > atCallback_ ? painted : atCallback_;
        const size_t budget = audio ? audioStackBudget : otherStackBudget;
        if (fault.empty() && used > budget) {
            fault = std::string(call.action) + " uses " + kibibytes(used) + " of stack, more than the " +
                    kibibytes(budget) + " it may";
        }
        if (after != before_) {
            // The rest of the run is judged on its own.
            restoreControls(before_);
        }
        measuring_ = false;
    }

    std::string fault;
    StackUse audioUse;
    StackUse otherUse;

private:
    Trail& trail_;
    GuardedStack* const stack_;
    FloatingPointControls before_;
    bool measuring_ = false;
    size_t atCallback_ = 0;
    bool calledBack_ = false;
};

std::string callbackDepth(const StackUse& use) {
    return use.calledBack ? kibibytes(use.atCallback) : "no callback";
}

}  // namespace

CheckOutcome checkCallEnvironment(CheckContext& context) {
    const char* const noStack = GuardedStack::unavailable();
    std::unique_ptr<GuardedStack> stack;
    if (noStack == nullptr) {
        stack = std::make_unique<GuardedStack>(context.stackOverflows());
    }
    EnvironmentWatch watch(context.trail(), stack.get());
    const ScenarioTotals totals =
        runScenario(context.entries(), context.random(), watch, usualRandomBlocks, stack.get());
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
                {"deepest stack written: " + kibibytes(watch.audioUse.painted) + " in process and midiIn (budget " +
                     kibibytes(audioStackBudget) + "), " + kibibytes(watch.otherUse.painted) +
                     " in other calls (budget " + kibibytes(otherStackBudget) + ")",
                 "deepest stack pointer at a host callback: " + callbackDepth(watch.audioUse) +
                     " in process and midiIn, " + callbackDepth(watch.otherUse) + " in other calls",
                 "each call ran on " + GuardedStack::description()});
}

}  // namespace validator
