// Loading a note file when the host reports the file-name pin as updated.
#include <cstdio>
#include <filesystem>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "exclusive_file.h"
#include "player_fixture.h"

namespace {

// The two lines a completed load logs, compared character by character, so the space before each
// line end and the uneven spacing around the equals signs matter.
std::string loaderLines(int flang, int lastTake) {
    return std::string(playerName) + " _fileno flang = " + std::to_string(flang) + " \n" + playerName +
           " last_take= " + std::to_string(lastTake) + " \n";
}

}  // namespace

// One file's content with its two logged numbers. `flang` is the byte count plus one and
// `loggedLastTake` the byte count minus one: three notes give 4 and 2, an empty file 1 and -1.
struct LoadCase {
    const char* name;
    std::string bytes;
    int flang;
    int loggedLastTake;
    std::vector<MidiMessageWord> played;  // by five kicks
};

class NoteFileLoad : public PlayerTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(NoteFileLoad, SetsTheSequenceAndLogsItsSize) {
    const LoadCase& c = GetParam();
    auto player = openPlayer();
    // Diagnostics must be on before the load, as the lines are written while it runs.
    player->setBool(player_pins::diagnose, true);
    loadNotes(*player, c.bytes);
    EXPECT_EQ(logText(), "notes.vargo\n" + loaderLines(c.flang, c.loggedLastTake));
    // Five kicks are more than any of these files has notes, so a note too many would show as well
    // as a missing one.
    EXPECT_EQ(kicks(*player, 5), c.played);
}

// Nothing is sent when the last take is 0 or -1, so a file needs at least two notes to play.
INSTANTIATE_TEST_SUITE_P(
    Files, NoteFileLoad,
    ::testing::Values(
        LoadCase{"ThreeNotes", noteBytes({60, 62, 64}), 4, 2, {noteOn(60), noteOn(62), noteOn(64)}},
        LoadCase{"OneNoteNeverPlays", noteBytes({60}), 2, 0, {}},
        LoadCase{"EmptyFileNeverPlays", "", 1, -1, {}},
        // Bytes that mean line ends or end of file to a text stream are notes.
        LoadCase{"ControlBytesAreNotes", noteBytes({10, 26, 13, 0}), 5, 3,
                 {noteOn(10), noteOn(26), noteOn(13), noteOn(0)}}),
    [](const ::testing::TestParamInfo<LoadCase>& param) { return std::string(param.param.name); });

TEST_F(PlayerTest, ALoadWithDiagnosticsOffWritesNoLog) {
    auto player = openPlayer();
    loadNotes(*player, noteBytes({60, 62, 64}));
    EXPECT_EQ(logText(), "");
    // The silent log does not mean a skipped load: the first note plays.
    EXPECT_EQ(kick(*player), std::vector<MidiMessageWord>({noteOn(60)}));
}

struct IgnoredEvent {
    const char* name;
    int32_t pin;
    int32_t status;
};

class IgnoredPinEvent : public PlayerTest, public ::testing::WithParamInterface<IgnoredEvent> {};

TEST_P(IgnoredPinEvent, LoadsNothing) {
    auto player = openPlayer();
    loadNotes(*player, noteBytes({60, 62, 64}));
    // Moves the position to the second note, so that a position set back to the start would show
    // as 60 in the kicks below.
    ASSERT_EQ(kick(*player), std::vector<MidiMessageWord>({noteOn(60)}));
    player->setBool(player_pins::diagnose, true);
    // Changes the file on disk under the name already loaded. A reload would then show as notes
    // from 70 on, and in the log.
    testing_support::writeFileBytes(folder.file("notes.vargo"), noteBytes({70, 71, 72}));

    player->pinStatus(GetParam().pin, GetParam().status);
    EXPECT_EQ(logText(), "");
    // Neither the file is read again nor the position moved.
    EXPECT_EQ(kicks(*player, 2), std::vector<MidiMessageWord>({noteOn(62), noteOn(64)}));
}

