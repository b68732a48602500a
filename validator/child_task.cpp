/*
 * Finds the work a request names and turns its result, or a standard exception it throws, into a
 * CheckOutcome. LV2 tasks are tried first where they are built in, then the checks in list order,
 * each by its own name and then by its inner task's. A check runs in a context built from the
 * request, while LV2 and inner tasks take the request and progress directly.
 */
#include "child_task.h"

#include "module_properties.h"
#include "quoted_text.h"

#if defined(VARGO_LV2_CHECKS)
#include "lv2_validation.h"
#endif

#include <exception>
#include <string>

namespace validator {
namespace {

// A check of one of this system's modules, asked of another module.
CheckOutcome notForThisModule(const CheckDefinition& check, CheckContext& context) {
    const std::string name = host::readModuleProperties(context.entries()).name;
    if (name == check.forModule) {
        return CheckOutcome{};
    }
    CheckOutcome outcome{Status::Skip, std::string("only for ") + host::quotedText(check.forModule) + ", and this is " +
                                           host::quotedText(name), {}};
    // runCheck goes by this flag, not by the Skip status, when it leaves the check out.
    outcome.applies = false;
    return outcome;
}

CheckOutcome runCheck(const CheckDefinition& check, const ChildRequest& request, ChildProgress& progress) {
    // The context notes its steps in the caller's progress, so they outlast the context.
    CheckContext context(request.modulePath, request.seed, request.seconds, progress.trail);
    context.setBudgetSeconds(request.budgetSeconds);
    context.setForeground(request.foreground);
    context.setStrict(request.strict);
    context.setStackOverflows(request.foreground ? nullptr : &progress.stackOverflow);
    if (check.forModule != nullptr) {
        const CheckOutcome other = notForThisModule(check, context);
        if (!other.applies) {
            return other;
        }
    }
    CheckOutcome outcome = check.run(context);
    // Noted before the return destroys the context, so that a crash from there on is not put down
    // to the check's last step.
    context.trail().note("unloading the module file");
    return outcome;
}

CheckOutcome runTaskNamed(const ChildRequest& request, ChildProgress& progress) {
#if defined(VARGO_LV2_CHECKS)
    if (lv2::isLv2Task(request.task)) {
        return lv2::runLv2Task(request, progress);
    }
#endif
    for (const CheckDefinition& check : allChecks()) {
        if (request.task == check.name) {
            return runCheck(check, request, progress);
        }
        // The null test comes first because a std::string must not be compared with a null
        // pointer.
        if (check.inner.name != nullptr && request.task == check.inner.name) {
            return check.inner.run(request, progress);
        }
    }
    return fail("no check is named " + request.task);
}

}  // namespace

CheckOutcome carryOutTask(const ChildRequest& request, ChildProgress& progress) {
    // The interface allows the module to call back only inside the host's
    // calls: this host holds it to that in every check.
    host::requireCallbacksInsideCalls(true);
    try {
        return runTaskNamed(request, progress);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

}  // namespace validator
