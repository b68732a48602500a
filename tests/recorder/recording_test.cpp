// What reaches the note file, and when.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "exclusive_file.h"
#include "recorder_fixture.h"

namespace {

// One REC sample and whether a note sent after it should be recorded. The name also becomes the
// note file's name, so it must be unique: recordings append, and a repeated name would mix two
// cases.
struct GateCase {
    const char* name;
    float sample;
    bool high;
};

// The boundary depends on widening to double: 0.2f is about 0.200000003 there, just above 0.2,
// while the next float below it is about 0.19999999. NaN compares false with everything, so it
// counts as low.
const GateCase gateCases[] = {
    {"PointTwoInSinglePrecision", 0.2f, true},
    {"NextFloatBelow", std::nextafter(0.2f, 0.0f), false},
    {"NaN", std::numeric_limits<float>::quiet_NaN(), false},
    {"Zero", 0.0f, false},
    {"One", 1.0f, true},
    {"PlusInfinity", std::numeric_limits<float>::infinity(), true},
    {"MinusInfinity", -std::numeric_limits<float>::infinity(), false},
    {"Denormal", std::numeric_limits<float>::denorm_min(), false},
};

// A host that ends abruptly never closes its instances; kept reachable so the
// leak checker does not count it.
void* abandonedInstance = nullptr;
// Both are set in the exiting child process only. They keep the instance and the library
// reachable, and the library loaded, until the process ends.
void* instanceLeftAtExit = nullptr;
host::ModuleFile* libraryLeftAtExit = nullptr;

constexpr const char* childNoteFileVariable = "VARGO_TEST_CHILD_NOTE_FILE";

// An empty path ends the hand-over: on Windows _putenv_s then removes the variable, elsewhere it
// stays set but empty. noteFileForChild() answers "" in both cases.
void setNoteFileForChild(const std::string& path) {
#if defined(_WIN32)
    _putenv_s(childNoteFileVariable, path.c_str());
#else
    setenv(childNoteFileVariable, path.c_str(), 1);
#endif
}

std::string noteFileForChild() {
    const char* path = std::getenv(childNoteFileVariable);
    return path != nullptr ? path : "";
}

// Paths a user may name as the note file that hold no regular file, made in
// `folder`.
struct NoRegularFile {
    const char* kind;
    std::string path;
};

// Call it once per scratch folder: mkfifo fails on a name that exists, so a second call would fail
// the expectation below. The device is a system path and is not made in the folder.
std::vector<NoRegularFile> pathsOfNoRegularFile(const testing_support::ScratchFolder& folder) {
    std::filesystem::create_directory(folder.file("a folder"));
    std::vector<NoRegularFile> paths = {{"folder", folder.file("a folder")}};
#if defined(_WIN32)
    paths.push_back({"device", "NUL"});
#else
    paths.push_back({"device", "/dev/null"});
    EXPECT_EQ(mkfifo(folder.file("a fifo").c_str(), 0600), 0);
    paths.push_back({"FIFO", folder.file("a fifo")});
#endif
    return paths;
}

}  // namespace

// The gate is sampled after the file is named and before the note is sent. Naming an empty file
// closes the current one, so its bytes can be read at once. 0x3c is note 60.
TEST_F(RecorderTest, RecIsHighStrictlyAbovePointTwoInDoublePrecision) {
    auto recorder = openRecorder();
    for (const GateCase& gate : gateCases) {
        const std::string name = std::string(gate.name) + ".vargo";
        recorder->setText(recorder_pins::outFile, name);
        setRec(*recorder, gate.sample);
        recorder->midi(noteOn(60));
        recorder->setText(recorder_pins::outFile, "");
        EXPECT_EQ(notesIn(name), gate.high ? "\x3c" : "") << gate.name;
    }
}

