// Real-time safety of the modules as RealtimeSanitizer sees it. In this
// build the process functions and midiIn carry the nonblocking mark, and the
// sanitizer stops the program at the first allocation, lock or system call
// made while one of them runs, the host's callback included.
#include <gtest/gtest.h>

#include <memory>

#include "host_instance.h"
#include "module_under_test.h"
#include "realtime_scenario.h"
#include "test_folder.h"

namespace {

// The sanitizer watches on its own; this only counts the process and
// midiIn calls.
class CallCount : public realtime::ScenarioWatch {
public:
    host::ModuleEntries moduleLoaded(const host::ModuleFile& file) override { return file.entries(); }
    void afterCall(const host::HostCall& call) override {
        calls += call.kind != host::CallKind::Other ? 1 : 0;
    }

    int calls = 0;
};

TEST(RealtimeSanitizer, RecorderProcessAndMidiInRunClean) {
    CallCount count;
    realtime::runRecorderScenario(count);
    EXPECT_GT(count.calls, 0);
}

TEST(RealtimeSanitizer, SequencerRunsCleanOnEveryPath) {
    CallCount count;
    realtime::runSequencerScenario(count);
    EXPECT_GT(count.calls, 0);
}

// A module built to break the rules: the sanitizer must stop it.
class RealtimeSanitizerDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = testing_support::loadFreshModule("breaking_module");
        ASSERT_NE(library, nullptr);
        instance = std::make_unique<host::HostInstance>(library->entries());
        instance->open();
    }

    testing_support::ScratchFolder folder;
    std::unique_ptr<host::ModuleFile> library;
    std::unique_ptr<host::HostInstance> instance;
};

TEST_F(RealtimeSanitizerDeathTest, StopsAProcessFunctionThatAllocates) {
    EXPECT_DEATH(instance->process(0), "real-time unsafe function `(malloc|free)`");
}

TEST_F(RealtimeSanitizerDeathTest, StopsAMidiInThatOpensAFile) {
    EXPECT_DEATH(instance->midi(midiWord(0x90, 60, 100)), "real-time unsafe function `fopen`");
}

}  // namespace
