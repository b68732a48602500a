// The player as an LV2 plug-in against the player module file driven by
// the module host in blocks of 64, and against vargo play.
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <atomic>
#include <thread>

#include "host_instance.h"
#include "lv2_fixture.h"
#include "effect_watch.h"
#include "player_pins.h"
#include "module_under_test.h"
#include "program_folder.h"

namespace lv2_test {
namespace {

// 44800 frames, which is 700 whole blocks of 64. moduleNotes leaves out a tail shorter than a
// block, so a length that is no multiple of 64 would leave the two sides with different input.
// Half of it, 22400, is 350 whole blocks.
constexpr int64_t signalLength = 64 * 700;

// The settings every comparison plays with, as port values; the module
// file gets the same values on its pins.
struct Setting {
    // The port's name for setControl; pin is the same setting's number for setEnum. Both sides
    // take the one value, so a row added here changes the plug-in and the module file together.
    const char* symbol;
    int32_t pin;
    int16_t value;
};
// A test that compares with moduleNotes has to put all of these on its ports first, through
// player() or its own loop, since moduleNotes sets them on the pins in any case.
constexpr Setting settings[] = {
    {"channel", player_pins::channel, 3},       {"velocity", player_pins::velocity, 100},
    {"next_noteoff", player_pins::nextNoteOff, 2}, {"loop", player_pins::loopIt, 1},
    {"step_from", player_pins::stepFrom, 2},
};

// Unpacks a message from the low byte up, status first: 0x00643C90 gives 90 3C 64, the byte order
// that midiEvents is compared in.
std::vector<uint8_t> messageBytes(MidiMessageWord word) {
    const uint32_t bits = static_cast<uint32_t>(word);
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                  static_cast<uint8_t>(bits >> 16)};
    // Statuses 0xC0 to 0xDF, program change and channel pressure, carry one data byte, so the
    // third is dropped. 0xD5 & 0xE0 is 0xC0 and is cut to two bytes; 0x90 & 0xE0 is 0x80 and keeps
    // three.
    if ((bytes[0] & 0xE0) == 0xC0) {
        bytes.pop_back();
    }
    return bytes;
}

// The module file, in blocks of 64 from frame 0, each block's gates as the
// signals give them: what vargo's host sends.
std::vector<TimedMidi> moduleNotes(const Gates& gates, const std::string& noteFile) {
    // Declared before the player so that it is destroyed after it: the player runs on the entries
    // of this file.
    auto file = testing_support::loadFreshModule(testing_support::playerModuleName);
    host::HostInstance player(file->entries(), blocksOf64());
    player.open();
    for (const Setting& setting : settings) {
        player.setEnum(setting.pin, setting.value);
    }
    player.setText(player_pins::playFile, noteFile);
    // Whole blocks are all that run. The length comes from play, so stop and kick must be at least
    // as long.
    for (int64_t start = 0; start + 64 <= static_cast<int64_t>(gates.play.size()); start += 64) {
        for (int32_t i = 0; i < 64; ++i) {
            const size_t at = static_cast<size_t>(start + i);
            player.audio(player_pins::play)[i] = gates.play[at];
            player.audio(player_pins::stop)[i] = gates.stop[at];
            player.audio(player_pins::kick)[i] = gates.kick[at];
        }
        // The clock is set to the block's first frame before process(), which puts the sent times
        // on the same count from frame 0 as the plug-in's events.
        player.clock = static_cast<int32_t>(start);
        player.process(0);
    }
    std::vector<TimedMidi> notes;
    for (const host::SentMidi& sent : player.sentMidi) {
        notes.push_back(TimedMidi{sent.time, messageBytes(sent.message)});
    }
    return notes;
}

// One byte for each note, from 60 up: a count of 3 gives 60, 61, 62. No note repeats, so a skipped
// or doubled step shows in a comparison.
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
        // The caller sets its signals after this returns, and then runs from frame 0. A test whose
        // worker may answer later than the first run(0) sets up its own instance and waits for the
        // announcement instead.
        auto instance = host.instantiate(playerUri, options);
        EXPECT_NE(instance, nullptr);
        EXPECT_TRUE(instance->created());
        for (const Setting& setting : settings) {
            instance->setControl(setting.symbol, setting.value);
        }
        instance->activate();
        instance->queue("control", instance->patchSetPath(playerNoteFileUri, noteFile));
        // A run of no frames has the plug-in read the queued message without using up signal, so
        // its frame 0 stays in line with frame 0 in moduleNotes.
        instance->run(0);
        return instance;
    }

    static void setGates(PluginInstance& instance, const Gates& gates) {
        instance.setSignal("play", gates.play);
        instance.setSignal("stop", gates.stop);
        instance.setSignal("kick", gates.kick);
    }

    // Returns the full path, the form that patchSetPath and moduleNotes take. The file lies
    // directly in the test's folder, and the session tests count on that: saved against this
    // folder, the path shrinks to the bare name.
    std::string writeNotes(const std::string& name, const std::string& bytes) {
        testing_support::writeFileBytes(file(name), bytes);
        return file(name);
    }
};

