/*
 * Chooses the checks to run and turns the end of each task into a result. checkModule makes a plan
 * from each chosen definition; runPlannedChecks takes the plans one by one, hands each request to
 * runTask and reads the ending through outcomeOfChild. The status of each earlier check is kept by
 * name, which is how a failure reaches the checks that need it. A prerequisite must therefore
 * stand before its dependents in the list.
 */
#include "check_runner.h"

#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>

#include "child_process.h"

namespace validator {
namespace {

// A warning is enough for the dependents. Skip is not, so a skip passes on down a chain of
// prerequisites.
bool passed(Status status) { return status == Status::Pass || status == Status::Warn; }

const CheckDefinition* checkNamed(const std::string& name) {
    for (const CheckDefinition& check : allChecks()) {
        if (name == check.name) {
            return &check;
        }
    }
    return nullptr;
}

void addWithPrerequisites(const CheckDefinition& check, std::set<std::string>& chosen) {
    // Inserting before the recursion stops it at a check already chosen: a shared prerequisite is
    // followed once, and a circle of prerequisites still ends.
    if (!chosen.insert(check.name).second) {
        return;
    }
    for (const char* prerequisite : check.prerequisites) {
        if (const CheckDefinition* needed = checkNamed(prerequisite)) {
            addWithPrerequisites(*needed, chosen);
        }
    }
}

std::string lastActionText(const ChildEnding& ending) {
    // The leading space lets the callers append the text as it is: the trail "open" gives " during
    // open", and an empty trail adds nothing.
    const std::string action = Trail::describe(ending.progress.trail);
    return action.empty() ? "" : " during " + action;
}

CheckOutcome outcomeOfChild(const ChildEnding& ending, double budgetSeconds, const char* subject) {
    char budget[32];
    switch (ending.kind) {
    case ChildEnding::Kind::Crashed:
        // A stackBytes other than 0 means a stack overflow was noted, which gets its own outcome
        // instead of the plain crash message.
        if (ending.progress.stackOverflow.stackBytes != 0) {
            return stackOverflowOutcome(ending.progress.stackOverflow, ending.progress.trail, ending.how);
        }
        return CheckOutcome{Status::Crash, std::string(subject) + " crashed the host " + ending.how +
                                               lastActionText(ending),
                            {}};
    case ChildEnding::Kind::Hung:
        std::snprintf(budget, sizeof budget, "%.1f", budgetSeconds);
        return CheckOutcome{Status::Hang,
                            std::string(subject) + " hung the host: still running after " + budget +
                                " s, so it was stopped" + lastActionText(ending),
                            {}};
    case ChildEnding::Kind::Finished:
        break;
    }
    return ending.outcome;
}

}  // namespace

const CheckResult* ModuleReport::first(Status status) const {
    for (const CheckResult& check : checks) {
        if (check.outcome.status == status) {
            return &check;
        }
    }
    return nullptr;
}

int ModuleReport::count(Status status) const {
    int counted = 0;
    for (const CheckResult& check : checks) {
        counted += check.outcome.status == status ? 1 : 0;
    }
    return counted;
}

std::vector<const CheckDefinition*> namedChecks(const std::vector<std::string>& names) {
    std::vector<const CheckDefinition*> named;
    for (const std::string& name : names) {
        const CheckDefinition* check = checkNamed(name);
        if (check == nullptr) {
            // The exception's text is the bare name, so a caller can put it into a message of its
            // own.
            throw std::invalid_argument(name);
        }
        named.push_back(check);
    }
    return named;
}

std::vector<const CheckDefinition*> selectChecks(const std::vector<std::string>& only) {
    std::set<std::string> chosen;
    for (const CheckDefinition* check : namedChecks(only)) {
        addWithPrerequisites(*check, chosen);
    }
    std::vector<const CheckDefinition*> selected;
    // Going through the full list, not through `only`, puts the result in run order and takes a
    // check once even if it was named twice.
    for (const CheckDefinition& check : allChecks()) {
        if (only.empty() || chosen.count(check.name) != 0) {
            selected.push_back(&check);
        }
    }
    return selected;
}

ModuleReport runPlannedChecks(const std::string& path, const RunSettings& settings,
                              const std::vector<PlannedCheck>& checks,
                              const std::function<void(const CheckResult&)>& reportEach) {
    ModuleReport report;
    report.path = path;
    report.seed = settings.seed;
    // Zero or less means that no budget was set: with 2.0 in settings.seconds the check then gets
    // 12.0 s.
    const double budgetSeconds = settings.budgetSeconds > 0.0 ? settings.budgetSeconds : 10.0 + settings.seconds;
    std::map<std::string, Status> statuses;
    for (const PlannedCheck& check : checks) {
        CheckResult result;
        result.name = check.name;
        for (const char* prerequisite : check.prerequisites) {
            const auto known = statuses.find(prerequisite);
            // A prerequisite with no recorded status does not hold the check back. This lets a
            // check named alone in the foreground run without the ones it needs.
            if (known != statuses.end() && !passed(known->second)) {
                result.outcome = CheckOutcome{Status::Skip,
                                              std::string("not run: it needs ") + prerequisite + ", which ended as " +
                                                  statusName(known->second),
                                              {}};
                // Whose module this is was not learnt: a check of one of
                // ours shows only where it was asked for.
                result.outcome.applies = !check.forOneModule;
                // The first prerequisite that did not pass is the one the message names.
                break;
            }
        }
        // A new outcome starts as Pass, so Skip can only come from the loop above.
        if (result.outcome.status != Status::Skip) {
            ChildRequest request = check.request;
            request.seed = settings.seed;
            request.seconds = settings.seconds;
            request.budgetSeconds = budgetSeconds;
            request.foreground = settings.foreground;
            request.strict = settings.strict;
            const ChildEnding ending = runTask(request);
            result.outcome = outcomeOfChild(ending, budgetSeconds, check.subject);
            result.seconds = ending.seconds;
        }
        // Recorded before the filter below, so a check left out of the report still decides
        // whether its dependents run.
        statuses[result.name] = result.outcome.status;
        if (!result.outcome.applies && !settings.modules) {
            continue;
        }
        report.checks.push_back(result);
        // The reference points into the vector, and the next push_back may move its elements, so
        // reportEach must not keep it.
        reportEach(report.checks.back());
    }
    return report;
}

ModuleReport checkModule(const std::string& path, const std::string& absolutePath, const RunSettings& settings,
                         const std::function<void(const CheckResult&)>& reportEach) {
    std::vector<PlannedCheck> planned;
    // An empty `only` gives no checks at all in the foreground, whereas selectChecks takes it to
    // mean every check.
    const std::vector<const CheckDefinition*> checks =
        settings.foreground ? namedChecks(settings.only) : selectChecks(settings.only);
    for (const CheckDefinition* check : checks) {
        PlannedCheck plan;
        plan.name = check->name;
        plan.prerequisites = check->prerequisites;
        plan.forOneModule = check->forModule != nullptr;
        plan.request.task = check->name;
        plan.request.modulePath = absolutePath;
        planned.push_back(plan);
    }
    return runPlannedChecks(path, settings, planned, reportEach);
}

}  // namespace validator