// Only element 5 is high. Processing at offset 5 opens the gate for note 1; offsets 4 and 0 read
// low samples and shut out notes 2 and 3. A recorder that looked at the whole block, or only at
// its first sample, would leave other bytes.
TEST_F(RecorderTest, OnlyTheSampleAtTheBlockOffsetCounts) {
    auto recorder = openRecorder();
    recorder->setText(recorder_pins::outFile, "take.vargo");
    float* rec = recorder->audio(recorder_pins::rec);
    rec[5] = 1.0f;

    recorder->process(5);
    recorder->midi(noteOn(1));
    recorder->process(4);
    recorder->midi(noteOn(2));
    recorder->process(0);
    recorder->midi(noteOn(3));
    recorder->setText(recorder_pins::outFile, "");
    EXPECT_EQ(notesIn("take.vargo"), "\x01");
}

// Sixteen channels give the bytes 40 to 55, in order, so a lost or swapped note shows in the
// comparison.
TEST_F(RecorderTest, RecordsNoteOnsOfEveryChannelAndVelocityOnly) {
    auto recorder = openRecorder();
    recorder->setText(recorder_pins::outFile, "take.vargo");
    setRec(*recorder, 1.0f);
    std::string expected;
    for (int channel = 0; channel < 16; ++channel) {
        recorder->midi(noteOn(40 + channel, 100, channel));
        expected += static_cast<char>(40 + channel);
    }
    // MIDI receivers treat a note-on with velocity 0 as a note-off, but the recorder goes by the
    // status byte alone and still writes 0x40.
    recorder->midi(noteOn(64, 0));
    expected += '\x40';
    // Masking with 0xF0 drops the channel, so the loop skips 0x90 to 0x9F and sends the other 112
    // status bytes, system messages included. None of them may add a byte.
    for (int status = 0x80; status <= 0xFF; ++status) {
        if ((status & 0xF0) != 0x90) {
            recorder->midi(midiWord(status, 70, 100));
        }
    }
    recorder->midi(0);
    recorder->setText(recorder_pins::outFile, "");
    EXPECT_EQ(notesIn("take.vargo"), expected);
}

TEST_F(RecorderTest, NothingIsRecordedBeforeAFileIsNamedOrRecIsSampled) {
    auto recorder = openRecorder();
    setRec(*recorder, 1.0f);
    recorder->midi(noteOn(60));  // no note file yet

    // Instances of one library share the gate, and the recorder above has already set it high. A
    // fresh copy of the library starts with a gate that no sample has touched.
    auto fresh = testing_support::loadFreshModule(testing_support::recorderModuleName);
    host::HostInstance unsampled(fresh->entries());
    unsampled.open();
    unsampled.setText(recorder_pins::outFile, "take.vargo");
    unsampled.midi(noteOn(61));  // REC never sampled
    unsampled.setText(recorder_pins::outFile, "");
    EXPECT_EQ(notesIn("take.vargo"), "");
}

// The notes 10, 26 and 13 are line feed, Ctrl-Z and carriage return, the bytes that a text-mode
// stream on Windows would translate or take for the end of the file. The byte 5 written beforehand
// must survive, which shows that opening appends.
TEST_F(RecorderTest, RecordingsAppendAndBytesPassUntranslated) {
    testing_support::writeFileBytes(folder.file("take.vargo"), "\x05");
    auto recorder = openRecorder();
    setRec(*recorder, 1.0f);
    recorder->setText(recorder_pins::outFile, "take.vargo");
    recorder->midi(noteOn(10));
    recorder->midi(noteOn(26));
    // Naming the open file again closes and reopens it, keeping what it holds.
    recorder->setText(recorder_pins::outFile, "take.vargo");
    recorder->midi(noteOn(13));
    recorder->close();

    // The first recorder is closed by now, so its exclusive hold on the file is gone and a second
    // library copy can go on after the fourth note byte.
    auto later = testing_support::loadFreshModule(testing_support::recorderModuleName);
    host::HostInstance again(later->entries());
    again.open();
    setRec(again, 1.0f);
    again.setText(recorder_pins::outFile, "take.vargo");
    again.midi(noteOn(127));
    again.close();
    EXPECT_EQ(notesIn("take.vargo"), std::string("\x05\x0a\x1a\x0d\x7f", 5));
}