// The first three rows report the file-name pin with a status that must not start a load; the
// others report an update of some other pin. Pin and status both have to match before the file is
// read.
INSTANTIATE_TEST_SUITE_P(
    Events, IgnoredPinEvent,
    ::testing::Values(IgnoredEvent{"FileNameStatus0", player_pins::playFile, 0},
                      IgnoredEvent{"FileNameStatus2", player_pins::playFile, 2},
                      IgnoredEvent{"FileNameStatusMinus1", player_pins::playFile, -1},
                      IgnoredEvent{"PlayUpdated", player_pins::play, PinStatusUpdated},
                      IgnoredEvent{"ChannelUpdated", player_pins::channel, PinStatusUpdated},
                      IgnoredEvent{"StepToUpdated", player_pins::stepTo, PinStatusUpdated},
                      IgnoredEvent{"LoopItUpdated", player_pins::loopIt, PinStatusUpdated},
                      IgnoredEvent{"MidiOutUpdated", player_pins::midiOut, PinStatusUpdated},
                      IgnoredEvent{"DiagnoseUpdated", player_pins::diagnose, PinStatusUpdated}),
    [](const ::testing::TestParamInfo<IgnoredEvent>& param) { return std::string(param.param.name); });

TEST_F(PlayerTest, EveryUpdateReadsTheFileAfresh) {
    auto player = openPlayer();
    loadNotes(*player, noteBytes({60, 62, 64}));
    ASSERT_EQ(kick(*player), std::vector<MidiMessageWord>({noteOn(60)}));
    player->setBool(player_pins::diagnose, true);

    loadNotes(*player, noteBytes({70, 71}));
    EXPECT_EQ(logText(), "notes.vargo\n" + loaderLines(3, 1));
    // The position starts again at 0, though one note of the old sequence had been played. The
    // third kick finds the new, shorter sequence at its end.
    EXPECT_EQ(kicks(*player, 3), std::vector<MidiMessageWord>({noteOn(70), noteOn(71)}));
}

TEST_F(PlayerTest, AFileOfTheSameLengthReplacesEveryNote) {
    auto player = openPlayer();
    loadNotes(*player, noteBytes({60, 62, 64}), "first.vargo");
    ASSERT_EQ(kick(*player), std::vector<MidiMessageWord>({noteOn(60)}));

    loadNotes(*player, noteBytes({70, 71, 72}), "second.vargo");
    EXPECT_EQ(kicks(*player, 4), std::vector<MidiMessageWord>({noteOn(70), noteOn(71), noteOn(72)}));
    // A failed load in between leaves the sequence whole.
    player->setText(player_pins::playFile, "missing.vargo");
    // Raising stop for one call with no samples and lowering it again returns the position to the
    // start, so the kicks that follow can go through the whole sequence.
    player->setAudio(player_pins::stop, high);
    player->process(0);
    player->setAudio(player_pins::stop, low);
    EXPECT_EQ(kicks(*player, 4), std::vector<MidiMessageWord>({noteOn(70), noteOn(71), noteOn(72)}));
}

TEST_F(PlayerTest, ANotePreparedFromTheOldSequenceIsStillSent) {
    auto player = openPlayer();
    loadNotes(*player, noteBytes({60, 62, 64}));
    ASSERT_EQ(kick(*player), std::vector<MidiMessageWord>({noteOn(60)}));
    runBlock(*player, high, low, low);  // prepares 62 and arms

    loadNotes(*player, noteBytes({70, 71}));
    runBlock(*player, high, low, high);
    // Both blocks' messages are in the list, so the last one is looked at. 62 is sent although the
    // sequence it came from has been replaced: a prepared note is held apart from the sequence.
    EXPECT_EQ(sent(*player).back(), noteOn(62));
    // The new sequence begins at its first note; sending the old prepared note did not use up a
    // step of it.
    EXPECT_EQ(kick(*player), std::vector<MidiMessageWord>({noteOn(70)}));
}

// A FIFO and a device are no note files: they are refused without a read,
// so the load never waits for a writer or reads an endless device.
enum class LoadFailure { EmptyName, MissingFile, Folder, HeldByAnotherOpener, ReadOnlyFile, TooLongForItsSize, Fifo, Device };

