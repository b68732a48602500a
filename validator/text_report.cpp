/*
 * Turns check results into the lines people read and into the process's exit status. printCheck
 * writes one result as it arrives, while printModuleSummary and printModuleProblem work on a whole
 * module's report, the first for the normal stream and the second for the error stream. Nothing is
 * kept between calls: the streams, reports and settings all come from the caller.
 */
#include "text_report.h"

#include <cctype>
#include <sstream>
#include <string>

namespace validator {
namespace {

// Decides both the capitals and the seed and replay hints. Warn and Skip do not count as problems.
bool isProblem(Status status) { return status == Status::Fail || status == Status::Crash || status == Status::Hang; }

// The status's name in a column of five, in capitals where something is
// wrong, so that a failure stands out in a long report.
std::string label(Status status) {
    std::string text = statusName(status);
    if (isProblem(status)) {
        // toupper is undefined for negative values other than EOF, so each char passes through
        // unsigned char first.
        for (char& letter : text) {
            letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        }
    }
    // Pads a shorter name with spaces and cuts a longer one, so the check names after it line up.
    text.resize(5, ' ');
    return text;
}

}  // namespace

std::string reproduceCommand(const std::string& modulePath, const std::string& check, const RunSettings& settings) {
    std::ostringstream command;
    command << "vargo check " << modulePath << " --only " << check << " --seed " << settings.seed;
    // A default-constructed RunSettings supplies the default, so the option appears only for a
    // changed duration and follows if the default changes.
    if (settings.seconds != RunSettings{}.seconds) {
        command << " --seconds " << settings.seconds;
    }
    command << " --reproduce";
    return command.str();
}

void printCheck(std::ostream& out, const CheckResult& result, const std::string& modulePath,
                const RunSettings& settings) {
    const Status status = result.outcome.status;
    out << "  " << label(status) << "  " << result.name << ": " << result.outcome.message;
    if (isProblem(status)) {
        out << " (seed " << settings.seed << ")";
    }
    out << '\n';
    for (const std::string& detail : result.outcome.details) {
        out << "           " << detail << '\n';
    }
    // A run already in the foreground is itself the replay, so the hint would only repeat the
    // command just given.
    if (isProblem(status) && !settings.foreground) {
        out << "           replay it in the foreground: " << reproduceCommand(modulePath, result.name, settings)
            << '\n';
    }
    // Pushes the text out now, so it is visible while the next check is still running.
    out.flush();
}

void printModuleSummary(std::ostream& out, const ModuleReport& report) {
    const int total = static_cast<int>(report.checks.size());
    const int passed = report.count(Status::Pass);
    const int warned = report.count(Status::Warn);
    // Warnings still count as passed here, but a single skipped check leads to the longer form: 9
    // passed and 1 skipped of 10 gives "10 checks: 9 passed, 1 skipped". An empty report takes
    // this branch with a total of 0.
    if (passed + warned == total) {
        out << "  all " << total << " checks passed";
        if (warned > 0) {
            out << ", " << warned << " with a warning";
        }
        out << std::endl;
        return;
    }
    out << "  " << total << (total == 1 ? " check: " : " checks: ") << passed << " passed";
    const std::pair<Status, const char*> kinds[] = {{Status::Warn, " warned"},   {Status::Fail, " failed"},
                                                    {Status::Crash, " crashed"}, {Status::Hang, " hung"},
                                                    {Status::Skip, " skipped"}};
    // Kinds with a count of zero are left out, and the rest keep the order of the table.
    for (const auto& [status, word] : kinds) {
        if (const int count = report.count(status); count > 0) {
            out << ", " << count << word;
        }
    }
    out << std::endl;
}

void printModuleProblem(std::ostream& err, const ModuleReport& report) {
    const std::string repeat = " (repeat with --seed " + std::to_string(report.seed) + ")";
    // Crashes and hangs are looked for first, through all checks, so one of them is reported even
    // when an earlier check merely failed. The return keeps it to one line per module.
    for (const CheckResult& check : report.checks) {
        if (check.outcome.status == Status::Crash || check.outcome.status == Status::Hang) {
            const char* const what = check.outcome.status == Status::Crash ? "crashed" : "hung";
            err << "vargo: " << report.path << ": " << what << " the host in the check of its " << check.name << repeat
                << std::endl;
            return;
        }
    }
    if (const CheckResult* failed = report.first(Status::Fail)) {
        err << "vargo: " << report.path << ": fails the check of its " << failed->name << ": "
            << failed->outcome.message << repeat << std::endl;
    }
}

int exitStatus(const std::vector<ModuleReport>& reports) {
    int status = 0;
    for (const ModuleReport& report : reports) {
        if (report.count(Status::Crash) > 0 || report.count(Status::Hang) > 0) {
            // Nothing outranks 3, so the search can stop. A plain failure only sets 1 and goes on,
            // since a later module may have crashed: a failed module followed by a hung one gives
            // 3.
            return 3;
        }
        if (report.count(Status::Fail) > 0) {
            status = 1;
        }
    }
    return status;
}

}  // namespace validator
