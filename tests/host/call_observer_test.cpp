// What an observer of a host instance sees: each call from its start to its
// end, with its label, and each request with the call it arrived in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_instance.h"
#include "module_signals.h"
#include "player_pins.h"
#include "recorder_pins.h"
#include "module_under_test.h"
#include "test_folder.h"

namespace {

// Attaches observers to hosts that run the real recorder and player libraries, and compares what
// they were told with the exact calls expected. One observer turns calls and requests into text
// lines, so that order and nesting can be compared as a list. The other keeps only the call kinds
// and record addresses that text would lose. Observers are handed over by pointer in the instance
// options, so they are declared before the host and outlive it.
const char* entryName(host::CallEntry entry) {
    switch (entry) {
    case host::CallEntry::MakeModule:
        return "makeModule";
    case host::CallEntry::Dispatcher:
        return "dispatcher";
    case host::CallEntry::Process:
        return "process";
    case host::CallEntry::Event:
        return "event";
    }
    return "?";
}

// Every call and request as one line: "start dispatcher 0", "request 14 in
// dispatcher 0", "end dispatcher 0".
class CallLog : public host::CallObserver {
public:
    void beforeCall(const host::HostCall& call) override { lines.push_back("start " + named(call)); }
    void afterCall(const host::HostCall& call) override { lines.push_back("end " + named(call)); }
    void requestAnswered(const host::HostRequest& request, const host::HostCall* during) override {
        // A request can come without a surrounding call, and then the pointer is null.
        lines.push_back("request " + std::to_string(request.opcode) + " in " +
                        (during != nullptr ? named(*during) : std::string("no call")));
    }

    std::vector<std::string> lines;

private:
    static std::string named(const host::HostCall& call) {
        std::string line = std::string(entryName(call.entry)) + " " + std::to_string(call.code);
        // An empty action means the call has no label, so unlabelled calls stay short, as in
        // "start process 0".
        if (*call.action != '\0') {
            line += " (" + std::string(call.action) + ", step " + std::to_string(call.step) + ")";
        }
        return line;
    }
};

TEST(CallObserver, SeesEachCallStartAndEndAndTheRequestsInsideIt) {
    testing_support::ScratchFolder folder;
    auto library = testing_support::loadFreshModule(testing_support::recorderModuleName);
    ASSERT_NE(library, nullptr);
    CallLog log;
    host::InstanceOptions options;
    options.observer = &log;
    host::HostInstance recorder(library->entries(), options);
    ASSERT_TRUE(recorder.created());
    // Constructing the host already makes the module, so the log is not empty here. It is cleared
    // before each further stage to keep the expected lists short.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"start makeModule 0", "end makeModule 0"}));

    log.lines.clear();
    recorder.open();
    // Five pin descriptions (the last answers 0), then the open, in which
    // the frame asks for the pin count and installs its process function.
    ASSERT_EQ(log.lines.size(), 14u);
    EXPECT_EQ(log.lines.front(), "start dispatcher 6");
    // Each pin description is a start and an end line with no request between, so five of them
    // fill 10 of the 14 lines, and the open with its two requests fills these last 4.
    const std::vector<std::string> opening(log.lines.end() - 4, log.lines.end());
    EXPECT_EQ(opening, (std::vector<std::string>{"start dispatcher 0", "request 14 in dispatcher 0",
                                                 "request 22 in dispatcher 0", "end dispatcher 0"}));

    log.lines.clear();
    {
        // The label applies for as long as this object lives. The inner braces end it before
        // process is called, which is why the process lines below carry no action or step.
        const host::CallLabel label("OUTFILE names the take", 0, 4);
        recorder.setText(recorder_pins::outFile, "take.vargo");
    }
    recorder.process(0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "start event 0 (OUTFILE names the take, step 4)",
                             "request 16 in event 0 (OUTFILE names the take, step 4)",
                             "end event 0 (OUTFILE names the take, step 4)",
                             "start process 0",
                             "end process 0",
                         }));
}

TEST(CallObserver, TellsTheLentRecordAndTheCallKind) {
    testing_support::ScratchFolder folder;
    testing_support::writeFileBytes(folder.file("two.vargo"), "<>");
    auto library = testing_support::loadFreshModule(testing_support::playerModuleName);
    ASSERT_NE(library, nullptr);

    struct Kinds : host::CallObserver {
        void beforeCall(const host::HostCall& call) override {
            // Opening the player makes dispatcher calls as well; leaving them out keeps both lists
            // to the events sent below, with matching positions.
            if (call.entry == host::CallEntry::Event) {
                eventRecords.push_back(call.record);
                kinds.push_back(call.kind);
            }
        }
        void requestAnswered(const host::HostRequest& request, const host::HostCall* during) override {
            if (request.opcode == HostOpSendMidi) {
                // A send outside any call is recorded as Other, so it would fail the comparison
                // with Process at the end.
                sendingCalls.push_back(during != nullptr ? during->kind : host::CallKind::Other);
            }
        }
        std::vector<const void*> eventRecords;
        std::vector<host::CallKind> kinds;
        std::vector<host::CallKind> sendingCalls;
    } watch;
    host::InstanceOptions options;
    options.observer = &watch;
    host::HostInstance player(library->entries(), options);
    player.open();
    player.setText(player_pins::playFile, "two.vargo");
    SEHostEvent midi{};
    midi.type = EventMidi;
    player.event(midi);
    // Play goes high one process call before kick, so the player is already running when the kick
    // arrives.
    player.setAudio(player_pins::play, high);
    player.process(0);
    player.setAudio(player_pins::kick, high);
    player.process(0);

    // The text gives the first event and the MIDI record the second; the audio pins add none. This
    // must stop the test on a mismatch, because the next line reads index 1.
    ASSERT_EQ(watch.kinds, (std::vector<host::CallKind>{host::CallKind::Other, host::CallKind::MidiIn}));
    // Comparing addresses shows that the observer gets the caller's own record and not a copy.
    EXPECT_EQ(watch.eventRecords[1], &midi);
    // The two process calls together must lead to exactly one send.
    EXPECT_EQ(watch.sendingCalls, (std::vector<host::CallKind>{host::CallKind::Process}));
}

}  // namespace
