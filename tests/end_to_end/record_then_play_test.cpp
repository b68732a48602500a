// Both libraries together, meeting only in the note file.
#include <gtest/gtest.h>

#include "host_instance.h"
#include "module_signals.h"
#include "player_pins.h"
#include "recorder_pins.h"
#include "module_properties.h"
#include "module_under_test.h"
#include "test_folder.h"

namespace {

// Loads both modules afresh and opens one instance of each, so that the shared gate, sequence and
// position start from their initial values in each test.
class RecordThenPlay : public ::testing::Test {
protected:
    void SetUp() override {
        recorderLibrary = testing_support::loadFreshModule(testing_support::recorderModuleName);
        playerLibrary = testing_support::loadFreshModule(testing_support::playerModuleName);
        ASSERT_NE(recorderLibrary, nullptr);
        ASSERT_NE(playerLibrary, nullptr);
        host::readModuleProperties(recorderLibrary->entries());
        host::readModuleProperties(playerLibrary->entries());
        recorder = std::make_unique<host::HostInstance>(recorderLibrary->entries());
        player = std::make_unique<host::HostInstance>(playerLibrary->entries());
        recorder->open();
        player->open();
    }

    void record(const std::vector<int>& notes) {
        // The gate is sampled by the process call, not by setting the pin, so one block must run
        // before the first note.
        recorder->setAudio(recorder_pins::rec, 1.0f);
        recorder->process(0);
        for (int note : notes) {
            recorder->midi(noteOn(note, 90));
            // A note-off of the same pitch, which the recorder must leave out of the file.
            recorder->midi(midiWord(0x80, note, 0));
        }
    }

    // Note numbers of the note-ons the player sends for `count` kicks.
    std::vector<int> playedNotes(int count) {
        player->sentMidi.clear();
        player->setAudio(player_pins::play, 1.0f);
        for (int i = 0; i < count; ++i) {
            // One kick takes two blocks: the low one arms KICK and prepares the note, the high one
            // sends it.
            player->setAudio(player_pins::kick, 0.0f);
            player->process(0);
            player->setAudio(player_pins::kick, 1.0f);
            player->process(0);
        }
        std::vector<int> notes;
        for (const host::SentMidi& message : player->sentMidi) {
            if ((message.message & 0xF0) == 0x90) {
                notes.push_back((message.message >> 8) & 0xFF);
            }
        }
        return notes;
    }

    testing_support::ScratchFolder folder;
    // Members are destroyed in reverse order, so the instances go before the libraries whose code
    // their destructors run.
    std::unique_ptr<host::ModuleFile> recorderLibrary;
    std::unique_ptr<host::ModuleFile> playerLibrary;
    std::unique_ptr<host::HostInstance> recorder;
    std::unique_ptr<host::HostInstance> player;
};

}  // namespace

TEST_F(RecordThenPlay, ThePlayerSendsExactlyTheRecordedNotesInOrder) {
    // 10, 26 and 0 are notes like the rest here; a text-mode stream on Windows would alter the
    // line feed and Ctrl-Z bytes.
    const std::vector<int> melody = {60, 62, 64, 65, 67, 10, 26, 0, 127};
    recorder->setText(recorder_pins::outFile, "melody.vargo");
    record(melody);
    // The only recorder closes the file as it goes, which writes out its buffered notes and lets
    // the player open it.
    recorder->close();

    player->setText(player_pins::playFile, "melody.vargo");
    // Twelve kicks for nine notes: the last three must send nothing, since looping is off.
    EXPECT_EQ(playedNotes(static_cast<int>(melody.size()) + 3), melody);
}

TEST_F(RecordThenPlay, AFileTheRecorderHoldsCannotBeLoadedUntilItMovesOn) {
    recorder->setText(recorder_pins::outFile, "take.vargo");
    record({50, 52, 54});
    player->setBool(player_pins::diagnose, true);
    player->setText(player_pins::playFile, "take.vargo");
    // The pin's text is logged before the load, and the missing flang and last_take lines show
    // that the load failed.
    EXPECT_EQ(testing_support::readDiagnosticsLog(), "take.vargo\n");
    EXPECT_TRUE(playedNotes(3).empty());

    // Taking a new file closes the old one, so its three notes are now on disk and it can be
    // opened.
    recorder->setText(recorder_pins::outFile, "next.vargo");
    player->setText(player_pins::playFile, "take.vargo");
    EXPECT_EQ(playedNotes(4), std::vector<int>({50, 52, 54}));
}