TEST_F(RecorderTest, AFailedOpenStopsRecordingUntilAFileOpens) {
    auto recorder = openRecorder();
    setRec(*recorder, 1.0f);
    recorder->setText(recorder_pins::outFile, "first.vargo");
    recorder->midi(noteOn(1));
    // After either name, note 2 must be dropped. If the old file stayed open when the new one
    // failed to open, first.vargo would hold 1, 2, 2.
    for (const char* unopenable : {"", "no-such-folder/take.vargo"}) {
        recorder->setText(recorder_pins::outFile, unopenable);
        recorder->midi(noteOn(2));
    }
    recorder->setText(recorder_pins::outFile, "second.vargo");
    // REC is not sampled again: the gate stays high through the failed opens, and a file that
    // opens is enough to resume.
    recorder->midi(noteOn(3));
    recorder->close();
    EXPECT_EQ(notesIn("first.vargo"), "\x01");
    EXPECT_EQ(notesIn("second.vargo"), "\x03");
}

// Opening a FIFO for writing normally blocks until a reader appears. There is none here, so an
// open that waited would hang the test instead of failing it.
TEST_F(RecorderTest, OnlyARegularFileIsOpenedAndTheOpenNeverWaits) {
    for (const NoRegularFile& path : pathsOfNoRegularFile(folder)) {
        SCOPED_TRACE(path.kind);
        std::FILE* stream = nullptr;
        EXPECT_NE(openExclusiveRegularForAppend(path.path.c_str(), &stream), 0);
        EXPECT_EQ(stream, nullptr);
    }
}

