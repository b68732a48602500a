// Real-time safety of the modules as seen by hooks on the C library and the
// system: during every process call no allocation, release, lock, wait or
// file access; during every midiIn no allocation, release or open, and no
// file access but its one buffered write of a recorded note.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "effect_watch.h"
#include "host_instance.h"
#include "host_work_entries.h"
#include "module_under_test.h"
#include "realtime_scenario.h"
#include "test_folder.h"

#if defined(_WIN32)
#include "pe_import_hooks.h"
#endif

namespace {

using validator::Effect;
using validator::EffectTally;

// What a call did that its kind must not do, when it may record
// `notesWritten` notes; empty when nothing.
std::string violations(host::CallKind kind, int notesWritten, const EffectTally& tally) {
    std::string found;
    const auto forbid = [&](Effect effect, const char* what) {
        if (tally.count(effect) != 0) {
            found += std::string(found.empty() ? "" : "; ") + what;
        }
    };
    forbid(Effect::Allocation, "allocates");
    forbid(Effect::Release, "releases memory");
    forbid(Effect::FileOpen, "opens a file");
    if (kind == host::CallKind::Process) {
        forbid(Effect::Lock, "locks or waits");
        forbid(Effect::FileAccess, "touches a file");
    } else {
        // A recorded note's one buffered write may make no call at all, when
        // it goes into the stream's buffer inline, or one call to a one-byte
        // write or to the C library's flush of a full buffer.
        int byteWrites = 0;
        for (const char* write : {"fputc", "putc", "putc_unlocked", "fputc_unlocked", "__overflow", "_flsbuf"}) {
            byteWrites += tally.callsTo(write);
        }
        if (tally.count(Effect::FileAccess) != byteWrites || byteWrites > notesWritten) {
            found += std::string(found.empty() ? "" : "; ") + "touches a file beyond " +
                     std::to_string(notesWritten) + " buffered one-byte write";
        }
    }
    return found.empty() ? found : found + " (calls: " + tally.describe() + ")";
}

EffectTally watched(host::CallKind kind, host::HostInstance& instance) {
    validator::startWatch();
    if (kind == host::CallKind::Process) {
        instance.process(0);
    } else {
        instance.midi(midiWord(0x90, 60, 100));
    }
    return validator::stopWatch();
}

// Watches every module call of the scenario and reports each path that
// breaks the rules once.
class EffectCheck : public realtime::ScenarioWatch {
public:
    host::ModuleEntries moduleLoaded(const host::ModuleFile& file) override {
#if defined(_WIN32)
        EXPECT_GT(validator::hookModuleImports(reinterpret_cast<const void*>(file.entries().makeModule)), 0);
#endif
        return validator::withHostWorkUnwatched(file.entries());
    }

    void beforeCall(const host::HostCall& call) override {
        if (call.kind != host::CallKind::Other) {
            validator::startWatch();
        }
    }

    void afterCall(const host::HostCall& call) override {
        if (call.kind == host::CallKind::Other) {
            return;
        }
        const EffectTally tally = validator::stopWatch();
        ++calls;
        const std::string found = violations(call.kind, notesWritten, tally);
        if (!found.empty() && reported.insert(call.action).second) {
            ADD_FAILURE() << call.action << ": " << found;
        }
    }

    int calls = 0;

private:
    std::set<std::string> reported;
};

TEST(RealtimeSafety, RecorderProcessAndMidiInStayWithinTheirRules) {
    EffectCheck check;
    realtime::runRecorderScenario(check);
    EXPECT_GT(check.calls, 0);
}

TEST(RealtimeSafety, SequencerStaysWithinItsRulesOnEveryPath) {
    EffectCheck check;
    realtime::runSequencerScenario(check);
    EXPECT_GT(check.calls, 0);
}

// The same checks on a module built to break them: they must fire.
TEST(RealtimeSafety, ChecksFireOnAModuleThatAllocatesAndOpensFiles) {
    testing_support::ScratchFolder folder;
    auto library = testing_support::loadFreshModule("breaking_module");
    ASSERT_NE(library, nullptr);
    EffectCheck hooks;
    host::HostInstance instance(hooks.moduleLoaded(*library));
    instance.open();

    const EffectTally first = watched(host::CallKind::Process, instance);
    EXPECT_GT(first.count(Effect::Allocation), 0) << first.describe();
    const EffectTally second = watched(host::CallKind::Process, instance);
    EXPECT_GT(second.count(Effect::Release), 0) << second.describe();
    EXPECT_NE(violations(host::CallKind::Process, 0, second), "");

    const EffectTally opening = watched(host::CallKind::MidiIn, instance);
    EXPECT_GT(opening.count(Effect::FileOpen), 0) << opening.describe();
    EXPECT_NE(violations(host::CallKind::MidiIn, 0, opening), "");
}

}  // namespace
