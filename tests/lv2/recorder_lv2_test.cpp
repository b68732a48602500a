// The recorder as an LV2 plug-in against the recorder module file driven
// by the module host in blocks of 64.
#include <cstdlib>
#include <atomic>
#include <random>
#include <thread>

#include <sys/stat.h>

#include "effect_watch.h"
#include "host_instance.h"
#include "lv2_fixture.h"
#include "module_signals.h"
#include "recorder_pins.h"
#include "module_under_test.h"
#include "program_folder.h"
#include "standard_midi_file.h"

namespace lv2_test {
namespace {

// A whole number of 64-frame blocks, 500 of them, because moduleRecording runs full blocks only.
// With a remainder, its last frames and their messages would be missing from the expected bytes
// while the plug-in still got them.
constexpr int64_t signalLength = 64 * 500;

// MIDI messages of every kind at random frames, in order: note-ons on
// every channel (some of velocity 0), note-offs, controllers, program
// changes.
struct TimedBytes {
    // Counted from the start of the signal. The list is kept in ascending frame order, which
    // moduleRecording's single pass and the binary search for an insertion point both rely on.
    int64_t frame;
    std::vector<uint8_t> bytes;
};
std::vector<TimedBytes> randomMidi(uint32_t seed) {
    std::mt19937 random(seed);
    // A gap of 0 puts two messages on one frame, so the order within a frame is tested too. The
    // mean gap of 45 gives roughly 700 messages over the signal.
    std::uniform_int_distribution<int> gap(0, 90);
    std::uniform_int_distribution<int> byte(0, 127);
    std::uniform_int_distribution<int> kind(0, 9);
    std::vector<TimedBytes> messages;
    for (int64_t frame = gap(random); frame < signalLength; frame += gap(random)) {
        const int channel = byte(random) & 0x0F;
        const int k = kind(random);
        const uint8_t data = static_cast<uint8_t>(byte(random));
        // Ten equally likely kinds: 0 to 5 are note-ons, with 0 the one of velocity 0, 6 and 7 are
        // note-offs, 8 is a controller and 9 a program change.
        if (k < 6) {
            messages.push_back({frame, {static_cast<uint8_t>(0x90 + channel), data, static_cast<uint8_t>(k == 0 ? 0 : 90)}});
        } else if (k < 8) {
            messages.push_back({frame, {static_cast<uint8_t>(0x80 + channel), data, 64}});
        } else if (k == 8) {
            messages.push_back({frame, {static_cast<uint8_t>(0xB0 + channel), 7, data}});
        } else {
            // A program change has a single data byte, so this message is two bytes long, and
            // wordOf leaves the third byte of its word zero.
            messages.push_back({frame, {static_cast<uint8_t>(0xC0 + channel), data}});
        }
    }
    return messages;
}

// REC high but for two stretches, one of them a few frames long.
std::vector<float> recSignal() {
    std::vector<float> rec(static_cast<size_t>(signalLength), 1.0f);
    // Both edges fall inside a 64-frame block: 6000 is frame 48 of block 93, and 9000 is frame 40
    // of block 140. A recorder that looked at REC only at the edges of host periods would give
    // different bytes at different periods.
    for (size_t i = 6000; i < 9000; ++i) {
        rec[i] = 0.0f;
    }
    // These 100 frames fit whole inside one period of 256 frames or more. At 256, for instance,
    // they lie in the period from 19968 to 20223, with REC high at both its ends.
    for (size_t i = 20000; i < 20100; ++i) {
        rec[i] = 0.0f;
    }
    return rec;
}

// Packs the bytes with the first one lowest: {0x90, 60, 100} becomes 0x643C90. The message may
// have at most four bytes, since a fifth would be shifted by the full width of the word.
MidiMessageWord wordOf(const std::vector<uint8_t>& bytes) {
    uint32_t word = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        word |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    }
    return static_cast<MidiMessageWord>(word);
}

// What the recorder module file writes when vargo's host drives it in
// blocks of 64 from frame 0, each block's MIDI before its process call.
std::string moduleRecording(const std::vector<TimedBytes>& messages, const std::vector<float>& rec,
                            const std::string& noteFile) {
    {
        // The inner scope ends the recorder before its file is read back. The order of these two
        // declarations matters as well: the instance uses the entries of the loaded module, so it
        // has to be destroyed first.
        auto file = testing_support::loadFreshModule(testing_support::recorderModuleName);
        host::HostInstance recorder(file->entries(), blocksOf64());
        recorder.open();
        recorder.setText(recorder_pins::outFile, noteFile);
        // Carries on from block to block, so each message is delivered once. A message at frame
        // 130 goes in ahead of the block starting at 128, and its offset of 2 within that block is
        // not passed on.
        size_t next = 0;
        for (int64_t start = 0; start + 64 <= signalLength; start += 64) {
            for (; next < messages.size() && messages[next].frame < start + 64; ++next) {
                recorder.midi(wordOf(messages[next].bytes));
            }
            for (int32_t i = 0; i < 64; ++i) {
                recorder.audio(recorder_pins::rec)[i] = rec[static_cast<size_t>(start + i)];
            }
            recorder.process(0);
        }
    }
    return testing_support::readFileBytes(noteFile);
}

class Lv2Recorder : public Lv2Test {
protected:
    // Gives back an active recorder that has already been handed its note file. The run of no
    // frames delivers the path message before any signal or note, so tests can count their frames
    // from 0.
    std::unique_ptr<PluginInstance> recorder(const std::string& noteFile) {
        auto instance = host.instantiate(recorderUri);
        EXPECT_TRUE(instance->created());
        instance->activate();
        instance->queue("midi_in", instance->patchSetPath(recorderNoteFileUri, noteFile));
        instance->run(0);
        return instance;
    }

