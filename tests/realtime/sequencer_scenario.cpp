// The player's part of the scenario: every path of the step sequencer, from
// idle with nothing loaded through pausing, stopping, preparing, waiting for
// a kick and sending with and without note-offs, to each case of the loop
// rule and the end of the sequence; through four instances that share the
// sequence, one of them without a MIDI Out record and one without a host
// callback.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host_instance.h"
#include "module_signals.h"
#include "player_pins.h"
#include "module_properties.h"
#include "module_under_test.h"
#include "realtime_scenario.h"
#include "test_folder.h"

namespace realtime {
namespace {

enum Instance { playerA, playerB, withoutMidiOut, withoutCallback, instanceCount };

// The sent count of a kick whose note-off comes from a ring slot that no
// note has reached yet: whether it sends anything is the sequencer's choice.
constexpr int eitherCount = -1;

struct Settings {
    int16_t nextNoteOff;
    int16_t loopIt;
    int16_t stepFrom;
    int16_t stepTo;
};

struct SequencerStep {
    const char* step;
    const char* load;  // a note file to load first, or null
    Instance instance;
    Settings settings;
    float play;
    float stop;
    float kick;
    int kicks;  // > 0: this many KICK edges, a block with KICK low and one with it high each
    int sent;   // messages all instances send in the step, or eitherCount
};

constexpr Settings plain{0, 0, 0, 0};

SequencerStep block(const char* step, Instance instance, Settings settings, float play, float stop, float kick,
                    int sent) {
    return SequencerStep{step, nullptr, instance, settings, play, stop, kick, 0, sent};
}
SequencerStep kicks(const char* step, Instance instance, Settings settings, int count, int sent) {
    return SequencerStep{step, nullptr, instance, settings, high, low, low, count, sent};
}
SequencerStep load(const char* file) {
    return SequencerStep{"load", file, playerA, plain, low, low, low, 0, 0};
}

const SequencerStep sequencerSteps[] = {
    block("idle, nothing loaded, KICK low", playerA, plain, high, low, low, 0),
    block("idle, nothing loaded, KICK high", playerA, plain, high, low, high, 0),
    load("eight.vargo"),
    block("PLAY low", playerA, plain, low, low, low, 0),
    block("PLAY low, KICK high", playerA, plain, low, low, high, 0),
    block("STOP high", playerA, plain, high, high, low, 0),
    block("STOP and PLAY high, KICK high", playerA, plain, high, high, high, 0),
    block("note prepared and sent in one call", playerA, plain, high, low, high, 1),
    block("note prepared, waiting for KICK to fall", playerA, plain, high, low, high, 0),
    block("prepared, KICK at the threshold", playerA, plain, high, low, kickHold, 0),
    block("prepared, KICK falls and arms", playerA, plain, high, low, low, 0),
    block("prepared, PLAY low pauses", playerA, plain, low, low, high, 0),
    block("sending a note-on and its note-off", playerA, Settings{1, 0, 0, 0}, high, low, high, 2),
    block("preparing while KICK is low", playerA, Settings{1, 0, 0, 0}, high, low, low, 0),
    block("sending, ring slot not reached yet", playerA, Settings{2, 0, 0, 0}, high, low, high, eitherCount),
    kicks("sending a note-on and an earlier note's note-off", playerA, Settings{2, 0, 0, 0}, 3, 6),
    kicks("loop within step_from to step_to", playerA, Settings{2, 1, 2, 4}, 6, 12),
    kicks("loop within 0 to step_to, step_from not below it", playerA, Settings{2, 1, 5, 3}, 6, 12),
    kicks("loop over the whole sequence from step_from", playerA, Settings{2, 1, 3, 0}, 10, 20),
    kicks("loop over the whole sequence, step_to past its end", playerA, Settings{2, 1, 0, 100}, 10, 20),
    block("STOP rewinds", playerA, Settings{2, 0, 0, 0}, high, high, low, 0),
    kicks("playing to the end without loop", playerA, Settings{2, 0, 0, 0}, 8, 16),
    kicks("past the end of the sequence", playerA, Settings{2, 0, 0, 0}, 2, 0),
    block("STOP rewinds again", playerA, Settings{2, 0, 0, 0}, high, high, low, 0),
    block("note prepared, KICK held", playerA, Settings{2, 0, 0, 0}, high, low, kickHold, 0),
    block("STOP drops the prepared note", playerA, Settings{2, 0, 0, 0}, high, high, kickHold, 0),
    block("prepared through the second player", playerB, plain, high, low, low, 0),
    block("sent through the first player", playerA, Settings{2, 0, 0, 0}, high, low, high, 2),
    kicks("sending without a MIDI Out record", withoutMidiOut, plain, 2, 0),
    kicks("sending without a host callback", withoutCallback, plain, 2, 0),
    load("empty.vargo"),
    kicks("empty sequence", playerA, Settings{2, 0, 0, 0}, 2, 0),
    load("one.vargo"),
    kicks("one-note sequence", playerA, Settings{2, 0, 0, 0}, 2, 0),
};

// Room for every message a step sends, so that the host's record of them
// never grows while the sequencer runs.
constexpr size_t sentRoom = 64;

host::InstanceOptions optionsOf(Instance instance, ScenarioWatch& watch) {
    host::InstanceOptions options;
    options.observer = &watch;
    if (instance == withoutMidiOut) {
        options.pinCount = 3;
    }
    if (instance == withoutCallback) {
        options.withCallback = false;
    }
    return options;
}

void applySettings(host::HostInstance& player, const Settings& settings) {
    player.setEnum(player_pins::nextNoteOff, settings.nextNoteOff);
    player.setEnum(player_pins::loopIt, settings.loopIt);
    player.setEnum(player_pins::stepFrom, settings.stepFrom);
    player.setEnum(player_pins::stepTo, settings.stepTo);
}

void runBlock(host::HostInstance& player, float play, float stop, float kick) {
    player.setAudio(player_pins::play, play);
    player.setAudio(player_pins::stop, stop);
    player.setAudio(player_pins::kick, kick);
    player.process(0);
}

}  // namespace

void runSequencerScenario(ScenarioWatch& watch) {
    testing_support::ScratchFolder folder;
    testing_support::writeFileBytes(folder.file("eight.vargo"), "<>@ACEGH");
    testing_support::writeFileBytes(folder.file("empty.vargo"), "");
    testing_support::writeFileBytes(folder.file("one.vargo"), "<");
    auto library = testing_support::loadFreshModule(testing_support::playerModuleName);
    ASSERT_NE(library, nullptr);
    host::readModuleProperties(library->entries());
    const host::ModuleEntries entries = watch.moduleLoaded(*library);

    std::unique_ptr<host::HostInstance> players[instanceCount];
    for (int i = 0; i < instanceCount; ++i) {
        players[i] = std::make_unique<host::HostInstance>(entries, optionsOf(static_cast<Instance>(i), watch));
        players[i]->open();
        players[i]->sentMidi.reserve(sentRoom);
    }

    for (const SequencerStep& step : sequencerSteps) {
        host::HostInstance& player = *players[step.instance];
        const host::CallLabel label(step.step);
        if (step.load != nullptr) {
            player.setText(player_pins::playFile, step.load);
            continue;
        }
        for (auto& each : players) {
            each->sentMidi.clear();
        }
        applySettings(player, step.settings);
        if (step.kicks == 0) {
            runBlock(player, step.play, step.stop, step.kick);
        }
        for (int i = 0; i < step.kicks; ++i) {
            runBlock(player, high, low, low);
            runBlock(player, high, low, high);
        }
        size_t sent = 0;
        for (auto& each : players) {
            sent += each->sentMidi.size();
        }
        if (step.sent != eitherCount) {
            EXPECT_EQ(sent, static_cast<size_t>(step.sent)) << step.step;
        }
    }
}

}  // namespace realtime