// One way of calling run(): frames is the length of a run, and name becomes the last part of the
// test's name.
struct Period {
    const char* name;
    uint32_t frames;
    double sampleRate;
};

// GoogleTest finds this by argument lookup and prints it for the parameter in place of raw bytes.
void PrintTo(const Period& period, std::ostream* out) { *out << period.frames << " frames at " << period.sampleRate << " Hz"; }

class PlayerAtAnyPeriod : public Lv2Player, public ::testing::WithParamInterface<Period> {};

// The same gates go to both sides, while the plug-in gets them cut at other places. With periods
// of 100 the first cuts fall at 100 and 200, inside blocks of 64, yet each note must keep the
// frame the module gives it.
TEST_P(PlayerAtAnyPeriod, PlaysTheNotesOfTheModuleFileInBlocksOf64) {
    const std::string notes = writeNotes("notes.vargo", countingNotes(9));
    const Gates gates = randomGates(signalLength, 17);
    HostOptions options;
    options.sampleRate = GetParam().sampleRate;
    auto instance = player(notes, options);
    setGates(*instance, gates);
    instance->runFor(signalLength, GetParam().frames);

    const std::vector<TimedMidi> expected = moduleNotes(gates, notes);
    // Two empty lists would compare equal, so the module must first prove that these gates make it
    // play.
    ASSERT_GT(expected.size(), 40u);
    EXPECT_EQ(midiEvents(instance->output("midi_out")), expected);
    EXPECT_EQ(announcedPaths(instance->output("midi_out")), std::vector<std::string>({notes}));
    // The sample rate and the block-length bound come from the options.
    char rate[64];
    // %g keeps six significant digits, just enough for 384000. A rate of a million or more would
    // turn into exponent form and change the text looked for.
    std::snprintf(rate, sizeof rate, "%g Hz, periods of up to 8192 frames", GetParam().sampleRate);
    ASSERT_EQ(host.traces.size(), 1u);
    EXPECT_NE(host.traces[0].find(rate), std::string::npos) << host.traces[0];
}

// The lengths run from a single frame up to 8192, the bound the trace line names. The last
// argument builds the test names, which must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Periods, PlayerAtAnyPeriod,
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
    setGates(*instance, gates);
    // The nine lengths add up to 1766, so successive rounds start at shifting places in a block of
    // 64. The 0 checks that an empty run neither loses nor repeats a note.
    const uint32_t lengths[] = {1, 63, 2, 129, 0, 500, 64, 7, 1000};
    for (size_t i = 0; instance->framesRun() < signalLength; ++i) {
        const int64_t left = signalLength - instance->framesRun();
        // The last run is cut to what is left, as the signals end there. After 25 rounds 44150
        // frames are done; 1, 63, 2, 129 and 0 leave 455, so the 500 becomes 455.
        instance->run(static_cast<uint32_t>(std::min<int64_t>(lengths[i % 9], left)));
    }
    EXPECT_EQ(midiEvents(instance->output("midi_out")), moduleNotes(gates, notes));
}

}  // namespace
}  // namespace lv2_test

namespace lv2_test {
namespace {

// vargo play's listing of what the player sent: tick, kind, channel (1 to
// 16), note and velocity on each row.
std::vector<TimedMidi> vargoPlayListing(const std::string& output, int64_t samplesPerTick, int64_t firstFrame) {
    std::vector<TimedMidi> notes;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream row(line);
        std::string time, kind, name;
        int64_t tick = 0;
        int channel = 0, note = 0, velocity = 0;
        // A row counts when all seven columns parse, which drops headings and blank lines without
        // naming them. time and name are read just to get past their columns.
        if (!(row >> time >> tick >> kind >> channel >> name >> note >> velocity)) {
            continue;
        }
        if (kind != "note-on" && kind != "note-off") {
            continue;
        }
        // The listing counts channels from 1, the status byte from 0: a note-on for channel 1 is
        // 0x90 + 1 - 1 = 0x90, for channel 16 it is 0x9F.
        const uint8_t status = static_cast<uint8_t>((kind == "note-on" ? 0x90 : 0x80) + channel - 1);
        // With 50 samples a tick and a first frame of 64, tick 480 lands on frame 480 * 50 + 64 =
        // 24064, the second kick of the test below.
        notes.push_back(TimedMidi{firstFrame + tick * samplesPerTick,
                                  {status, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity)}});
    }
    return notes;
}

// Collects what the command writes to standard output. A pipe that cannot be opened gives an empty
// string, and the exit status is dropped, so the caller has to judge by the text.
std::string commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    pclose(pipe);
    return output;
}

