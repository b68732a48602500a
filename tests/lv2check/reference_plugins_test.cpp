// vargo check on LV2 plug-ins written apart from ours, as Debian ships them:
// each passes every check, or fails only where it has a real fault, each
// shown with its reproduction in docs/validator.md. A check that failed a
// sound plug-in would be a false alarm.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "required_tools.h"
#include "test_folder.h"
#include "vargo_report.h"
#include "vargo_runner.h"

namespace {

using lv2check_tests::readReport;

struct Reference {
    const char* package;
    const char* bundle;  // under /usr/lib/lv2
    const char* uri;
    // The checks its real faults fail, and how each ends; every other
    // check passes, warns or is skipped for want of one of those.
    std::map<std::string, std::string> faults;
};

const Reference references[] = {
    {"lv2-examples", "eg-amp.lv2", "http://lv2plug.in/plugins/eg-amp", {}},
    {"lv2-examples", "eg-fifths.lv2", "http://lv2plug.in/plugins/eg-fifths", {}},
    // Its play() clears the period's first frames where it means the
    // stretch it plays, so the rest stays as the host left it; and each
    // instance leaves 216 bytes on the heap.
    {"lv2-examples",
     "eg-metro.lv2",
     "http://lv2plug.in/plugins/eg-metro",
     {{"outputs", "fail"}, {"periods-rates", "fail"}, {"instance-cycles", "fail"}}},
    // After restoring a state that sets both its gain and its sample it
    // writes two objects under one event header: the notify sequence does
    // not parse.
    {"lv2-examples",
     "eg-sampler.lv2",
     "http://lv2plug.in/plugins/eg-sampler",
     {{"outputs", "fail"}, {"periods-rates", "fail"}}},
    {"x42-plugins", "fil4.lv2", "http://gareus.org/oss/lv2/fil4#mono", {}},
    {"x42-plugins", "dpl.lv2", "http://gareus.org/oss/lv2/dpl#mono", {}},
    {"x42-plugins", "balance.lv2", "http://gareus.org/oss/lv2/balance", {}},
    {"lsp-plugins-lv2", "lsp-plugins.lv2", "http://lsp-plug.in/plugins/lv2/compressor_mono", {}},
    {"lsp-plugins-lv2", "lsp-plugins.lv2", "http://lsp-plug.in/plugins/lv2/gate_mono", {}},
    {"swh-lv2", "amp-swh.lv2", "http://plugin.org.uk/swh-plugins/amp", {}},
    {"swh-lv2", "delayorama-swh.lv2", "http://plugin.org.uk/swh-plugins/delayorama", {}},
    {"swh-lv2", "sc4-swh.lv2", "http://plugin.org.uk/swh-plugins/sc4", {}},
};

void PrintTo(const Reference& reference, std::ostream* out) { *out << reference.uri; }

class ReferencePlugin : public ::testing::TestWithParam<Reference> {};

TEST_P(ReferencePlugin, FailsOnlyWhereItsFaultIsReal) {
    const Reference& reference = GetParam();
    REQUIRE_OR_SKIP(std::filesystem::exists(std::string("/usr/lib/lv2/") + reference.bundle), reference.package);
    const testing_support::ScratchFolder folder;
    const tool_tests::ProgramRun run = tool_tests::runVargo({"check", reference.uri, "--seed", "3"});
    const auto statuses = readReport(run.out);
    ASSERT_EQ(statuses.count(reference.uri), 1u) << run.out << run.err;
    const auto& checks = statuses.at(reference.uri);
    EXPECT_EQ(checks.size(), 10u) << run.out;
    for (const auto& [check, status] : checks) {
        const auto fault = reference.faults.find(check);
        if (fault != reference.faults.end()) {
            EXPECT_EQ(status, fault->second) << check << "\n" << run.out;
        } else {
            EXPECT_TRUE(status == "pass" || status == "warn" || status == "skip") << check << "\n" << run.out;
        }
    }
    for (const auto& [check, status] : reference.faults) {
        EXPECT_EQ(checks.count(check), 1u) << check << "\n" << run.out;
    }
    EXPECT_EQ(run.status, reference.faults.empty() ? 0 : 1) << run.out;
}

std::string testName(const ::testing::TestParamInfo<Reference>& info) {
    std::string name = info.param.uri;
    name = name.substr(name.find_last_of("/") + 1);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Debian, ReferencePlugin, ::testing::ValuesIn(references), testName);

// Our own bundle, as any plug-in: every check passes on both plug-ins.
TEST(OurBundle, PassesEveryCheck) {
    const testing_support::ScratchFolder folder;
    const tool_tests::ProgramRun run = tool_tests::runVargo({"check", VARGO_LV2_BUNDLE_FOLDER, "--seed", "5"});
    const auto statuses = readReport(run.out);
    for (const char* uri : {"urn:vargo:lv2:player", "urn:vargo:lv2:recorder"}) {
        ASSERT_EQ(statuses.count(uri), 1u) << run.out;
        EXPECT_EQ(statuses.at(uri).size(), 10u) << run.out;
        for (const auto& [check, status] : statuses.at(uri)) {
            EXPECT_EQ(status, "pass") << uri << ": " << check << "\n" << run.out;
        }
    }
    EXPECT_EQ(run.status, 0) << run.out;
}

}  // namespace
