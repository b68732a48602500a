// The examples of docs/validator.md are what vargo check prints.
#include <fstream>
#include <sstream>

#include "check_fixture.h"

namespace {

// The text of the first fenced block after the line that starts with `marker`.
std::string blockAfter(const std::string& document, const std::string& marker) {
    const size_t at = document.find("\n" + marker);
    if (at == std::string::npos) {
        return "";
    }
    const size_t open = document.find("```\n", at);
    const size_t close = document.find("```\n", open + 4);
    return open == std::string::npos || close == std::string::npos ? "" : document.substr(open + 4, close - open - 4);
}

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
    ASSERT_EQ(report.rfind(command, 0), 0u) << report;
    writeFile("HANGS_ON_NAN.so", testing_support::readFileBytes(brokenModulePath("hanging")));
    const tool_tests::ProgramRun run = tool_tests::runVargo(
        {"check", "HANGS_ON_NAN.so", "--seed", "5", "--timeout", "2", "--only", "random-sequences"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, report.substr(command.size()));
    EXPECT_EQ(run.err, error);
}

}  // namespace
