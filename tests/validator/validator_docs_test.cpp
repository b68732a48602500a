// The examples of docs/validator.md are what vargo check prints.
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "check_fixture.h"

namespace {

// The text of the first fenced block after the line that starts with `marker`.
std::string blockAfter(const std::string& document, const std::string& marker) {
    // The line feed ties the marker to the start of a line, so a mention in the middle of a
    // sentence is passed over.
    const size_t at = document.find("\n" + marker);
    if (at == std::string::npos) {
        return "";
    }
    // Only a bare fence matches here, as one with a language tag has no line feed right after the
    // backticks.
    const size_t open = document.find("```\n", at);
    const size_t close = document.find("```\n", open + 4);
    // The 4 is the length of a fence with its line feed. With open at 0 and close at 7 the text is
    // 3 characters, "ab" and its line feed, so a block keeps its last line feed as printed output
    // does.
    return open == std::string::npos || close == std::string::npos ? "" : document.substr(open + 4, close - open - 4);
}

// Binary mode keeps the bytes as stored. A file that can't be opened yields an empty string, which
// the tests' first assertions on the document then reject.
std::string validatorDocument() {
    std::ifstream file(std::string(VARGO_SOURCE_DIR) + "/docs/validator.md", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_F(CheckTest, TheListOfChecksInTheDocumentIsWhatListPrints) {
    const std::string listed = blockAfter(validatorDocument(), "`vargo check --list` shows them");
    ASSERT_FALSE(listed.empty());
    const tool_tests::ProgramRun run = tool_tests::runVargo({"check", "--list"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, listed);
}

TEST_F(CheckTest, TheHangExampleIsWhatCheckPrints) {
    const std::string document = validatorDocument();
    const std::string report = blockAfter(document, "This is a module made to hang");
    const std::string error = blockAfter(document, "and on standard error:");
    const std::string command = "$ vargo check HANGS_ON_NAN.so --seed 5 --timeout 2 --only random-sequences\n";
    // The block opens with the command as typed, which vargo doesn't print, so it is checked here
    // and cut off before the comparison below. The arguments of the run must stay in step with it.
    ASSERT_EQ(report.rfind(command, 0), 0u) << report;
    // The module is copied under the name the document uses, because the report and the error are
    // compared whole.
    writeFile("HANGS_ON_NAN.so", testing_support::readFileBytes(brokenModulePath("hanging")));
    const tool_tests::ProgramRun run = tool_tests::runVargo(
        {"check", "HANGS_ON_NAN.so", "--seed", "5", "--timeout", "2", "--only", "random-sequences"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, report.substr(command.size()));
    EXPECT_EQ(run.err, error);
}

// The table of how many of our broken modules each check catches names
// modules that the build makes, counts the names it gives, and leaves out
// none of them.
TEST_F(CheckTest, TheTableOfBrokenModulesNamesEachBuiltModule) {
    std::set<std::string> built;
    std::istringstream builtNames(VARGO_BROKEN_MODULES);
    for (std::string target; std::getline(builtNames, target, ',');) {
        // Turns a target such as "broken_hanging" into "hanging", the form the table uses. The
        // prefix is cut by length without being compared.
        built.insert(target.substr(std::string("broken_").size()));
    }
    const std::string document = validatorDocument();
    const std::string header = "| check | broken modules it catches | which |\n|---|---|---|\n";
    const size_t start = document.find(header);
    ASSERT_NE(start, std::string::npos);
    std::set<std::string> named;
    std::istringstream rows(document.substr(start + header.size()));
    // The table ends at the first line that doesn't start with "| ".
    for (std::string row; std::getline(rows, row) && row.rfind("| ", 0) == 0;) {
        std::vector<std::string> cells;
        std::istringstream cellText(row.substr(2));
        for (std::string cell; std::getline(cellText, cell, '|');) {
            // Trims the right end, then the left; the left index still holds because cutting the
            // end moves nothing. A blank cell would make substr throw, so a row without modules
            // holds "-".
            cells.push_back(cell.substr(0, cell.find_last_not_of(' ') + 1).substr(cell.find_first_not_of(' ')));
        }
        ASSERT_EQ(cells.size(), 3u) << row;
        size_t names = 0;
        std::istringstream which(cells[2] == "-" ? "" : cells[2]);
        for (std::string name; std::getline(which >> std::ws, name, ',');) {
            ++names;
            const bool only32Bit = name.find(" (32-bit x86 only)") != std::string::npos;
            // Cuts the note off the name, so it has to come after the search for that note.
            name = name.substr(0, name.find(' '));
            named.insert(name);
            // A module marked as 32-bit only may be absent from a 64-bit build, but its name still
            // counts towards the row's number.
            if (!only32Bit || sizeof(void*) == 4) {
                EXPECT_EQ(built.count(name), 1u) << row << ": " << name << " is no broken module of this build";
            }
        }
        EXPECT_EQ(std::strtoul(cells[1].c_str(), nullptr, 10), names) << row;
    }
    // The opposite direction: a module that is built must appear in some row.
    for (const std::string& name : built) {
        EXPECT_EQ(named.count(name), 1u) << name << " is missing from the table in docs/validator.md";
    }
}

}  // namespace
