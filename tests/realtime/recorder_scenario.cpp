// The recorder's part of the scenario: REC sampled high, low and NaN, and
// note-ons, note-offs and other messages with and without a note file open,
// through two instances that share the gate and the file.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "host_instance.h"
#include "module_signals.h"
#include "recorder_pins.h"
#include "module_properties.h"
#include "module_under_test.h"
#include "realtime_scenario.h"
#include "test_folder.h"

namespace realtime {
namespace {



enum class Action { OutFile, Rec, Midi };

// One row of the scenario. `action` decides which of the other fields are read; the builders below
// fill the rest with neutral values.
struct RecorderStep {
    const char* step;
    // Index into the recorders array of runRecorderScenario, so 0 or 1.
    int instance;
    Action action;
    const char* outFile;
    float rec;
    MidiMessageWord midi;
    int repeat;  // the same message this many times, each a call of its own
    // Whether the note should reach the file; it sets both what the watch permits and which bytes
    // are expected at the end.
    bool recorded;
};

RecorderStep outFile(const char* step, const char* name) {
    return RecorderStep{step, 0, Action::OutFile, name, 0.0f, 0, 0, false};
}
RecorderStep rec(const char* step, int instance, float sample) {
    return RecorderStep{step, instance, Action::Rec, nullptr, sample, 0, 0, false};
}
RecorderStep midi(const char* step, int instance, MidiMessageWord word, bool recorded, int repeat = 1) {
    return RecorderStep{step, instance, Action::Midi, nullptr, 0.0f, word, repeat, recorded};
}

// Enough notes in a row to fill the note file's stream buffer several times,
// so that some of them flush it.
constexpr int notesPastTheBuffer = 20000;

const RecorderStep recorderSteps[] = {
    rec("recorderProcess: REC low, no note file", 0, 0.0f),
    midi("midiIn: note-on, no note file open", 0, midiWord(0x90, 60, 100), false),
    outFile("OUTFILE names the take", "take.vargo"),
    midi("midiIn: note-on while REC is low", 0, midiWord(0x90, 61, 100), false),
    rec("recorderProcess: REC high", 0, 1.0f),
    midi("midiIn: first note-on into a freshly opened note file", 0, midiWord(0x90, 62, 100), true),
    midi("midiIn: note-off", 0, midiWord(0x80, 62, 64), false),
    midi("midiIn: control change", 0, midiWord(0xB0, 7, 100), false),
    midi("midiIn: system message", 0, midiWord(0xF8, 0, 0), false),
    midi("midiIn: note-on with velocity 0", 0, midiWord(0x90, 63, 0), true),
    midi("midiIn: note-on on channel 16, through the second recorder", 1, midiWord(0x9F, 64, 100), true),
    midi("midiIn: note-ons past the stream buffer", 0, midiWord(0x90, 65, 90), true, notesPastTheBuffer),
    rec("recorderProcess: REC NaN, sampled by the second recorder", 1, std::numeric_limits<float>::quiet_NaN()),
    midi("midiIn: note-on after REC fell", 0, midiWord(0x90, 66, 100), false),
    rec("recorderProcess: REC just above 0.2", 1, 0.2f),
    outFile("OUTFILE names the same take again", "take.vargo"),
    midi("midiIn: first note-on after the note file was reopened", 1, midiWord(0x90, 67, 100), true),
    outFile("OUTFILE names a folder that does not exist", "missing/take.vargo"),
    midi("midiIn: note-on after a failed open", 0, midiWord(0x90, 68, 100), false),
    rec("recorderProcess: REC low again", 0, 0.0f),
};

}  // namespace

void runRecorderScenario(ScenarioWatch& watch) {
    // Declared first and so destroyed last, after the instances and then the library are gone.
    testing_support::ScratchFolder folder;
    auto library = testing_support::loadFreshModule(testing_support::recorderModuleName);
    ASSERT_NE(library, nullptr);
    host::readModuleProperties(library->entries());
    const host::ModuleEntries entries = watch.moduleLoaded(*library);

    host::InstanceOptions options;
    options.observer = &watch;
    host::HostInstance first(entries, options);
    host::HostInstance second(entries, options);
    host::HostInstance* recorders[] = {&first, &second};
    first.open();
    second.open();

    std::string expected;
    for (const RecorderStep& step : recorderSteps) {
        host::HostInstance& recorder = *recorders[step.instance];
        // Lives until the end of this pass of the loop, so it covers every call the step makes.
        const host::CallLabel label(step.step);
        switch (step.action) {
        case Action::OutFile:
            recorder.setText(recorder_pins::outFile, step.outFile);
            break;
        case Action::Rec: {
            recorder.setAudio(recorder_pins::rec, step.rec);
            // This call is what samples the REC value just set, so it has to come second.
            recorder.process(0);
            break;
        }
        case Action::Midi: {
            // An allowance for each call, not for the whole step: with 20000 repeats every call
            // may still write only one note. It must stay set until the calls return, because a
            // watch reads it in afterCall.
            watch.notesWritten = step.recorded ? 1 : 0;
            for (int i = 0; i < step.repeat; ++i) {
                recorder.midi(step.midi);
            }
            watch.notesWritten = 0;
            if (step.recorded) {
                // The note number is the middle byte: for message(0x90, 62, 100), 0x643E90 shifted
                // right by 8 is 0x643E, and the mask leaves 0x3E, which is 62. Each recorded note
                // is one byte in the file.
                expected.append(static_cast<size_t>(step.repeat), static_cast<char>((step.midi >> 8) & 0x7F));
            }
            break;
        }
        }
    }
    // Both recorders share the file, so both are closed before it is read; until then notes may
    // still sit in the stream's buffer.
    first.close();
    second.close();
    EXPECT_EQ(testing_support::readFileBytes(folder.file("take.vargo")), expected);
}

}  // namespace realtime