TEST_F(Lv2Player, PlaysWhatVargoPlayPlays) {
    // At 48000 Hz and 120 bpm a beat is 24000 samples, a whole number of
    // blocks, and a tick of 480 per quarter note is 50 samples. vargo runs
    // a lead-in block before its time 0: the plug-in's frame 64.
    const std::string melody = VARGO_SOURCE_FOLDER "/examples/melody.vargo";
    const std::string listing = commandOutput(host::programFolder() + "/vargo play " + melody + " -o " +
                                              file("played.mid") + " --kicks 8 --next-noteoff 2 --sample-rate 48000 --hold-last");
    const std::vector<TimedMidi> expected = vargoPlayListing(listing, 50, 64);
    // A command that did not run gives no rows, so the exact count stops the test here, with the
    // listing printed, before anything is compared.
    ASSERT_EQ(expected.size(), 15u) << listing;

    // Set up by hand, not with player(), which would also set channel, velocity, loop and
    // step_from. The command line is given a value for next_noteoff alone, so the other ports keep
    // their defaults.
    auto instance = host.instantiate(playerUri);
    instance->setControl("next_noteoff", 2);
    instance->activate();
    instance->queue("control", instance->patchSetPath(playerNoteFileUri, melody));
    instance->run(0);
    // 192064 frames: the lead-in block and eight beats. The last kick is at 64 + 24000 * 7 =
    // 168064, which leaves it a full beat to sound in.
    const int64_t length = 64 + 24000 * 8;
    std::vector<float> kick(static_cast<size_t>(length), 0.0f);
    for (int64_t beat = 0; beat < 8; ++beat) {
        // 24000 is 375 blocks of 64, so each kick falls on the first sample of a block.
        kick[static_cast<size_t>(64 + 24000 * beat)] = 1.0f;
    }
    instance->setSignal("play", std::vector<float>(static_cast<size_t>(length), 1.0f));
    instance->setSignal("kick", kick);
    instance->runFor(length, 256);
    EXPECT_EQ(midiEvents(instance->output("midi_out")), expected);
}

TEST_F(Lv2Player, NothingPlaysBeforeANoteFileIsSet) {
    auto instance = host.instantiate(playerUri);
    instance->activate();
    const Gates gates = randomGates(signalLength, 3);
    instance->setSignal("play", gates.play);
    instance->setSignal("kick", gates.kick);
    instance->runFor(signalLength, 128);
    // The whole output must be empty, so an announcement of a note file would fail this as much as
    // a note would.
    EXPECT_TRUE(instance->output("midi_out").empty());
    // The streamed text is evaluated on failure alone, so front() is not called on an empty log.
    EXPECT_TRUE(host.log.empty()) << host.log.front();
}

TEST_F(Lv2Player, PatchGetIsAnsweredWithTheNoteFileAsAPath) {
    const std::string notes = writeNotes("notes.vargo", countingNotes(3));
    auto instance = player(notes);
    // The first request names no property and the second names the note file; both must bring the
    // same answer.
    instance->queue("control", instance->patchGet());
    instance->run(64);
    instance->queue("control", instance->patchGet(playerNoteFileUri));
    instance->run(64);
    int paths = 0;
    for (const OutputEvent& event : instance->output("midi_out")) {
        // MIDI events share this output and have no patch value type, so they are passed over.
        if (!event.patchValueType.empty()) {
            EXPECT_EQ(event.patchValueType, "http://lv2plug.in/ns/ext/atom#Path");
            EXPECT_EQ(event.patchValue, notes);
            ++paths;
        }
    }
    // One after the load, one for each patch:Get.
    EXPECT_EQ(paths, 3);
}

// Each value has its own case in the test's switch and its own row, with the expected log text, in
// the list below the test. A new value needs both.
enum class BadInput { MissingFile, Folder, Fifo, Device, HeldByARecorder, Huge, NotAPath, UnknownProperty, PathTooLong };

struct BadInputCase {
    const char* name;
    BadInput input;
    // Text that has to turn up in the log for this input.
    const char* logged;
};
void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

class RefusedInput : public Lv2Player, public ::testing::WithParamInterface<BadInputCase> {
protected:
    // Closing the stream also gives up its lock. Done here, it happens even when an ASSERT leaves
    // the test early.
    void TearDown() override {
        if (held != nullptr) {
            std::fclose(held);
        }
    }
    // Set by the HeldByARecorder case alone. It is a member because the lock must outlast the
    // switch and hold while the plug-in runs on and tries the file.
    std::FILE* held = nullptr;
};