TEST_F(RecorderTest, NoNoteGoesToAPathThatIsNoRegularFile) {
    auto recorder = openRecorder();
    setRec(*recorder, 1.0f);
    recorder->setText(recorder_pins::outFile, "first.vargo");
    recorder->midi(noteOn(1));
    const std::vector<NoRegularFile> paths = pathsOfNoRegularFile(folder);
#if !defined(_WIN32)
    // A reader on the FIFO, so that anything written into it would show.
    const int fifoReader = open(folder.file("a fifo").c_str(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK lets the read end open although nobody writes yet. With a reader present, a
    // non-blocking open for writing would succeed too, so the recorder has to refuse the FIFO for
    // what it is.
    ASSERT_GE(fifoReader, 0);
#endif
    for (const NoRegularFile& path : paths) {
        recorder->setText(recorder_pins::outFile, path.path.c_str());
        recorder->midi(noteOn(2));
    }
    recorder->setText(recorder_pins::outFile, "second.vargo");
    recorder->midi(noteOn(3));
    recorder->close();
    EXPECT_EQ(notesIn("first.vargo"), "\x01");
    EXPECT_EQ(notesIn("second.vargo"), "\x03");
#if !defined(_WIN32)
    char received = 0;
    // read gives 0 when no writer has the FIFO open and -1 when one has but sent nothing. A result
    // of 1 would mean that a note got through.
    EXPECT_LE(read(fifoReader, &received, 1), 0);
    close(fifoReader);
#endif
}

// Notes 1 and 2 arrive at different instances but land in one file, although only the second
// sampled REC and only the first named the file. Note 3 is lost to the low sample on the first
// instance.
TEST_F(RecorderTest, TwoInstancesShareTheGateAndTheFile) {
    auto first = openRecorder();
    auto second = openRecorder();
    first->setText(recorder_pins::outFile, "first.vargo");
    setRec(*second, 1.0f);
    first->midi(noteOn(1));
    second->midi(noteOn(2));
    // The gate follows whichever instance sampled last.
    setRec(*first, 0.0f);
    second->midi(noteOn(3));
    setRec(*first, 1.0f);
    // A change on one instance moves both to the new file.
    second->setText(recorder_pins::outFile, "second.vargo");
    first->midi(noteOn(4));
    second->close();
    // Removing one recorder leaves the file open for the other, with every
    // note so far in it (on Windows the open file cannot be read beside).
#if !defined(_WIN32)
    EXPECT_EQ(notesIn("second.vargo"), "\x04");
#endif
    first->midi(noteOn(5));
    first->setText(recorder_pins::outFile, "third.vargo");
    first->midi(noteOn(6));
    // The last recorder to go closes it.
    first->close();
    EXPECT_EQ(notesIn("first.vargo"), "\x01\x02");
    EXPECT_EQ(notesIn("second.vargo"), "\x04\x05");
    EXPECT_EQ(notesIn("third.vargo"), "\x06");
}

TEST_F(RecorderTest, UnloadingTheLibraryFlushesAnOpenNoteFile) {
    auto recorder = openRecorder();
    recorder->setText(recorder_pins::outFile, "take.vargo");
    setRec(*recorder, 1.0f);
    recorder->midi(noteOn(60));
    recorder->midi(noteOn(62));
    abandonedInstance = recorder->abandon()->module;
    // The instance is given up without a close call, so the unload alone has to bring the two
    // buffered notes to the file.
    library.reset();
    EXPECT_EQ(notesIn("take.vargo"), "\x3c\x3e");
}

TEST_F(RecorderTest, AHostThatExitsWithoutClosingLeavesEveryNoteInTheFile) {
    // The exiting host is a child process. On Windows it runs this test
    // afresh, in a scratch folder of its own, so it takes the note file's
    // path from the parent's environment.
    if (noteFileForChild().empty()) {
        // Set before EXPECT_EXIT starts the child, so that the child inherits it. In the child on
        // Windows the variable is already filled, and the parent's path is kept.
        setNoteFileForChild(folder.file("take.vargo"));
    }
    const std::string noteFile = noteFileForChild();
    EXPECT_EXIT(
        {
            auto recorder = openRecorder();
            recorder->setText(recorder_pins::outFile, noteFile);
            setRec(*recorder, 1.0f);
            recorder->midi(noteOn(60));
            recorder->midi(noteOn(62));
            instanceLeftAtExit = recorder->abandon()->module;
            libraryLeftAtExit = library.release();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Only the parent gets here, since the child ends inside the statement above. std::exit does
    // not destroy the child's local variables, so the recorder was never closed and the notes were
    // written by the exit itself.
    EXPECT_EQ(testing_support::readFileBytes(noteFile), "\x3c\x3e");
    // Without this, a repeat of the test in the same process would take the old path for its own
    // and write outside its new scratch folder.
    setNoteFileForChild("");
}

TEST_F(RecorderTest, TheNoteFileIsHeldExclusivelyWhileOpen) {
    auto recorder = openRecorder();
    recorder->setText(recorder_pins::outFile, "take.vargo");
    std::FILE* stream = nullptr;
    EXPECT_NE(openExclusive(folder.file("take.vargo").c_str(), "r+b", &stream), 0);
    EXPECT_EQ(stream, nullptr);

    recorder->setText(recorder_pins::outFile, "other.vargo");
    // Mode "r+b" does not create a file, so this also shows that the recorder made take.vargo when
    // it was named. The check is an ASSERT because the stream is closed further down.
    ASSERT_EQ(openExclusive(folder.file("take.vargo").c_str(), "r+b", &stream), 0);
    // And while someone else holds a file, the recorder cannot open it.
    setRec(*recorder, 1.0f);
    recorder->setText(recorder_pins::outFile, "take.vargo");
    recorder->midi(noteOn(60));
    // The hold ends before the file is read back, because a held file cannot be read beside its
    // holder on Windows.
    std::fclose(stream);
    recorder->close();
    EXPECT_EQ(notesIn("take.vargo"), "");
}

// Two pins leave the recorder without the record that names its file. Even with REC high and a
// note sent, the folder must stay empty, without so much as an empty file.
TEST_F(RecorderTest, WithoutAnOutfileRecordNothingHappens) {
    host::InstanceOptions options;
    options.pinCount = 2;
    auto recorder = openRecorder(options);
    recorder->pinStatus(1, PinStatusUpdated);
    setRec(*recorder, 1.0f);
    recorder->midi(noteOn(60));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}
