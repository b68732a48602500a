// The guide for musicians shows what vargo prints. Every example in it runs,
// in the guide's order, in one folder that holds the example files as the
// release zip does, and must print what the guide shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "guide_examples.h"
#include "program_folder.h"
#include "test_folder.h"
#include "vargo_runner.h"

namespace {

namespace fs = std::filesystem;
using guide_tests::GuideExample;

// The build copies the guide and the example files beside the tests.
fs::path copies() { return fs::path(host::programFolder()) / "guide"; }

// Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
// returns one. Without a guide the caller gets an empty list.
std::vector<GuideExample> guideExamples() {
    const std::string guide = testing_support::readFileBytes((copies() / "guide.md").string());
    EXPECT_FALSE(guide.empty()) << "no guide at " << (copies() / "guide.md").string();
    return guide_tests::examplesIn(guide);
}

// Turns a word of the guide into an argument for this system. The guide writes paths with
// backslashes, which separate folders on Windows alone; elsewhere examples\beat.mid has to become
// examples/beat.mid.
std::string argument(std::string word) {
#if !defined(_WIN32)
    std::replace(word.begin(), word.end(), '\\', '/');
#endif
    return word;
}

TEST(Guide, EveryExampleShowsWhatVargoPrints) {
    const std::string guide = testing_support::readFileBytes((copies() / "guide.md").string());
    const std::vector<GuideExample> examples = guide_tests::examplesIn(guide);
    // Without examples the loop below would check nothing and the test would pass.
    ASSERT_FALSE(examples.empty());
    testing_support::ScratchFolder folder;
    fs::create_directory("examples");
    for (const char* name : {"melody.mid", "melody.vargo", "beat.mid"}) {
        fs::copy_file(copies() / name, fs::path("examples") / name);
    }
    // Files that one example writes are still there for the next, so a later example can build on
    // an earlier one.
    for (const GuideExample& example : examples) {
        const std::string where = "docs/guide.md:" + std::to_string(example.line) + ": " + example.command;
        // Protects words[0] below, which does not exist in an empty list.
        ASSERT_FALSE(example.words.empty()) << where;
        ASSERT_EQ(example.words[0], "vargo") << where << ": the guide's examples are vargo commands";
        std::vector<std::string> arguments;
        // Leaves out the first word, the program's name: "vargo notes x.vargo" passes on "notes"
        // and "x.vargo".
        std::transform(example.words.begin() + 1, example.words.end(), std::back_inserter(arguments), argument);
        const tool_tests::ProgramRun run = tool_tests::runVargo(arguments);
        // Error output is put after normal output, whichever was printed first, and the guide has
        // to show it in that order. The exit status is not compared, so an example may also show a
        // command that fails.
        EXPECT_EQ(guide_tests::withForwardSlashes(run.out + run.err), guide_tests::withForwardSlashes(example.shown))
            << where << "\n(scripts/refresh-guide writes what the examples print now into the guide)";
        // A picture an example draws is shown in the guide as it draws it.
        const auto picture = std::find(arguments.begin(), arguments.end(), "--picture");
        // The second condition keeps a trailing --picture without a name from reading past the
        // list.
        if (picture != arguments.end() && picture + 1 != arguments.end()) {
            const std::string name = *(picture + 1);
            EXPECT_NE(guide.find("(images/" + name + ")"), std::string::npos) << where << ": the guide does not show it";
            // Compares the picture just drawn with the guide's copy, both as text with evened-out
            // line ends and slashes.
            EXPECT_EQ(guide_tests::withForwardSlashes(testing_support::readFileBytes(name)),
                      guide_tests::withForwardSlashes(
                          testing_support::readFileBytes((copies() / "images" / name).string())))
                << where << ": docs/images/" << name
                << " is not what the command draws now (scripts/refresh-guide draws it anew)";
        }
    }
}

// Each row played with vargo, and what the player sent recorded back: the
// notes at the row's positions of the example note file, in order.
TEST(Guide, TheLoopTableShowsThePositionsThePlayerPlays) {
    const std::string guide = testing_support::readFileBytes((copies() / "guide.md").string());
    const guide_tests::LoopTable table = guide_tests::loopTableIn(guide);
    // The count is 0 when the table's header was not found. Stopping here keeps the test from
    // passing without having played a row.
    ASSERT_GT(table.kicks, 0) << "the guide has no table that starts " << guide_tests::loopTableHeader;
    ASSERT_FALSE(table.rows.empty());
    testing_support::ScratchFolder folder;
    const std::string melody = testing_support::readFileBytes((copies() / "melody.vargo").string());
    fs::copy_file(copies() / "melody.vargo", "melody.vargo");
    for (const guide_tests::LoopRow& row : table.rows) {
        const std::string where = "docs/guide.md:" + std::to_string(row.line);
        std::vector<std::string> play = {"play", "melody.vargo", "-o", "loop.mid", "--kicks",
                                         std::to_string(table.kicks), "--step-from", std::to_string(row.stepFrom),
                                         "--step-to", std::to_string(row.stepTo)};
        if (row.loop) {
            play.push_back("--loop");
        }
        const tool_tests::ProgramRun played = tool_tests::runVargo(play);
        ASSERT_EQ(played.status, 0) << where << ": " << played.err;
        // Takes away the previous row's recording, so that the file read below can only come from
        // this row. In the first row there is nothing to remove, which is no error.
        fs::remove("loop.vargo");
        const tool_tests::ProgramRun recorded = tool_tests::runVargo({"record", "loop.mid", "-o", "loop.vargo"});
        ASSERT_EQ(recorded.status, 0) << where << ": " << recorded.err;
        std::string expected;
        for (const int position : row.positions) {
            // Positions count from 0. The cast turns a negative one into a huge number, so this
            // single check refuses both ends of the range.
            ASSERT_LT(static_cast<size_t>(position), melody.size()) << where;
            // One character of the note file is one note. With a melody "abcd", the positions 1 2
            // 1 give "bcb".
            expected += melody[static_cast<size_t>(position)];
        }
        // Compares the whole file, so a note too many fails as well as a wrong one.
        EXPECT_EQ(testing_support::readFileBytes("loop.vargo"), expected) << where;
    }
}

TEST(Guide, ShowsEveryCommandAMusicianUses) {
    const std::vector<GuideExample> examples = guideExamples();
    // The texts are looked for anywhere in a command. An example with --list-tracks does not count
    // for --track, because it has a single hyphen before "tracks". The blank after "vargo play"
    // keeps a longer command name from matching.
    for (const std::string command : {"vargo notes ", "vargo record ", "vargo play ", "--next-noteoff",
                                      "--loop", "--step-from", "--step-to", "--kicks-from", "--picture", "--channel auto",
                                      "--list-tracks", "--track", "--hold-last"}) {
        EXPECT_TRUE(std::any_of(examples.begin(), examples.end(),
                                [&](const GuideExample& example) {
                                    return example.command.find(command) != std::string::npos;
                                }))
            << "the guide has no example of " << command;
    }
}

TEST(Guide, ExamplesAreSplitAsACommandPromptSplitsThem) {
    const std::string markdown =
        "text\n"
        "```\n"
        "C:\\vargo-modules-1.0> vargo play \"my take.vargo\" -o out.mid\n"
        "first line\n"
        "\n"
        "C:\\vargo-modules-1.0> vargo notes x.vargo\n"
        "```\n"
        "C:\\vargo-modules-1.0> vargo outside a block\n"
        "```\n"
        "no prompt here\n"
        "```\n";
    const std::vector<GuideExample> examples = guide_tests::examplesIn(markdown);
    // The third prompt stands between two blocks and is not an example.
    ASSERT_EQ(examples.size(), 2u);
    EXPECT_EQ(examples[0].line, 3);
    EXPECT_EQ(examples[0].words, (std::vector<std::string>{"vargo", "play", "my take.vargo", "-o", "out.mid"}));
    // The blank line before the next prompt belongs to the first example's output.
    EXPECT_EQ(examples[0].shown, "first line\n\n");
    EXPECT_EQ(examples[1].words, (std::vector<std::string>{"vargo", "notes", "x.vargo"}));
    // The fence follows at once. "no prompt here" in the next block must not be added, although
    // this is still the last example in the list.
    EXPECT_EQ(examples[1].shown, "");
}

}  // namespace