    // Keeps both frames and order, so the plug-in receives the same list that moduleRecording
    // plays into the module file.
    std::vector<InputEvent> events(PluginInstance& instance, const std::vector<TimedBytes>& messages) {
        std::vector<InputEvent> timed;
        for (const TimedBytes& message : messages) {
            timed.push_back(instance.midi(message.frame, message.bytes));
        }
        return timed;
    }
};

class RecorderAtAnyPeriod : public Lv2Recorder, public ::testing::WithParamInterface<uint32_t> {};

// The host's period must not show in the recording. A period of 1 splits each 64-frame block over
// many runs, 100 makes blocks straddle runs, and 8192 puts many blocks into one run.
TEST_P(RecorderAtAnyPeriod, RecordsWhatTheModuleFileRecordsInBlocksOf64) {
    const std::vector<TimedBytes> messages = randomMidi(41);
    const std::vector<float> rec = recSignal();
    // The file does not exist yet: the recorder creates it.
    auto instance = recorder(file("take.vargo"));
    instance->setSignal("rec", rec);
    instance->runFor(signalLength, GetParam(), "midi_in", events(*instance, messages));
    // Every note is in the file once the plug-in is deactivated.
    instance->deactivate();
    const std::string recorded = testing_support::readFileBytes(file("take.vargo"));
    instance.reset();

    const std::string expected = moduleRecording(messages, rec, file("module.vargo"));
    // Keeps two empty or nearly empty recordings from passing as equal.
    ASSERT_GT(expected.size(), 100u);
    EXPECT_EQ(recorded, expected);
    // Read a second time because the instance has been destroyed since the first read, and that
    // must neither add notes nor remove any.
    EXPECT_EQ(testing_support::readFileBytes(file("take.vargo")), expected);
}

INSTANTIATE_TEST_SUITE_P(Periods, RecorderAtAnyPeriod, ::testing::Values(1u, 64u, 100u, 256u, 1024u, 4096u, 8192u));

TEST_F(Lv2Recorder, CleanupLeavesEveryNoteInTheFileAndAFileRecordedAgainGrows) {
    auto instance = recorder(file("take.vargo"));
    instance->setSignal("rec", std::vector<float>(4096, 1.0f));
    instance->runFor(4096, 256, "midi_in",
                     {instance->midi(100, {0x90, 60, 100}), instance->midi(200, {0x90, 62, 100})});
    instance.reset();  // no deactivate
    // A note is stored as one byte, its key number: 60 is 0x3c and 62 is 0x3e. Channel and
    // velocity leave no trace.
    EXPECT_EQ(testing_support::readFileBytes(file("take.vargo")), "\x3c\x3e");

    auto again = recorder(file("take.vargo"));
    again->setSignal("rec", std::vector<float>(4096, 1.0f));
    // The second recorder opens a file that already has two notes and must append to it. Another
    // channel and the lowest sounding velocity still yield just the key, 64 or 0x40.
    again->runFor(4096, 256, "midi_in", {again->midi(100, {0x91, 64, 1})});
    again.reset();
    EXPECT_EQ(testing_support::readFileBytes(file("take.vargo")), "\x3c\x3e\x40");
}

TEST_F(Lv2Recorder, APathThatCannotBeOpenedIsLoggedAndRecordsNothingUntilAnotherIsSet) {
    // Opening a FIFO in the ordinary way can block until its other end is opened, so this path
    // also shows that the recorder does not hang on one.
    ASSERT_EQ(mkfifo(file("a fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* why;
    } unopenable[] = {
        {folder.path().string(), "Is a directory"},
        {file("a fifo"), "it is no regular file"},
        {"/dev/null", "it is no regular file"},
    };
    for (const auto& path : unopenable) {
        SCOPED_TRACE(path.path);
        // Without this, lines logged for the previous path could satisfy the checks for this one.
        host.log.clear();
        auto instance = recorder(path.path);
        // Long enough for both stretches of 4096 frames below, so REC stays high after the path is
        // changed.
        instance->setSignal("rec", std::vector<float>(8192, 1.0f));
        instance->runFor(4096, 512, "midi_in", {instance->midi(100, {0x90, 60, 100})});
        EXPECT_TRUE(logHas(host, "cannot open the note file \"" + path.path + "\": " + path.why))
            << (host.log.empty() ? "" : host.log.front());
        // The note is counted and dropped, not kept for the next file. That is why key 60 is
        // absent from the bytes expected at the end, which hold only the 61 (0x3d) of each round.
        EXPECT_TRUE(logHas(host, "1 notes not recorded"));
        instance->queue("midi_in", instance->patchSetPath(recorderNoteFileUri, file("take.vargo")));
        instance->runFor(4096, 512, "midi_in", {instance->midi(100, {0x90, 61, 100})});
    }
    // Each recorder appended its note to what the ones before it recorded.
    EXPECT_EQ(testing_support::readFileBytes(file("take.vargo")), "\x3d\x3d\x3d");
}

TEST_F(Lv2Recorder, AStateSavesTheNoteFileAndARestoredRecorderAppendsToIt) {
    auto instance = recorder(file("take.vargo"));
    instance->setSignal("rec", std::vector<float>(4096, 1.0f));
    instance->runFor(4096, 256, "midi_in", {instance->midi(100, {0x90, 60, 100})});
    const auto saved = instance->save(folder.path().string());
    instance.reset();
    ASSERT_EQ(saved.count(recorderNoteFileUri), 1u);
    // The path has to be saved as an atom path and not as a plain string, since that type is how
    // LV2 marks a value as a file path.
    EXPECT_EQ(saved.at(recorderNoteFileUri).type, "http://lv2plug.in/ns/ext/atom#Path");

    auto restored = host.instantiate(recorderUri);
    // Restored before activation and sent no path message, so the state alone must supply the file
    // the next note goes to.
    ASSERT_EQ(restored->restore(saved, folder.path().string()), LV2_STATE_SUCCESS);
    restored->activate();
    restored->setSignal("rec", std::vector<float>(4096, 1.0f));
    restored->runFor(4096, 256, "midi_in", {restored->midi(100, {0x90, 70, 100})});
    // The recorder reports the restored path on its own, and exactly once, though nothing here
    // asks for it.
    EXPECT_EQ(announcedPaths(restored->output("notify")), std::vector<std::string>({file("take.vargo")}));
    restored.reset();
    // The first note, 60, survives the restore, and 70 (0x46) follows it.
    EXPECT_EQ(testing_support::readFileBytes(file("take.vargo")), "\x3c\x46");
}

TEST_F(Lv2Recorder, RunMakesNoHeapCallLockOrFileAccess) {
    // A null result is required before going on, because without the hooks nothing would be
    // tallied and the test would pass without having watched anything.
    ASSERT_EQ(validator::hooksAbsent(), nullptr);
    const std::vector<TimedBytes> messages = randomMidi(43);
    auto instance = host.instantiate(recorderUri);
    std::vector<std::string> effects;
    instance->beforeAudioCall = [] { validator::startWatch(); };
    // The watch is stopped before the result is looked at, so the allocations made by describe and
    // push_back are not charged to the plug-in.
    instance->afterAudioCall = [&] {
        const validator::EffectTally tally = validator::stopWatch();
        if (tally.total() != 0) {
            effects.push_back(tally.describe());
        }
    };
    instance->setControl("diagnose", 1);
    instance->activate();
    instance->setSignal("rec", recSignal());
    std::vector<InputEvent> timed = events(*instance, messages);
    // OUTFILE changes on the audio thread: the first and a second file.
    InputEvent first = instance->patchSetPath(recorderNoteFileUri, file("first.vargo"));
    InputEvent second = instance->patchSetPath(recorderNoteFileUri, file("second.vargo"), signalLength / 2);
    timed.insert(timed.begin(), first);
    // lower_bound needs the list sorted by frame and puts the change ahead of events at the same
    // frame, so a note at frame 16000 itself comes after the switch to the second file.
    timed.insert(std::lower_bound(timed.begin(), timed.end(), second,
                                  [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; }),
                 second);
    instance->runFor(signalLength, 100, "midi_in", timed);
    instance->deactivate();
    // The message after the check is evaluated only when the check fails, so front is not called
    // on an empty list.
    EXPECT_TRUE(effects.empty()) << effects.size() << " runs made one, the first: " << effects.front();
    // Shows that notes were really recorded before and after the change of file, so the watched
    // runs were not idle ones.
    EXPECT_GT(testing_support::readFileBytes(file("first.vargo")).size(), 20u);
    EXPECT_GT(testing_support::readFileBytes(file("second.vargo")).size(), 20u);
    EXPECT_NE(testing_support::readDiagnosticsLog().find("VARGO_REC_1 " + file("second.vargo") + "\n"),
              std::string::npos);
}

}  // namespace
}  // namespace lv2_test

namespace lv2_test {
namespace {

class RecorderWithEveryWorker : public Lv2Recorder, public ::testing::WithParamInterface<WorkerMode> {};

// Unlike the tests that start with recorder(), this one sends the path in the same run as the
// first notes. Those notes may arrive before the worker has opened the file, and in no worker mode
// may they be lost.
TEST_P(RecorderWithEveryWorker, RecordsWhatTheModuleFileRecords) {
    const std::vector<TimedBytes> messages = randomMidi(47);
    const std::vector<float> rec = recSignal();
    HostOptions options;
    options.worker = GetParam();
    auto instance = host.instantiate(recorderUri, options);
    instance->activate();
    instance->setSignal("rec", rec);
    std::vector<InputEvent> timed = events(*instance, messages);
    timed.insert(timed.begin(), instance->patchSetPath(recorderNoteFileUri, file("take.vargo")));
    instance->runFor(signalLength, 512, "midi_in", timed);
    instance->deactivate();
    instance.reset();
    EXPECT_EQ(testing_support::readFileBytes(file("take.vargo")),
              moduleRecording(messages, rec, file("module.vargo")));
}

INSTANTIATE_TEST_SUITE_P(Workers, RecorderWithEveryWorker,
                         ::testing::ValuesIn(everyWorkerMode), workerModeName);

}  // namespace
}  // namespace lv2_test

namespace lv2_test {
namespace {

// Plays one song through the command-line program and through the plug-in and compares the two
// files, which ties the plug-in's timing and output to those of the program.
TEST_F(Lv2Recorder, RecordsWhatVargoRecordRecords) {
    const std::string song = VARGO_SOURCE_FOLDER "/examples/melody.mid";
    const std::string recorded = file("vargo.vargo");
    ASSERT_EQ(std::system((host::programFolder() + "/vargo record " + song + " -o " + recorded + " >/dev/null").c_str()),
              0);

    vargo::smf::Song melody;
    std::string error;
    ASSERT_TRUE(vargo::smf::readSong(testing_support::readFileBytes(song), melody, error)) << error;
    const std::vector<double> seconds = vargo::smf::messageSeconds(melody);
    auto instance = recorder(file("take.vargo"));
    std::vector<InputEvent> timed;
    int64_t end = 0;
    for (size_t i = 0; i < melody.messages.size(); ++i) {
        const vargo::ChannelMessage& message = melody.messages[i].message;
        std::vector<uint8_t> bytes = {message.status, message.data1, message.data2};
        // Cuts the message to its status byte plus the data bytes that status calls for, so a
        // program change is sent as two bytes instead of three.
        bytes.resize(1 + static_cast<size_t>(vargo::channelMessageDataLength(message.status)));
        // vargo's lead-in block, in which REC is first sampled, is the
        // plug-in's first.
        end = 64 + static_cast<int64_t>(seconds[i] * 48000.0);
        timed.push_back(instance->midi(end, bytes));
    }
    instance->setSignal("rec", std::vector<float>(static_cast<size_t>(end + 1024), 1.0f));
    instance->runFor(end + 1024, 256, "midi_in", timed);
    instance.reset();
    const std::string notes = testing_support::readFileBytes(file("take.vargo"));
    // Pins the number of notes in the song, so that two files equally short of notes do not pass.
    EXPECT_EQ(notes.size(), 15u);
    EXPECT_EQ(notes, testing_support::readFileBytes(recorded));
}

}  // namespace
}  // namespace lv2_test

namespace lv2_test {
namespace {

// The host turns down the first requests for work, so the path and the early notes have to be held
// and offered again, in order. The file is read while the instance is still active, so the notes
// must have been written by the runs themselves and not by the cleanup.
TEST_F(Lv2Recorder, NotesWaitWhileTheWorkerQueueIsFull) {
    HostOptions options;
    options.refusedSchedules = 5;
    auto instance = host.instantiate(recorderUri, options);
    instance->activate();
    instance->setSignal("rec", std::vector<float>(4096, 1.0f));
    instance->runFor(4096, 128, "midi_in",
                     {instance->patchSetPath(recorderNoteFileUri, file("take.vargo")), instance->midi(100, {0x90, 60, 1}),
                      instance->midi(300, {0x90, 61, 1}), instance->midi(3000, {0x90, 62, 1})});
    EXPECT_EQ(testing_support::readFileBytes(file("take.vargo")), "\x3c\x3d\x3e");
}

}  // namespace
}  // namespace lv2_test

namespace lv2_test {
namespace {

// LV2 lets a host save while the plug-in runs: every save finds one of the
// paths set, whole, however the runs that set them fall.
TEST_F(Lv2Recorder, ASaveWhileRunsSetTheNoteFileFindsOnePathWhole) {
    // The two paths differ in both length and letters, so a mix of them, or one cut short, equals
    // neither.
    const std::string first = file(std::string(40, 'a') + ".vargo");
    const std::string second = file(std::string(300, 'b') + ".vargo");
    auto instance = recorder(first);
    std::atomic<bool> running{true};
    std::atomic<int> saves{0};
    // Written by the saver thread alone and read here only after the join, so it needs no lock.
    std::vector<std::string> torn;
    std::thread saver([&] {
        while (running.load()) {
            const auto saved = instance->save("/nowhere");
            const std::vector<uint8_t>& bytes = saved.at(recorderNoteFileUri).bytes;
            // Leaves out the last byte, the zero that ends the saved path.
            const std::string path(bytes.begin(), bytes.end() - 1);
            if (path != first && path != second && torn.size() < 3) {
                torn.push_back(path);
            }
            ++saves;
        }
    });
    // Goes on until there have been both 3000 runs and 100 saves, so a slow saver still overlaps
    // with enough changes. The recorder starts on the first path, so the first round already
    // changes it.
    for (int i = 0; i < 3000 || saves.load() < 100; ++i) {
        instance->queue("midi_in", instance->patchSetPath(recorderNoteFileUri, i % 2 == 0 ? second : first));
        instance->run(64);
    }
    running = false;
    saver.join();
    EXPECT_TRUE(torn.empty()) << torn.front();
}

}  // namespace
}  // namespace lv2_test

namespace lv2_test {
namespace {

// Removing a recorder stops no other: two shared recorders write one note
// file, which stays open for the one left; two own recorders write a file
// each. The log says which note file each opened.
TEST_F(Lv2Recorder, RemovingOneRecorderLeavesTheOthersRecording) {
    const struct {
        const char* name;
        // The value of the sequence control: at 0 the two recorders share one note file, at 1 each
        // has its own.
        float sequence;
        bool sameFile;
    } modes[] = {{"shared", 0.0f, true}, {"own", 1.0f, false}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        const std::string firstTake = file(std::string(mode.name) + "-first.vargo");
        const std::string secondTake = mode.sameFile ? firstTake : file(std::string(mode.name) + "-second.vargo");
        std::unique_ptr<PluginInstance> recorders[2];
        const std::string takes[2] = {firstTake, secondTake};
        for (int i = 0; i < 2; ++i) {
            recorders[i] = host.instantiate(recorderUri);
            recorders[i]->setControl("sequence", mode.sequence);
            recorders[i]->activate();
            recorders[i]->setSignal("rec", std::vector<float>(8192, 1.0f));
            // When sharing, only the first recorder is given a path. The second gets none, and its
            // notes must still reach that file.
            if (i == 0 || !mode.sameFile) {
                recorders[i]->queue("midi_in", recorders[i]->patchSetPath(recorderNoteFileUri, takes[i]));
            }
            recorders[i]->run(64);
        }
        // The log is not cleared between the modes, but the path contains the mode's name, so a
        // line from the other mode cannot match.
        EXPECT_TRUE(logHas(host, "vargo: the recorder opened the note file " + firstTake));
        recorders[0]->runFor(256, 256, "midi_in", {recorders[0]->midi(10, {0x90, 60, 1})});
        recorders[1]->runFor(256, 256, "midi_in", {recorders[1]->midi(10, {0x90, 61, 1})});
        recorders[0].reset();
        // The removed recorder's note is in its file already.
        EXPECT_EQ(testing_support::readFileBytes(firstTake), mode.sameFile ? "\x3c\x3d" : "\x3c");
        // Recorded after the first recorder is gone: 62 (0x3e) must still be appended, which would
        // fail if that removal had closed the shared file.
        recorders[1]->runFor(256, 256, "midi_in", {recorders[1]->midi(10, {0x90, 62, 1})});
        recorders[1].reset();
        EXPECT_EQ(testing_support::readFileBytes(secondTake), mode.sameFile ? "\x3c\x3d\x3e" : "\x3d\x3e");
    }
}

// A channel message shorter than its status says, such as a note-on
// without its velocity, is no message: nothing is recorded of it.
TEST_F(Lv2Recorder, IncompleteMessagesAreIgnored) {
    auto instance = recorder(file("take.vargo"));
    instance->setSignal("rec", std::vector<float>(4096, 1.0f));
    instance->runFor(4096, 256, "midi_in",
                     {instance->midi(100, {0x90}), instance->midi(200, {0x90, 61}), instance->midi(300, {0x91, 62, 0}),
                      instance->midi(400, {0xC0, 5}), instance->midi(500, {0x90, 63, 100})});
    instance.reset();
    // Of the five messages, two are recorded. The note-on of velocity 0 is complete and counts as
    // a note, giving 62 (0x3e), and 63 (0x3f) follows. The program change is complete too but is
    // no note.
    EXPECT_EQ(testing_support::readFileBytes(file("take.vargo")), "\x3e\x3f");
}

}  // namespace
}  // namespace lv2_test
