// One seed run twice, each time in a fresh process and a fresh working
// folder, sends the same MIDI messages in the same order at the same times
// and leaves the same bytes in every file: a module that does not is one no
// user can repeat a take with.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "checks.h"
#include "child_process.h"
#include "determinism_run.h"

namespace validator {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as written, so the comparison sees no translated line ends. A file
// that cannot be opened gives an empty list, not an error.
std::vector<std::string> readLines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A long line of file bytes shown only so far.
std::string shortened(const std::string& line) {
    // Applies to the failure message alone; the comparison itself uses whole lines.
    constexpr size_t shown = 120;
    return line.size() <= shown ? line : line.substr(0, shown) + "...";
}

}  // namespace

CheckOutcome checkDeterminism(CheckContext& context) {
    // One second is kept back for this process and the rest is halved, so that both children fit
    // within the check's own budget: 21 seconds give each run 10.
    const double runBudget = (context.budgetSeconds() - 1.0) / 2.0;
    const fs::path here = fs::current_path();
    std::vector<std::string> transcripts[2];
    // Zero lets the first run go by time. Its count is then handed to the second run, which must
    // play exactly as many rounds: with two timed runs, the slower one would have a shorter
    // transcript and seem to differ.
    int32_t rounds = 0;
    for (int run = 0; run < 2; ++run) {
        const std::string action = "run " + std::to_string(run + 1) + " of seed " + std::to_string(context.seed()) +
                                   " in a fresh process";
        context.trail().note(action.c_str());
        const fs::path output = here / ("determinism-" + std::to_string(run + 1) + ".transcript");
        ChildRequest request;
        request.task = determinismRunTask;
        request.modulePath = context.modulePath();
        request.outputPath = output.string();
        request.seed = context.seed();
        request.seconds = context.seconds();
        request.budgetSeconds = runBudget;
        request.rounds = rounds;
        request.foreground = context.foreground();
        const ChildEnding ending = runTask(request);
        const std::string where = Trail::describe(ending.progress.trail);
        const std::string during = where.empty() ? "" : " during " + where;
        // The ending is examined before the outcome, since a child that crashed or hung has no
        // finished outcome to read.
        if (ending.kind == ChildEnding::Kind::Crashed) {
            return CheckOutcome{Status::Crash, "the module crashed the host " + ending.how + " in run " +
                                                   std::to_string(run + 1) + during, {}};
        }
        if (ending.kind == ChildEnding::Kind::Hung) {
            return CheckOutcome{Status::Hang, "the module hung the host in run " + std::to_string(run + 1) + during,
                                {}};
        }
        if (ending.outcome.status != Status::Pass) {
            return fail("run " + std::to_string(run + 1) + ": " + ending.outcome.message);
        }
        rounds = ending.progress.roundsRun;
        transcripts[run] = readLines(output);
    }
    const std::vector<std::string>& first = transcripts[0];
    const std::vector<std::string>& second = transcripts[1];
    // Goes on to the end of the longer transcript, so that one which merely stops early counts as
    // different: with 5 lines against 7, index 5 compares "nothing more" with a real line.
    for (size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
        const std::string one = i < first.size() ? first[i] : "nothing more";
        const std::string two = i < second.size() ? second[i] : "nothing more";
        if (one != two) {
            // Whichever line is a MIDI line gives the place, the first run's if both are: "round
            // 3, step 7: MIDI ..." yields " at round 3, step 7". If neither is, both runs sent the
            // same MIDI and the difference lies in the files.
            const std::string& placed = one.rfind("round ", 0) == 0 ? one : two;
            const std::string at = placed.rfind("round ", 0) == 0 ? " at " + placed.substr(0, placed.find(':'))
                                                                  : " in the files they wrote";
            return fail("two runs of one seed differ first" + at,
                        {"first run:  " + shortened(one), "second run: " + shortened(two)});
        }
    }
    size_t midi = 0;
    for (const std::string& line : first) {
        midi += line.rfind("round ", 0) == 0 ? 1 : 0;
    }
    // Each line that is not MIDI stands for one file, because file contents are written as hex and
    // cannot add line breaks of their own.
    const size_t files = first.size() - midi;
    return pass("two runs of " + std::to_string(rounds) + " rounds in fresh processes sent the same " +
                std::to_string(midi) + (midi == 1 ? " MIDI message" : " MIDI messages") + " and wrote the same " +
                std::to_string(files) + (files == 1 ? " file" : " files"));
}

}  // namespace validator