// The bad request comes halfway, at frame 22400, and the result is compared with a module run that
// had no such request. One note lost, moved or restarted by the refusal would show.
TEST_P(RefusedInput, IsLoggedAndTheSequenceInForcePlaysOn) {
    const std::string notes = writeNotes("notes.vargo", countingNotes(9));
    const Gates gates = randomGates(signalLength, 11);
    auto instance = player(notes);
    setGates(*instance, gates);
    instance->runFor(signalLength / 2, 256);

    switch (GetParam().input) {
    case BadInput::MissingFile:
        instance->queue("control", instance->patchSetPath(playerNoteFileUri, file("missing.vargo")));
        break;
    case BadInput::Folder:
        instance->queue("control", instance->patchSetPath(playerNoteFileUri, folder.path().string()));
        break;
    case BadInput::Fifo:
        // Nobody opens the other end. A plain blocking open for reading would wait for a writer,
        // so the test also shows that the load comes back.
        ASSERT_EQ(mkfifo(file("fifo.vargo").c_str(), 0600), 0);
        instance->queue("control", instance->patchSetPath(playerNoteFileUri, file("fifo.vargo")));
        break;
    case BadInput::Device:
        // Opens without error and has no end, so reading it until end of file would not finish.
        instance->queue("control", instance->patchSetPath(playerNoteFileUri, "/dev/zero"));
        break;
    case BadInput::HeldByARecorder:
        writeNotes("held.vargo", countingNotes(3));
        // Append mode opens the file without emptying it. An flock lock belongs to this one
        // opening of the file, so it stands against a second opening even within the same process.
        held = std::fopen(file("held.vargo").c_str(), "a+b");
        ASSERT_EQ(flock(fileno(held), LOCK_EX | LOCK_NB), 0);
        instance->queue("control", instance->patchSetPath(playerNoteFileUri, file("held.vargo")));
        break;
    case BadInput::Huge:
        // Sparse: it takes no room on the disk.
        writeNotes("huge.vargo", "");
        // 2147483647 bytes. The file is written empty first because resize_file needs one that
        // exists.
        std::filesystem::resize_file(file("huge.vargo"), INT32_MAX);
        instance->queue("control", instance->patchSetPath(playerNoteFileUri, file("huge.vargo")));
        break;
    case BadInput::NotAPath:
        // The path is the good file already playing, so the atom type is the one thing wrong with
        // the message.
        instance->queue("control", instance->patchSetString(playerNoteFileUri, file("notes.vargo")));
        break;
    case BadInput::UnknownProperty:
        // The value is a valid path; what is wrong is the property it is meant for.
        instance->queue("control", instance->patchSetPath("urn:vargo:lv2:player#tempo", notes));
        break;
    case BadInput::PathTooLong:
        // 501 bytes with the slash, against the 399 named in the expected log text.
        instance->queue("control", instance->patchSetPath(playerNoteFileUri, "/" + std::string(500, 'n')));
        break;
    }
    instance->runFor(signalLength - signalLength / 2, 256);
    EXPECT_TRUE(logHas(host, GetParam().logged)) << (host.log.empty() ? "nothing logged" : host.log.back());
    EXPECT_EQ(midiEvents(instance->output("midi_out")), moduleNotes(gates, notes));
}

// The first two texts are the system's own for ENOENT and EISDIR; the others are the plug-in's
// wording and must change along with it.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedInput,
    ::testing::Values(BadInputCase{"MissingFile", BadInput::MissingFile, "No such file or directory"},
                      BadInputCase{"Folder", BadInput::Folder, "Is a directory"},
                      BadInputCase{"Fifo", BadInput::Fifo, "no regular file"},
                      BadInputCase{"Device", BadInput::Device, "no regular file"},
                      BadInputCase{"HeldByARecorder", BadInput::HeldByARecorder, "another opener holds it, a recorder writing it for instance"},
                      BadInputCase{"Huge", BadInput::Huge, "it is too long"},
                      BadInputCase{"NotAPath", BadInput::NotAPath, "must carry an atom:Path, not http://lv2plug.in/ns/ext/atom#String"},
                      BadInputCase{"UnknownProperty", BadInput::UnknownProperty, "no property urn:vargo:lv2:player#tempo"},
                      BadInputCase{"PathTooLong", BadInput::PathTooLong, "longer than the 399"}),
    [](const ::testing::TestParamInfo<BadInputCase>& param) { return std::string(param.param.name); });

// Each round leaves out one feature and keeps the rest, so the URI ending in the log shows which
// one was missed. A refusal still returns an instance, on which created() is false.
TEST_F(Lv2Player, IsRefusedWithoutTheFeaturesItNeeds) {
    HostOptions withoutWorker;
    withoutWorker.withWorker = false;
    EXPECT_FALSE(host.instantiate(playerUri, withoutWorker)->created());
    EXPECT_TRUE(logHas(host, "worker#schedule"));
    HostOptions withoutMap;
    withoutMap.withMap = false;
    EXPECT_FALSE(host.instantiate(playerUri, withoutMap)->created());
    EXPECT_TRUE(logHas(host, "urid#map"));
}

TEST_F(Lv2Player, AFullOutputDropsAndCountsWhatDoesNotFit) {
    const std::string notes = writeNotes("notes.vargo", countingNotes(9));
    HostOptions small;
    // The host says 56 bytes: read with the header counted in, as the atom
    // forge reads it, room for one MIDI event a run.
    small.outputCapacity = 64;
    auto instance = player(notes, small);
    std::vector<float> kick(static_cast<size_t>(signalLength), 0.0f);
    // A kick every 128 frames puts 32 in a run of 4096, far more than one event's room, so most of
    // the notes must be dropped.
    for (size_t i = 0; i < kick.size(); i += 128) {
        kick[i] = 1.0f;
    }
    instance->setSignal("play", std::vector<float>(kick.size(), 1.0f));
    instance->setSignal("kick", kick);
    instance->runFor(signalLength, 4096);
    EXPECT_FALSE(instance->writtenPastCapacity());
    // 44800 / 4096 is 10 full runs and a rest of 3840 frames, so 11 runs, each with room for a
    // single note. The announcement went out in the run(0) inside player() and takes none of that
    // room.
    EXPECT_EQ(midiEvents(instance->output("midi_out")).size(), static_cast<size_t>(signalLength / 4096 + 1));
    EXPECT_TRUE(logHas(host, "output events dropped so far"));
}

}  // namespace
}  // namespace lv2_test

