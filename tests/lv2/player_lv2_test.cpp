// The player as an LV2 plug-in against the player module file driven by
// the module host in blocks of 64, and against vargo play.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "host_instance.h"
#include "lv2_fixture.h"
#include "module_pins.h"
#include "module_under_test.h"

namespace lv2_test {
namespace {

constexpr int64_t signalLength = 64 * 700;

// The settings every comparison plays with, as port values; the module
// file gets the same values on its pins.
struct Setting {
    const char* symbol;
    int32_t pin;
    int16_t value;
};
constexpr Setting settings[] = {
    {"channel", player_pins::channel, 3},       {"velocity", player_pins::velocity, 100},
    {"next_noteoff", player_pins::nextNoteOff, 2}, {"loop", player_pins::loopIt, 1},
    {"step_from", player_pins::stepFrom, 2},
};

std::vector<uint8_t> messageBytes(MidiMessageWord word) {
    const uint32_t bits = static_cast<uint32_t>(word);
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                  static_cast<uint8_t>(bits >> 16)};
    if ((bytes[0] & 0xE0) == 0xC0) {
        bytes.pop_back();
    }
    return bytes;
}

// The module file, in blocks of 64 from frame 0, each block's gates as the
// signals give them: what vargo's host sends.
std::vector<TimedMidi> moduleNotes(const Gates& gates, const std::string& noteFile) {
    auto file = testing_support::loadFreshModule(testing_support::playerModuleName);
    host::InstanceOptions options;
    options.bufferLength = 64;
    options.blockLength = 64;
    host::HostInstance player(file->entries(), options);
    player.open();
    for (const Setting& setting : settings) {
        player.setEnum(setting.pin, setting.value);
    }
    player.setText(player_pins::playFile, noteFile);
    for (int64_t start = 0; start + 64 <= static_cast<int64_t>(gates.play.size()); start += 64) {
        for (int32_t i = 0; i < 64; ++i) {
            const size_t at = static_cast<size_t>(start + i);
            player.audio(player_pins::play)[i] = gates.play[at];
            player.audio(player_pins::stop)[i] = gates.stop[at];
            player.audio(player_pins::kick)[i] = gates.kick[at];
        }
        player.clock = static_cast<int32_t>(start);
        player.process(0);
    }
    std::vector<TimedMidi> notes;
    for (const host::SentMidi& sent : player.sentMidi) {
        notes.push_back(TimedMidi{sent.time, messageBytes(sent.message)});
    }
    return notes;
}

std::string countingNotes(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<char>(60 + i));
    }
    return bytes;
}

class Lv2Player : public Lv2Test {
protected:
    // A player with the settings above, its note file set through
    // patch:Set and loaded by the worker before frame 0.
    std::unique_ptr<PluginInstance> player(const std::string& noteFile, HostOptions options = {}) {
        auto instance = host.instantiate(playerUri, options);
        EXPECT_NE(instance, nullptr);
        EXPECT_TRUE(instance->created());
        for (const Setting& setting : settings) {
            instance->setControl(setting.symbol, setting.value);
        }
        instance->activate();
        instance->queue("control", instance->patchSetPath(playerNoteFileUri, noteFile));
        instance->run(0);
        return instance;
    }

    std::string writeNotes(const std::string& name, const std::string& bytes) {
        testing_support::writeFileBytes(file(name), bytes);
        return file(name);
    }
};

struct Period {
    const char* name;
    uint32_t frames;
    double sampleRate;
};

void PrintTo(const Period& period, std::ostream* out) { *out << period.frames << " frames at " << period.sampleRate << " Hz"; }

class AnyPeriod : public Lv2Player, public ::testing::WithParamInterface<Period> {};

TEST_P(AnyPeriod, PlaysTheNotesOfTheModuleFileInBlocksOf64) {
    const std::string notes = writeNotes("notes.vargo", countingNotes(9));
    const Gates gates = randomGates(signalLength, 17);
    HostOptions options;
    options.sampleRate = GetParam().sampleRate;
    auto instance = player(notes, options);
    instance->setSignal("play", gates.play);
    instance->setSignal("stop", gates.stop);
    instance->setSignal("kick", gates.kick);
    instance->runFor(signalLength, GetParam().frames);

    const std::vector<TimedMidi> expected = moduleNotes(gates, notes);
    ASSERT_GT(expected.size(), 40u);
    EXPECT_EQ(midiEvents(instance->output("midi_out")), expected);
    EXPECT_EQ(announcedPaths(instance->output("midi_out")), std::vector<std::string>({notes}));
}

INSTANTIATE_TEST_SUITE_P(Periods, AnyPeriod,
                         ::testing::Values(Period{"One", 1, 48000}, Period{"SixtyFour", 64, 48000},
                                           Period{"Hundred", 100, 48000}, Period{"TwoFiftySix", 256, 44100},
                                           Period{"ThousandTwentyFour", 1024, 8000},
                                           Period{"FourThousandNinetySix", 4096, 384000},
                                           Period{"EightThousandOneNinetyTwo", 8192, 96000}),
                         [](const ::testing::TestParamInfo<Period>& param) { return std::string(param.param.name); });

TEST_F(Lv2Player, RunsOfChangingLengthPlayTheSameNotes) {
    const std::string notes = writeNotes("notes.vargo", countingNotes(9));
    const Gates gates = randomGates(signalLength, 5);
    auto instance = player(notes);
    instance->setSignal("play", gates.play);
    instance->setSignal("stop", gates.stop);
    instance->setSignal("kick", gates.kick);
    const uint32_t lengths[] = {1, 63, 2, 129, 0, 500, 64, 7, 1000};
    for (size_t i = 0; instance->framesRun() < signalLength; ++i) {
        const int64_t left = signalLength - instance->framesRun();
        instance->run(static_cast<uint32_t>(std::min<int64_t>(lengths[i % 9], left)));
    }
    EXPECT_EQ(midiEvents(instance->output("midi_out")), moduleNotes(gates, notes));
}

}  // namespace
}  // namespace lv2_test