// Pairs a test name with the cause that prepare() sets up.
struct FailureCase {
    const char* name;
    LoadFailure failure;
};

class FailedLoad : public PlayerTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    // Runs after a failed or skipped test too, so the held stream is closed and the file rights
    // are given back however the test body ended.
    void TearDown() override {
        if (held != nullptr) {
            std::fclose(held);
        }
        if (!readOnly.empty()) {
            std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
        }
    }

    // Makes the named file fail to load and answers its name.
    std::string prepare(LoadFailure failure) {
        switch (failure) {
        case LoadFailure::EmptyName:
            return "";
        case LoadFailure::MissingFile:
            return "missing.vargo";
        case LoadFailure::Folder:
            std::filesystem::create_directory(folder.file("folder.vargo"));
            return "folder.vargo";
        case LoadFailure::HeldByAnotherOpener:
            testing_support::writeFileBytes(folder.file("held.vargo"), noteBytes({70, 71}));
            // The stream stays open in `held` until TearDown, so this other opener still has the
            // file when the player tries to load it.
            EXPECT_EQ(openExclusive(folder.file("held.vargo").c_str(), "a+b", &held), 0);
            return "held.vargo";
        case LoadFailure::ReadOnlyFile:
            // Remembered before the rights are taken away, both for TearDown to restore them and
            // for the test to try whether they have any effect.
            readOnly = folder.file("read-only.vargo");
            testing_support::writeFileBytes(readOnly, noteBytes({70, 71}));
            std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
            return "read-only.vargo";
        case LoadFailure::TooLongForItsSize: {
            // One byte more than the file does not fit a 32-bit size. The
            // file is sparse, so it takes no room.
            const std::string path = folder.file("huge.vargo");
            testing_support::writeFileBytes(path, "");
            // INT32_MAX is 2147483647, so the byte count plus one, the number a load works with,
            // would be 2147483648 and no longer fit.
            std::filesystem::resize_file(path, INT32_MAX);
            return "huge.vargo";
        }
        case LoadFailure::Fifo:
#if defined(_WIN32)
            return "NUL";
#else
            // Nobody opens the FIFO for writing, so an ordinary open for reading would block the
            // test.
            EXPECT_EQ(mkfifo(folder.file("fifo.vargo").c_str(), 0600), 0);
            return "fifo.vargo";
#endif
        case LoadFailure::Device:
#if defined(_WIN32)
            return "CON";
#else
            return "/dev/zero";
#endif
        }
        // Each cause above returns its own name; this return serves a value outside the
        // enumeration.
        return "";
    }

    // Owned by the fixture and null except in the case of the other opener.
    std::FILE* held = nullptr;
    // Path of the file whose rights were reduced, empty in the other cases.
    std::string readOnly;
};