namespace lv2_test {
namespace {

TEST_F(Lv2Player, RunAndWorkResponseMakeNoHeapCallLockOrFileAccess) {
    // A null answer means the hooks are in place. Without them an empty tally would prove nothing.
    ASSERT_EQ(validator::hooksAbsent(), nullptr);
    validator::startWatch();
    // The pointer is volatile so that the compiler cannot drop the malloc and free as a pair
    // without effect. The watch must count this one allocation before its silence later means
    // anything.
    void* volatile probe = std::malloc(16);
    std::free(probe);
    ASSERT_EQ(validator::stopWatch().count(validator::Effect::Allocation), 1) << "the watch sees nothing";

    const std::string first = writeNotes("first.vargo", countingNotes(9));
    const std::string second = writeNotes("second.vargo", countingNotes(5));
    auto instance = host.instantiate(playerUri);
    std::vector<std::string> effects;
    int audioCalls = 0;
    // Set after instantiate(), so what creating the instance allocates is not watched.
    instance->beforeAudioCall = [] { validator::startWatch(); };
    instance->afterAudioCall = [&] {
        ++audioCalls;
        // The watch stops before the lambda touches effects, so the vector's own allocations are
        // not counted against the plug-in.
        const validator::EffectTally tally = validator::stopWatch();
        if (tally.total() != 0) {
            effects.push_back(tally.describe());
        }
    };
    // Diagnostics lines, two loads (the second frees the first's buffer),
    // patch messages, notes and note-offs, STOP.
    instance->setControl("diagnose", 1);
    instance->setControl("next_noteoff", 2);
    instance->activate();
    const Gates gates = randomGates(signalLength, 23);
    setGates(*instance, gates);
    instance->queue("control", instance->patchSetPath(playerNoteFileUri, first));
    instance->runFor(signalLength / 2, 100);
    instance->queue("control", instance->patchSetPath(playerNoteFileUri, second));
    instance->queue("control", instance->patchGet());
    instance->runFor(signalLength / 2, 100);
    instance->deactivate();

    EXPECT_TRUE(effects.empty()) << effects.size() << " audio calls made one, the first: " << effects.front();
    // Two halves of 22400 frames in runs of 100 make 448 runs, so a total above 400 shows that the
    // hooks really surrounded the runs.
    EXPECT_GT(audioCalls, 400);
    EXPECT_GT(midiEvents(instance->output("midi_out")).size(), 20u);
    // Finding the second path at the end of a line shows that diagnostics were being written
    // during the watched runs, so their cost was covered too.
    EXPECT_NE(testing_support::readDiagnosticsLog().find(second + "\n"), std::string::npos);
}

// Carries the session folder to the child process; the test that sets it and the one that reads it
// share this name.
constexpr const char* sessionVariable = "VARGO_LV2_SESSION";

TEST_F(Lv2Player, AStateSavesTheNoteFileAndPlaysItAgainInAFreshProcess) {
    const std::string notes = writeNotes("notes.vargo", countingNotes(9));
    auto instance = player(notes);
    const auto saved = instance->save(folder.path().string());
    ASSERT_EQ(saved.count(playerNoteFileUri), 1u);
    const PluginInstance::SavedValue& value = saved.at(playerNoteFileUri);
    EXPECT_EQ(value.type, "http://lv2plug.in/ns/ext/atom#Path");
    // Saved as the host's abstract path, relative to the session.
    EXPECT_EQ(std::string(value.bytes.begin(), value.bytes.end()), std::string("notes.vargo", 12));

    // The link is read here, since in the shell that system() starts /proc/self would be the
    // shell. The child is this same program, told to run one test. The filter spells out suite and
    // test name, so renaming either means changing it here.
    const std::string command = std::string(sessionVariable) + "=" + folder.path().string() +
                                " " + std::filesystem::read_symlink("/proc/self/exe").string() +
                                " --gtest_also_run_disabled_tests"
                                " --gtest_filter=Lv2PlayerSession.DISABLED_RestoredInAFreshProcess";
    // system() waits for the child, so the session folder is still there while it reads. Zero is
    // the exit status of a run without failures.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// A suite name of its own, for the filter above to pick.
class Lv2PlayerSession : public Lv2Player {};

// Run by the test above in a process of its own, where nothing is loaded
// yet: the state is restored before activate(), as a session opens.
TEST_F(Lv2PlayerSession, DISABLED_RestoredInAFreshProcess) {
    const char* session = std::getenv(sessionVariable);
    ASSERT_NE(session, nullptr);
    auto instance = host.instantiate(playerUri);
    for (const Setting& setting : settings) {
        instance->setControl(setting.symbol, setting.value);
    }
    const std::string abstract("notes.vargo", 12);
    ASSERT_EQ(instance->restore({{playerNoteFileUri, {"http://lv2plug.in/ns/ext/atom#Path",
                                                      std::vector<uint8_t>(abstract.begin(), abstract.end())}}},
                                session),
              LV2_STATE_SUCCESS);
    // No message is queued and there is no run(0): the notes must already be in when the first
    // frame runs, or the comparison from frame 0 fails.
    instance->activate();
    const Gates gates = randomGates(signalLength, 29);
    setGates(*instance, gates);
    instance->runFor(signalLength, 512);
    const std::string notes = std::string(session) + "/notes.vargo";
    EXPECT_EQ(midiEvents(instance->output("midi_out")), moduleNotes(gates, notes));
    EXPECT_EQ(announcedPaths(instance->output("midi_out")), std::vector<std::string>({notes}));
}

}  // namespace
}  // namespace lv2_test

namespace lv2_test {
namespace {

class PlayerWithEveryWorker : public Lv2Player, public ::testing::WithParamInterface<WorkerMode> {};

TEST_P(PlayerWithEveryWorker, LoadsAndPlaysWhatTheModuleFilePlays) {
    const std::string notes = writeNotes("notes.vargo", countingNotes(9));
    HostOptions options;
    options.worker = GetParam();
    // player() makes a single run(0), which may be over before a worker on another thread has
    // finished, so the setup is repeated here with a wait.
    auto instance = host.instantiate(playerUri, options);
    for (const Setting& setting : settings) {
        instance->setControl(setting.symbol, setting.value);
    }
    instance->activate();
    instance->queue("control", instance->patchSetPath(playerNoteFileUri, notes));
    // However the host runs its worker, the load is in before the first
    // frame once the plug-in has announced the file.
    for (int i = 0; i < 400 && announcedPaths(instance->output("midi_out")).empty(); ++i) {
        instance->run(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(announcedPaths(instance->output("midi_out")), std::vector<std::string>({notes}));
    const Gates gates = randomGates(signalLength, 31);
    setGates(*instance, gates);
    instance->runFor(signalLength, 256);
    EXPECT_EQ(midiEvents(instance->output("midi_out")), moduleNotes(gates, notes));
}

INSTANTIATE_TEST_SUITE_P(Workers, PlayerWithEveryWorker,
                         ::testing::ValuesIn(everyWorkerMode), workerModeName);

}  // namespace
}  // namespace lv2_test

namespace lv2_test {
namespace {

// Shared players play the one sequence loaded through any of them, from
// one position; an own player (the default) plays its own and steps no
// other.
TEST_F(Lv2Player, SharedPlayersPlayOneSequenceAndOwnPlayersEachTheirOwn) {
    const std::string notes = writeNotes("notes.vargo", countingNotes(9));
    // The bytes 0x46, 0x47 and 0x48, well away from the 60 and up of the other file, so a note
    // tells which sequence it came from.
    const std::string others = writeNotes("others.vargo", "FGH");
    std::vector<float> kick(4096, 0.0f);
    kick[128] = 1.0f;
    kick[1024] = 1.0f;
    // Sends two kicks and returns the note number of each event, so a note-off would show as an
    // extra entry. The output adds up over an instance's life, so this is called once for each
    // instance.
    auto kickedNotes = [&](PluginInstance& instance) {
        instance.setSignal("play", std::vector<float>(4096, 1.0f));
        instance.setSignal("kick", kick);
        instance.runFor(4096, 256);
        std::vector<uint8_t> sent;
        for (const TimedMidi& midi : midiEvents(instance.output("midi_out"))) {
            sent.push_back(midi.bytes[1]);
        }
        return sent;
    };

    auto loading = host.instantiate(playerUri);
    // 0 makes a player shared; the two below that leave this port alone are own players.
    loading->setControl("sequence", 0.0f);
    loading->activate();
    loading->queue("control", loading->patchSetPath(playerNoteFileUri, notes));
    loading->run(0);  // the worker loads the notes
    loading->run(0);  // and this takes them in
    auto sharing = host.instantiate(playerUri);
    sharing->setControl("sequence", 0.0f);
    sharing->activate();
    auto own = host.instantiate(playerUri);
    own->activate();
    own->queue("control", own->patchSetPath(playerNoteFileUri, others));
    own->run(0);
    auto empty = host.instantiate(playerUri);
    empty->activate();

    // This player was given no file: 60 and 61 can only come from what the first one loaded.
    EXPECT_EQ(kickedNotes(*sharing), (std::vector<uint8_t>{60, 61}));
    EXPECT_EQ(kickedNotes(*own), (std::vector<uint8_t>{0x46, 0x47}));
    EXPECT_EQ(kickedNotes(*empty), std::vector<uint8_t>{});
    // The shared position has moved on for every shared player.
    EXPECT_EQ(kickedNotes(*loading), (std::vector<uint8_t>{62, 63}));
}

}  // namespace
}  // namespace lv2_test

namespace lv2_test {
namespace {

TEST_F(Lv2Player, ALoadTheWorkerQueueHadNoRoomForIsAskedForAgain) {
    const std::string notes = writeNotes("notes.vargo", countingNotes(9));
    HostOptions options;
    // The worker turns down the first two requests. player() makes the first run and the two below
    // make the second and third, so the request gets through on the third and the file is
    // announced once.
    options.refusedSchedules = 2;
    auto instance = player(notes, options);
    instance->run(0);
    instance->run(0);
    EXPECT_EQ(announcedPaths(instance->output("midi_out")), std::vector<std::string>({notes}));
    const Gates gates = randomGates(signalLength, 37);
    setGates(*instance, gates);
    instance->runFor(signalLength, 256);
    EXPECT_EQ(midiEvents(instance->output("midi_out")), moduleNotes(gates, notes));
}

}  // namespace
}  // namespace lv2_test

namespace lv2_test {
namespace {

TEST_F(Lv2Player, ASessionWhoseNoteFileHasGoneOpensPlaysNothingAndSaysWhy) {
    auto instance = host.instantiate(playerUri);
    const std::string gone("gone.vargo", 11);
    // Success here says that the path was accepted, not that the file was loaded; the failed load
    // shows in the log. A path that is too long is answered with an error instead, as a later test
    // checks.
    ASSERT_EQ(instance->restore({{playerNoteFileUri, {"http://lv2plug.in/ns/ext/atom#Path",
                                                      std::vector<uint8_t>(gone.begin(), gone.end())}}},
                                folder.path().string()),
              LV2_STATE_SUCCESS);
    instance->activate();
    const Gates gates = randomGates(signalLength, 41);
    setGates(*instance, gates);
    instance->runFor(signalLength, 1024);
    EXPECT_TRUE(midiEvents(instance->output("midi_out")).empty());
    EXPECT_TRUE(logHas(host, "cannot open the note file \"" + file("gone.vargo") + "\""));
    // The host still shows, and saves again, the file the session named.
    EXPECT_EQ(announcedPaths(instance->output("midi_out")), std::vector<std::string>({file("gone.vargo")}));
    EXPECT_EQ(instance->save(folder.path().string()).at(playerNoteFileUri).bytes, std::vector<uint8_t>(gone.begin(), gone.end()));
}

}  // namespace
}  // namespace lv2_test

namespace lv2_test {
namespace {

PluginInstance::SavedValue savedPath(const std::string& path) {
    // The range runs one past size() to take in the closing zero, the same form in which save()
    // hands a path out.
    return {"http://lv2plug.in/ns/ext/atom#Path", std::vector<uint8_t>(path.c_str(), path.c_str() + path.size() + 1)};
}

// A DAW loads presets while the transport rolls: restore() comes on its
// thread while run() goes on in another. Every note sent is one of a file
// restored, and the last restore is the one that plays.
TEST_F(Lv2Player, RestoreWhileRunOnAnotherThreadHandsTheLoadOverSafely) {
    const std::string low = writeNotes("low.vargo", countingNotes(5));
    // The bytes 80 to 84. The other file holds 60 to 64, so the ranges do not meet and each note
    // shows which file it is from.
    const std::string high = writeNotes("high.vargo", "PQRST");
    auto instance = host.instantiate(playerUri);
    instance->activate();
    // 256000 frames, though the runs below use 192576, so the signals do not run out.
    std::vector<float> kick(64 * 4000, 0.0f);
    for (size_t at = 128; at < kick.size(); at += 256) {
        kick[at] = 1.0f;
    }
    instance->setSignal("play", std::vector<float>(kick.size(), 1.0f));
    instance->setSignal("kick", kick);
    std::atomic<bool> running{true};
    // No ASSERT may stand between here and the join: it would leave the function with the thread
    // still joinable, and its destructor would end the program.
    std::thread restoring([&] {
        for (int i = 0; running.load(); ++i) {
            // The paths are absolute, so the session folder passed along plays no part in finding
            // the files.
            EXPECT_EQ(instance->restore({{playerNoteFileUri, savedPath(i % 2 == 0 ? high : low)}}, "/nowhere"),
                      LV2_STATE_SUCCESS);
        }
    });
    for (int i = 0; i < 3000; ++i) {
        instance->run(64);
    }
    running = false;
    // Once the thread has ended, the restore below is sure to be the last one.
    restoring.join();
    ASSERT_EQ(instance->restore({{playerNoteFileUri, savedPath(low)}}, "/nowhere"), LV2_STATE_SUCCESS);
    instance->run(64);
    const size_t before = midiEvents(instance->output("midi_out")).size();
    // Frames 192064 to 192575. Kicks come at 128 and then every 256, so 192128 and 192384 fall in
    // here and two more notes are due.
    instance->run(512);
    const std::vector<TimedMidi> played = midiEvents(instance->output("midi_out"));
    for (const TimedMidi& midi : played) {
        const uint8_t note = midi.bytes[1];
        EXPECT_TRUE((note >= 60 && note < 65) || (note >= 'P' && note <= 'T')) << static_cast<int>(note);
    }
    // A note prepared before the last load may still go out at the next
    // kick, as in the module; the kick after it plays the file restored
    // last.
    ASSERT_EQ(played.size(), before + 2);
    EXPECT_GE(played.back().bytes[1], 60);
    EXPECT_LT(played.back().bytes[1], 65);
    EXPECT_EQ(announcedPaths(instance->output("midi_out")).back(), low);
}

// A restored path too long for the module is refused, and restore() says
// so.
TEST_F(Lv2Player, ARestoreThatRefusesItsPathAnswersFailure) {
    auto instance = host.instantiate(playerUri);
    // 451 bytes, over the 399 the log names. The answer comes from restore() itself, before
    // activate() or any run.
    EXPECT_EQ(instance->restore({{playerNoteFileUri, savedPath("/" + std::string(450, 'n'))}}, "/nowhere"),
              LV2_STATE_ERR_UNKNOWN);
    EXPECT_TRUE(logHas(host, "longer than 399 bytes; not restored"));
}

// Two players load one note file at the same moment, each with its worker
// on a thread of its own: both load it, none is refused.
TEST_F(Lv2Player, TwoPlayersLoadingOneFileAtOnceBothLoadIt) {
    const std::string notes = writeNotes("notes.vargo", countingNotes(9));
    HostOptions options;
    options.worker = WorkerMode::Threaded;
    auto first = host.instantiate(playerUri, options);
    auto second = host.instantiate(playerUri, options);
    first->activate();
    second->activate();
    // A new load is queued each round without waiting for the last, so loads of the two players
    // can overlap at many different moments.
    for (int round = 0; round < 50; ++round) {
        first->queue("control", first->patchSetPath(playerNoteFileUri, notes));
        second->queue("control", second->patchSetPath(playerNoteFileUri, notes));
        first->run(64);
        second->run(64);
    }
    while (!first->workerIdle() || !second->workerIdle()) {
        std::this_thread::yield();
    }
    // One more run after both workers are idle, so that each player can take in the answer to its
    // last load.
    first->run(64);
    second->run(64);
    // Both players are gone before the log is read, so neither can add a line during the count.
    first.reset();
    second.reset();
    EXPECT_FALSE(logHas(host, "cannot open")) << host.log.front();
    size_t loaded = 0;
    for (const std::string& line : host.log) {
        loaded += line.find("loaded 9 notes") != std::string::npos ? 1 : 0;
    }
    // 50 rounds of two players. Fewer would mean that a load was refused, or that requests close
    // together were merged.
    EXPECT_EQ(loaded, 100u);
}

}  // namespace
}  // namespace lv2_test

namespace lv2_test {
namespace {

// A kick drum's audio into KICK: each hit's waveform crosses 0.2 many
// times. kick_input gate sends a note per crossing, as the module's rule
// is; drum sends one note per hit.
TEST_F(Lv2Player, KickInputDrumSendsOneNotePerHitOfADrumsAudio) {
    const std::string notes = writeNotes("notes.vargo", countingNotes(20));
    constexpr int hits = 6;
    constexpr size_t hitSpacing = 12000;  // 250 ms at 48 kHz
    std::vector<float> drum(hits * hitSpacing, 0.0f);
    for (size_t hit = 0; hit < hits; ++hit) {
        // 100 Hz with a 40 ms decay, starting at a random-looking phase.
        for (size_t i = 0; i < 4800; ++i) {
            const double t = static_cast<double>(i) / 48000.0;
            // The level starts at 0.9 and falls below 0.2 after 0.04 * ln(4.5), about 60 ms. That
            // is six periods of 100 Hz, so one hit passes 0.2 about six times.
            drum[hit * hitSpacing + 300 + i] = static_cast<float>(
                -0.9 * std::exp(-t / 0.04) * std::sin(2.0 * 3.14159265358979 * 100.0 * t + 0.3 * static_cast<double>(hit)));
        }
    }
    const struct {
        float kickInput;
        bool onePerHit;
    } modes[] = {{0.0f, false}, {1.0f, true}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.kickInput);
        auto instance = host.instantiate(playerUri);
        instance->setControl("kick_input", mode.kickInput);
        instance->activate();
        instance->queue("control", instance->patchSetPath(playerNoteFileUri, notes));
        instance->run(0);
        instance->setSignal("play", std::vector<float>(drum.size(), 1.0f));
        instance->setSignal("kick", drum);
        instance->runFor(static_cast<int64_t>(drum.size()), 256);
        const std::vector<TimedMidi> played = midiEvents(instance->output("midi_out"));
        if (!mode.onePerHit) {
            // More notes than hits is all that is asked here. It also shows that this drum signal
            // really crosses the level repeatedly, without which the other mode would have nothing
            // to prove.
            EXPECT_GT(played.size(), static_cast<size_t>(hits));
            continue;
        }
        // Checked before the loop because the loop indexes played by hit.
        ASSERT_EQ(played.size(), static_cast<size_t>(hits));
        for (size_t hit = 0; hit < hits; ++hit) {
            // Within a block of the hit's first loud sample.
            EXPECT_GE(played[hit].frame, static_cast<int64_t>(hit * hitSpacing + 300));
            // For hit 2 the note must lie from frame 24300 up to, not including, 24492. Hit 0
            // stays at or below zero for its first 240 samples, longer than the 192 allowed, so
            // its note has to come from the negative swing.
            EXPECT_LT(played[hit].frame, static_cast<int64_t>(hit * hitSpacing + 300 + 2 * 64 + 64));
            // The notes count up by one for each hit, so a hit that stepped the sequence twice
            // would show here.
            EXPECT_EQ(played[hit].bytes[1], 60 + hit);
        }
    }
}

}  // namespace
}  // namespace lv2_test
