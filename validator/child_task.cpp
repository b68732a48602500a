// What a child process does: runs the check the channel names, or the inner
// task of a check, and hands back its outcome.
#include "child_task.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "child_process.h"
#include "determinism_run.h"

namespace validator {
namespace {

std::string oneLine(std::string text) {
    for (char& character : text) {
        if (character == '\n' || character == '\r') {
            character = ' ';
        }
    }
    return text;
}

CheckOutcome runCheckNamed(ChildChannel& channel) {
    for (const CheckDefinition& check : allChecks()) {
        if (channel.task == std::string(check.name)) {
            CheckContext context(channel.modulePath, channel.seed, channel.seconds, channel.trail);
            context.setBudgetSeconds(channel.budgetSeconds);
            CheckOutcome outcome = check.run(context);
            context.trail().note("unloading the module file");
            return outcome;
        }
    }
    return fail(std::string("no check is named ") + channel.task);
}

}  // namespace

void writeOutcome(ChildChannel& channel, const CheckOutcome& outcome) {
    channel.status = static_cast<int32_t>(outcome.status);
    std::string text = oneLine(outcome.message);
    for (const std::string& detail : outcome.details) {
        text += "\n" + oneLine(detail);
    }
    if (text.size() >= sizeof channel.outcome) {
        text.resize(sizeof channel.outcome - 1);
    }
    copyInto(channel.outcome, text);
}

CheckOutcome readOutcome(const ChildChannel& channel) {
    CheckOutcome outcome;
    const bool known = channel.status >= static_cast<int32_t>(Status::Pass) &&
                       channel.status <= static_cast<int32_t>(Status::Skip);
    outcome.status = known ? static_cast<Status>(channel.status) : Status::Fail;
    const char* const textEnd = std::find(channel.outcome, channel.outcome + sizeof channel.outcome, '\0');
    const std::string text(channel.outcome, textEnd);
    size_t start = 0;
    for (size_t end = text.find('\n'); ; end = text.find('\n', start)) {
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (start == 0) {
            outcome.message = line;
        } else {
            outcome.details.push_back(line);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return outcome;
}

void runChildTask(ChildChannel& channel) {
    // The interface allows the module to call back only inside the host's
    // calls: this host holds it to that in every check.
    host::requireCallbacksInsideCalls(true);
    CheckOutcome outcome;
    try {
        if (std::strcmp(channel.task, determinismRunTask) == 0) {
            outcome = runDeterminismRecording(channel);
        } else {
            outcome = runCheckNamed(channel);
        }
    } catch (const std::exception& error) {
        outcome = fail(error.what());
    }
    writeOutcome(channel, outcome);
    channel.finished = 1;
}

}  // namespace validator