TEST_P(FailedLoad, KeepsTheSequenceAndPositionInForce) {
    auto player = openPlayer();
    loadNotes(*player, noteBytes({60, 62, 64}));
    // Puts the position at the second note, so the final check can tell a kept position from one
    // set back.
    ASSERT_EQ(kick(*player), std::vector<MidiMessageWord>({noteOn(60)}));
    const std::string name = prepare(GetParam().failure);
    if (GetParam().failure == LoadFailure::ReadOnlyFile) {
        // "r+b" neither creates nor empties the file, so this only asks whether writing is
        // allowed. An account such as root may write in spite of the file's mode; the load would
        // then have no reason to fail.
        std::FILE* writable = std::fopen(readOnly.c_str(), "r+b");
        if (writable != nullptr) {
            std::fclose(writable);
            GTEST_SKIP() << "this account may write to read-only files";
        }
    }
    player->setBool(player_pins::diagnose, true);

    player->setText(player_pins::playFile, name);
    // The name is logged before the open; the loader lines are not.
    EXPECT_EQ(logText(), name + "\n");
    // Two kicks give the rest of the old sequence, the third nothing: neither the notes nor their
    // number changed.
    EXPECT_EQ(kicks(*player, 3), std::vector<MidiMessageWord>({noteOn(62), noteOn(64)}));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedLoad,
    ::testing::Values(FailureCase{"EmptyName", LoadFailure::EmptyName},
                      FailureCase{"MissingFile", LoadFailure::MissingFile},
                      FailureCase{"Folder", LoadFailure::Folder},
                      FailureCase{"HeldByAnotherOpener", LoadFailure::HeldByAnotherOpener},
                      FailureCase{"ReadOnlyFile", LoadFailure::ReadOnlyFile},
                      FailureCase{"TooLongForItsSize", LoadFailure::TooLongForItsSize},
                      FailureCase{"Fifo", LoadFailure::Fifo}, FailureCase{"Device", LoadFailure::Device}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

TEST_F(PlayerTest, AHeldFileLoadsOnceItsHolderLetsGo) {
    auto player = openPlayer();
    testing_support::writeFileBytes(folder.file("take.vargo"), noteBytes({60, 62}));
    std::FILE* held = nullptr;
    ASSERT_EQ(openExclusive(folder.file("take.vargo").c_str(), "a+b", &held), 0);
    player->setText(player_pins::playFile, "take.vargo");
    // The load failed while the file was held, and with no earlier sequence there is nothing to
    // play.
    EXPECT_TRUE(kick(*player).empty());

    std::fclose(held);
    // Closing the other stream does not itself start a load. Setting the same name again does, as
    // each report of an update is a new attempt.
    player->setText(player_pins::playFile, "take.vargo");
    EXPECT_EQ(kicks(*player, 2), std::vector<MidiMessageWord>({noteOn(60), noteOn(62)}));
}

TEST_F(PlayerTest, TheLoaderHoldsTheFileNoLongerThanTheLoad) {
    auto player = openPlayer();
    loadNotes(*player, noteBytes({60, 62}));
    std::FILE* stream = nullptr;
    // An exclusive open succeeds only if the player has already closed its own stream, even though
    // the player still exists.
    EXPECT_EQ(openExclusive(folder.file("notes.vargo").c_str(), "r+b", &stream), 0);
    if (stream != nullptr) {
        std::fclose(stream);
    }
}

// `delivered` is the text handed to the player and `logged` the whole log expected from it,
// including the line feed if there is room for it.
struct LongName {
    const char* name;
    bool terminated;
    std::string delivered;
    std::string logged;
};

class LongFileName : public PlayerTest, public ::testing::WithParamInterface<LongName> {};

TEST_P(LongFileName, IsCutAtTheTextBuffer) {
    auto player = openPlayer();
    player->setBool(player_pins::diagnose, true);
    if (GetParam().terminated) {
        player->setText(player_pins::playFile, GetParam().delivered);
    } else {
        // With no terminator in the text, the player has to stop at its own limit and not look for
        // the end.
        player->setUnterminatedText(player_pins::playFile, GetParam().delivered);
    }
    // No such file: the name line alone.
    EXPECT_EQ(logText(), GetParam().logged);
}

// The limit is 399 characters with the line feed counted in: 398 letters leave room for it, 399
// letters push it out, and 450 letters without a terminator are cut to 399.
INSTANTIATE_TEST_SUITE_P(
    Names, LongFileName,
    ::testing::Values(LongName{"Fits", true, std::string(398, 'n'), std::string(398, 'n') + "\n"},
                      LongName{"LineFeedCut", true, std::string(399, 'n'), std::string(399, 'n')},
                      LongName{"Unterminated", false, std::string(450, 'n'), std::string(399, 'n')}),
    [](const ::testing::TestParamInfo<LongName>& param) { return std::string(param.param.name); });

TEST_F(PlayerTest, WithoutAFileNameRecordNothingHappens) {
    host::InstanceOptions options;
    // Leaves the instance with pins 0 to 6 alone. The loop below reports each of them as updated,
    // and none may be taken for the file name.
    options.pinCount = 7;
    auto player = openPlayer(options);
    player->setBool(player_pins::diagnose, true);
    testing_support::writeFileBytes(folder.file("notes.vargo"), noteBytes({60, 62}));
    for (int32_t pin = 0; pin < 7; ++pin) {
        player->pinStatus(pin, PinStatusUpdated);
    }
    EXPECT_EQ(logText(), "");
}
