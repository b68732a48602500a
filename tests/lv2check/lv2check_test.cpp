// vargo check on LV2 plug-ins as a plug-in maker runs it: each broken
// plug-in of the test bundle fails the check named for its fault and no
// other; a sound one passes them all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_folder.h"
#include "vargo_report.h"
#include "vargo_runner.h"

namespace {

using lv2check_tests::readReport;
using lv2check_tests::Statuses;
using tool_tests::runVargo;

const std::string bundle = VARGO_BROKEN_BUNDLE;

struct BrokenPlugin {
    const char* kind;
    const char* check;   // the check that catches it; null for the sound one
    const char* status;  // how that check ends
};

const BrokenPlugin brokenPlugins[] = {
    {"sound", nullptr, nullptr},
    {"undeclared-map", "instantiate", "fail"},
    {"unchecked-map", "instantiate", "crash"},
    {"allocates-in-run", "realtime", "fail"},
    {"maps-in-run", "realtime", "fail"},
    {"ignores-capacity", "outputs", "fail"},
    {"nan-at-high-rates", "periods-rates", "fail"},
    {"shared-scratch", "parallel", "fail"},
    {"nondeterministic", "determinism", "fail"},
    {"unmapped-path", "state", "fail"},
    {"leaves-flush-to-zero", "call-environment", "fail"},
    {"leaks-instances", "instance-cycles", "fail"},
};

bool passed(const std::string& status) { return status == "pass" || status == "warn"; }

// The whole bundle once, for every test of this file.
class BrokenBundle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const testing_support::ScratchFolder folder;
        run_ = new tool_tests::ProgramRun(runVargo({"check", bundle, "--seed", "7", "--seconds", "0.5"}));
        statuses_ = new Statuses(readReport(run_->out));
    }
    static void TearDownTestSuite() {
        delete run_;
        delete statuses_;
    }
    static tool_tests::ProgramRun* run_;
    static Statuses* statuses_;
};

tool_tests::ProgramRun* BrokenBundle::run_ = nullptr;
Statuses* BrokenBundle::statuses_ = nullptr;

TEST_F(BrokenBundle, EachFaultFailsItsCheckAndNoOther) {
    for (const BrokenPlugin& plugin : brokenPlugins) {
        const std::string uri = std::string("urn:vargo:test:") + plugin.kind;
        SCOPED_TRACE(uri);
        ASSERT_EQ(statuses_->count(uri), 1u) << run_->out;
        const auto& checks = statuses_->at(uri);
        if (plugin.check != nullptr) {
            ASSERT_EQ(checks.count(plugin.check), 1u) << run_->out;
            EXPECT_EQ(checks.at(plugin.check), plugin.status) << run_->out;
        }
        for (const auto& [check, status] : checks) {
            if (plugin.check == nullptr || check != plugin.check) {
                EXPECT_TRUE(passed(status) || status == "skip") << check << " ended as " << status << "\n" << run_->out;
            }
        }
    }
}

TEST_F(BrokenBundle, TheSoundPluginRunsEveryCheck) {
    const auto& checks = statuses_->at("urn:vargo:test:sound");
    EXPECT_GE(checks.size(), 10u) << run_->out;
    for (const auto& [check, status] : checks) {
        EXPECT_EQ(status, "pass") << check << "\n" << run_->out;
    }
}

TEST_F(BrokenBundle, EveryFailureNamesTheCommandThatReplaysIt) {
    EXPECT_EQ(run_->status, 3) << run_->out;  // unchecked-map crashes the host
    EXPECT_NE(run_->out.find("replay it in the foreground: vargo check " + bundle +
                             " --plugin urn:vargo:test:allocates-in-run --only realtime --seed 7 --seconds 0.5 "
                             "--reproduce"),
              std::string::npos)
        << run_->out;
}

// The replayed check runs alone, in vargo's own process, and finds the same;
// a plug-in found on LV2_PATH is named by its URI alone.
TEST(Lv2Reproduce, ReplaysOneCheckInTheForeground) {
    const testing_support::ScratchFolder folder;
    const std::vector<std::vector<std::string>> replays = {
        {"check", bundle, "--plugin", "urn:vargo:test:allocates-in-run", "--only", "realtime", "--seed", "7",
         "--reproduce"},
        {"check", "urn:vargo:test:allocates-in-run", "--only", "realtime", "--seed", "7", "--reproduce"},
    };
    setenv("LV2_PATH", bundle.substr(0, bundle.rfind('/')).c_str(), 1);
    for (const std::vector<std::string>& replay : replays) {
        const tool_tests::ProgramRun run = runVargo(replay);
        const Statuses statuses = readReport(run.out);
        ASSERT_EQ(statuses.size(), 1u) << run.out;
        ASSERT_EQ(statuses.count("urn:vargo:test:allocates-in-run"), 1u) << run.out;
        const auto& checks = statuses.at("urn:vargo:test:allocates-in-run");
        ASSERT_EQ(checks.size(), 1u) << run.out;
        EXPECT_EQ(checks.at("realtime"), "fail") << run.out;
        EXPECT_NE(run.out.find("run(): malloc"), std::string::npos) << run.out;
        EXPECT_EQ(run.status, 1);
    }
    unsetenv("LV2_PATH");
}

TEST(Lv2Targets, ANameThatIsNoPluginIsAClearFailure) {
    const testing_support::ScratchFolder folder;
    std::filesystem::create_directory("empty.lv2");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"check", "urn:vargo:test:none-such"}, "no LV2 plug-in urn:vargo:test:none-such is installed"},
        {{"check", bundle, "--plugin", "urn:vargo:test:none-such"},
         bundle + " describes no plug-in urn:vargo:test:none-such"},
        {{"check", "empty.lv2/"}, "empty.lv2/ is no LV2 bundle: it holds no manifest.ttl"},
    };
    for (const auto& [arguments, message] : cases) {
        const tool_tests::ProgramRun run = runVargo(arguments);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.out.find(message), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
}

}  // namespace
