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
    {"hangs-at-high-rates", "periods-rates", "hang"},
    {"shared-scratch", "parallel", "fail"},
    {"nondeterministic", "determinism", "fail"},
    {"unmapped-path", "state", "fail"},
    {"leaves-flush-to-zero", "call-environment", "fail"},
    {"deep-stack", "call-environment", "fail"},
    {"leaks-instances", "instance-cycles", "fail"},
};

bool passed(const std::string& status) { return status == "pass" || status == "warn"; }

// The whole bundle once, each check given 5 s before it counts as hung.
TEST(BrokenBundle, EachFaultFailsItsCheckAndNoOther) {
    const testing_support::ScratchFolder folder;
    const tool_tests::ProgramRun run =
        runVargo({"check", bundle, "--seed", "7", "--seconds", "0.5", "--timeout", "5"});
    const Statuses statuses = readReport(run.out);
    for (const BrokenPlugin& plugin : brokenPlugins) {
        const std::string uri = std::string("urn:vargo:test:") + plugin.kind;
        SCOPED_TRACE(uri);
        ASSERT_EQ(statuses.count(uri), 1u) << run.out;
        const auto& checks = statuses.at(uri);
        EXPECT_EQ(checks.size(), 10u) << run.out;
        if (plugin.check != nullptr) {
            ASSERT_EQ(checks.count(plugin.check), 1u) << run.out;
            EXPECT_EQ(checks.at(plugin.check), plugin.status) << run.out;
        }
        for (const auto& [check, status] : checks) {
            if (plugin.check == nullptr) {
                EXPECT_EQ(status, "pass") << check << "\n" << run.out;  // the sound one
            } else if (check != plugin.check) {
                EXPECT_TRUE(passed(status) || status == "skip") << check << " ended as " << status << "\n" << run.out;
            }
        }
    }
    // A crash or a hang makes the exit status 3, and every failure names
    // the command that replays it.
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_NE(run.out.find("replay it in the foreground: vargo check " + bundle +
                           " --plugin urn:vargo:test:allocates-in-run --only realtime --seed 7 --seconds 0.5 "
                           "--reproduce"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("HANG   periods-rates: the plug-in hung the host: still running after 5.0 s, so it was "
                           "stopped during run at 384000 Hz"),
              std::string::npos)
        << run.out;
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
