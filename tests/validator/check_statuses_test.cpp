// vargo check on sound modules: every check passes, the report names each
// check and its seed, the JSON report says the same, and the options pick
// and list checks.
#include <iterator>
#include <regex>

#include "check_fixture.h"

namespace {

// Both loops over this list check that each name appears, in the report or in the output of
// --list. They don't prove that no other check exists, so a new check is covered here only once
// its name is added.
const char* const everyCheck[] = {"loading",    "properties", "block",       "instances",  "pin-table",
                                  "describe-pin", "dispatcher", "open-close", "inputs",     "host-calls",
                                  "random-sequences", "determinism", "timing"};

// One run takes both modules, so the report holds a section for each and a single exit status
// covers the two. The fixed seed makes the section headings predictable.
TEST_F(CheckTest, BothModulesPassEveryCheckAndLeaveNoFileBehind) {
    const tool_tests::ProgramRun run = tool_tests::runVargo(
        {"check", recorderPath(), playerPath(), "--seconds", "0.5", "--seed", "20260101", "--json", "report.json"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    // A check that cannot watch a module in this build, such as under a
    // sanitizer, may skip; none may fail.
    for (const char* problem : {"FAIL", "CRASH", "HANG"}) {
        EXPECT_EQ(run.out.find(problem), std::string::npos) << problem << "\n" << run.out;
    }
    for (const std::string& module : {recorderPath(), playerPath()}) {
        EXPECT_NE(run.out.find(module + " (seed 20260101)\n"), std::string::npos) << run.out;
    }
    // The player's name ends in a line feed, said in words as vargo info says it.
    EXPECT_NE(run.out.find("  pass   properties: \"VARGO_PLAY_KICK_from_to\" and a line feed, interface version 2230\n"),
              std::string::npos)
        << run.out;
    for (const std::string check : everyCheck) {
        // The timing of a build slowed by a sanitizer or valgrind may warn.
        const std::string passed = "  pass   " + check + ": ";
        const std::string warned = "  warn   " + check + ": ";
        // A pass line is preferred and a warn line is the fallback; if neither is there, first is
        // npos and the test stops. The search covers the whole output, so a line from either
        // module's section satisfies it.
        const size_t first = run.out.find(passed) != std::string::npos ? run.out.find(passed) : run.out.find(warned);
        ASSERT_NE(first, std::string::npos) << check << "\n" << run.out;
    }
    // Matches a summary at the start of a line in either form, such as "all 5 checks passed" or "5
    // checks: 3 passed, 1 warned, 1 skipped". The second form needs a skipped count, and neither
    // has room for failures.
    const std::regex summary("\n  (all [0-9]+ checks passed|[0-9]+ checks: [0-9]+ passed(, [0-9]+ warned)?, [0-9]+ skipped)");
    const auto summaries =
        std::distance(std::sregex_iterator(run.out.begin(), run.out.end(), summary), std::sregex_iterator());
    // One summary for each of the two modules.
    EXPECT_EQ(summaries, 2) << run.out;
    // The report that --json asked for is the only file allowed beside the folder "temporary",
    // whose contents are checked separately.
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"report.json", "temporary"}));
    EXPECT_EQ(temporaryLeftovers(), std::vector<std::string>{});

    const std::string json = fileBytes("report.json");
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix: exit_status must be the first field.
    EXPECT_EQ(json.rfind("{\n  \"exit_status\": 0,\n", 0), 0u) << json;
    EXPECT_NE(json.find("\"seed\": 20260101"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"name\": \"determinism\", \"status\": \"pass\", \"message\": \"two runs of "),
              std::string::npos)
        << json;
    EXPECT_EQ(json.find("\"status\": \"fail\""), std::string::npos) << json;
}

TEST_F(CheckTest, ListNamesEveryCheckWithWhatItNeeds) {
    const tool_tests::ProgramRun run = tool_tests::runVargo({"check", "--list"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string check : everyCheck) {
        // The line feed before and the space after make this match a whole name at the start of a
        // line, not a mention in another check's needs or description.
        EXPECT_NE(run.out.find("\n" + check + " "), std::string::npos) << check << "\n" << run.out;
    }
    EXPECT_NE(run.out.find("determinism       pin-table   one seed run twice in fresh processes"), std::string::npos)
        << run.out;
}

TEST_F(CheckTest, OnlyRunsTheNamedChecksAndTheChecksTheyNeed) {
    const tool_tests::ProgramRun run = check(playerPath(), {"--only", "describe-pin", "--seed", "3"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Five is the named check plus the four it needs, directly or through one another.
    EXPECT_NE(run.out.find("  all 5 checks passed"), std::string::npos) << run.out;
    for (const char* ran : {"loading", "properties", "block", "pin-table", "describe-pin"}) {
        EXPECT_NE(run.out.find(std::string("  pass   ") + ran + ": "), std::string::npos) << ran << "\n" << run.out;
    }
    // A check that was not selected is left out of the report altogether, unlike one skipped
    // because a check it needs failed, which gets a skip line.
    EXPECT_EQ(run.out.find("random-sequences"), std::string::npos) << run.out;
}

TEST_F(CheckTest, OptionsOutsideTheirRangeAreUsageErrors) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"check", playerPath(), "--only", "speed"}, "no check is named speed (vargo check --list names them)"},
        {{"check", playerPath(), "--timeout", "0"}, "--timeout"},
        {{"check"}, "MODULE is required"},
    };
    for (const auto& [arguments, message] : cases) {
        const tool_tests::ProgramRun run = tool_tests::runVargo(arguments);
        // Status 2 keeps a wrong command line apart from a failed check, which exits with 1, and a
        // crash or hang, which exits with 3.
        EXPECT_EQ(run.status, 2) << message;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(tool_tests::lineCount(run.err), 1) << run.err;
    }
}

}  // namespace
