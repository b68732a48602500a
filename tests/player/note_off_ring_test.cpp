// The delay ring: which note-off each kick sends after its note-on, and when;
// a repeated pitch ends the earlier note first.
#include "player_fixture.h"

namespace {

// Notes of the counting sequence by index.
MidiMessageWord on(int index) { return noteOn(60 + index); }
// Takes the same index as `on`, so on(3) and off(3) are the two ends of one note, number 63.
MidiMessageWord off(int index) { return noteOff(60 + index); }

using Messages = std::vector<MidiMessageWord>;

}  // namespace

// One ring length and the full list of messages expected over the given kicks, in sending order.
struct RingCase {
    const char* name;
    int16_t nextNoteOff;
    int kicks;
    Messages sent;
};

class NoteOffRing : public PlayerTest, public ::testing::WithParamInterface<RingCase> {};

// A kick sends its note-on first and then the note-off that has come due, if there is one. Early
// kicks with a longer ring therefore send a note-on alone.
TEST_P(NoteOffRing, DelaysEachNoteOffByItsKicks) {
    auto player = openPlayer();
    player->setEnum(player_pins::nextNoteOff, GetParam().nextNoteOff);
    loadNotes(*player, countingNotes(8));
    EXPECT_EQ(kicks(*player, GetParam().kicks), GetParam().sent);
}

// A setting of n sends a note's end n - 1 kicks after its start: with 3, note 0 starts on the
// first kick and ends on the third. Zero and negative values send no note-offs at all.
INSTANTIATE_TEST_SUITE_P(
    Lengths, NoteOffRing,
    ::testing::Values(RingCase{"Off", 0, 3, {on(0), on(1), on(2)}},
                      RingCase{"NegativeIsOff", -1, 2, {on(0), on(1)}},
                      RingCase{"SameKick", 1, 2, {on(0), off(0), on(1), off(1)}},
                      RingCase{"NextKick", 2, 3, {on(0), on(1), off(0), on(2), off(1)}},
                      RingCase{"TwoKicksLater", 3, 4, {on(0), on(1), on(2), off(0), on(3), off(1)}}),
    [](const ::testing::TestParamInfo<RingCase>& param) { return std::string(param.param.name); });

class WholeRing : public PlayerTest, public ::testing::WithParamInterface<int16_t> {};

TEST_P(WholeRing, EndsTheNoteSentNineteenKicksEarlier) {
    auto player = openPlayer();
    player->setEnum(player_pins::nextNoteOff, GetParam());
    loadNotes(*player, countingNotes(25));
    Messages expected;
    // While the ring goes round for the first time, the slots reached are still empty, so 19 kicks
    // send note-ons alone. The twentieth comes back to slot 0, where note 0's end is waiting.
    for (int i = 0; i < 19; ++i) {
        expected.push_back(on(i));
    }
    EXPECT_EQ(kicks(*player, 19), expected);
    EXPECT_EQ(kick(*player), Messages({on(19), off(0)}));
    EXPECT_EQ(kick(*player), Messages({on(20), off(1)}));
}

// Values past the ring's twenty slots use the whole ring.
INSTANTIATE_TEST_SUITE_P(NextNoteOff, WholeRing, ::testing::Values(int16_t{20}, int16_t{21}, int16_t{32767}),
                         [](const ::testing::TestParamInfo<int16_t>& param) {
                             return "NextNoteOff" + std::to_string(param.param);
                         });

TEST_F(PlayerTest, LoweringNextNoteOffWrapsTheRingAndStrandsTheHigherSlots) {
    auto player = openPlayer();
    player->setEnum(player_pins::nextNoteOff, 20);
    loadNotes(*player, countingNotes(30));
    kicks(*player, 12);  // ringIndex is now 12
    player->setEnum(player_pins::nextNoteOff, 5);
    // Note 12's note-off goes into slot 12; the kick wraps to slot 0.
    EXPECT_EQ(kick(*player), Messages({on(12), off(0)}));
    // The ring now turns in slots 0 to 4. Their old note-offs go out while those of notes 13 to 17
    // take their places, so the kick after these four comes round to note 13. Slots 5 and up are
    // not reached.
    EXPECT_EQ(kicks(*player, 4), Messages({on(13), off(1), on(14), off(2), on(15), off(3), on(16), off(4)}));
    EXPECT_EQ(kick(*player), Messages({on(17), off(13)}));

    player->setEnum(player_pins::nextNoteOff, 20);
    // With the longer ring, four more kicks send what slots 1 to 4 hold, the ends of notes 14 to
    // 17.
    EXPECT_EQ(kicks(*player, 4), Messages({on(18), off(14), on(19), off(15), on(20), off(16), on(21), off(17)}));
    // Slot 5 still holds note 5's note-off.
    EXPECT_EQ(kick(*player), Messages({on(22), off(5)}));
}

// A note of the pitch of one whose note-off still waits in the ring: that
// note-off goes out first, right before the note-on, and its slot is emptied,
// so that the new note sounds until its own note-off.
struct RepeatCase {
    const char* name;
    int16_t nextNoteOff;
    std::vector<int> notes;
    Messages sent;
};

class RepeatedPitch : public PlayerTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatedPitch, EndsTheEarlierNoteBeforeTheNewOne) {
    auto player = openPlayer();
    player->setEnum(player_pins::nextNoteOff, GetParam().nextNoteOff);
    std::string bytes;
    for (const int note : GetParam().notes) {
        bytes += static_cast<char>(note);
    }
    loadNotes(*player, bytes);
    EXPECT_EQ(kicks(*player, static_cast<int>(GetParam().notes.size())), GetParam().sent);
}

Messages withTwentyKicksAfterARepeat() {
    // 60 61 60, then counting on from 63: the repeat ends note 0 at kick 3,
    // so kick 20, which reaches note 0's slot, sends no note-off.
    Messages sent = {noteOn(60), noteOn(61), noteOff(60), noteOn(60)};
    for (int kick = 4; kick <= 20; ++kick) {
        sent.push_back(noteOn(59 + kick));
    }
    sent.push_back(noteOn(80));
    sent.push_back(noteOff(61));
    return sent;
}

std::vector<int> twentyOneNotesWithARepeat() {
    std::vector<int> notes = {60, 61, 60};
    for (int note = 63; note <= 80; ++note) {
        notes.push_back(note);
    }
    return notes;
}

INSTANTIATE_TEST_SUITE_P(
    Rings, RepeatedPitch,
    ::testing::Values(
        RepeatCase{"SameKickKeepsItsOrder", 1, {60, 60}, {noteOn(60), noteOff(60), noteOn(60), noteOff(60)}},
        RepeatCase{"NextKick",
                   2,
                   {60, 60, 60, 64, 64, 67},
                   {noteOn(60), noteOff(60), noteOn(60), noteOff(60), noteOn(60), noteOn(64), noteOff(60),
                    noteOff(64), noteOn(64), noteOn(67), noteOff(64)}},
        RepeatCase{"TwoKicksLater",
                   3,
                   {60, 60, 60, 60},
                   {noteOn(60), noteOff(60), noteOn(60), noteOff(60), noteOn(60), noteOff(60), noteOn(60)}},
        RepeatCase{"XYX",
                   3,
                   {60, 62, 60, 62, 64},
                   {noteOn(60), noteOn(62), noteOff(60), noteOn(60), noteOff(62), noteOn(62), noteOn(64),
                    noteOff(60)}},
        RepeatCase{"WholeRing", 20, twentyOneNotesWithARepeat(), withTwentyKicksAfterARepeat()}),
    [](const ::testing::TestParamInfo<RepeatCase>& param) { return std::string(param.param.name); });

TEST_F(PlayerTest, ARepeatEndsOnlyNoteOffsInTheSlotsInUse) {
    auto player = openPlayer();
    player->setEnum(player_pins::nextNoteOff, 20);
    std::string bytes = countingNotes(12) + noteBytes({61, 67, 90});
    loadNotes(*player, bytes);
    kicks(*player, 12);  // ringIndex is now 12, slots 0 to 11 hold notes 60 to 71
    player->setEnum(player_pins::nextNoteOff, 5);
    // 61 waits in slot 1, within the five slots in use: it ends first, and
    // the kick wraps to slot 0 as before.
    EXPECT_EQ(kick(*player), Messages({noteOff(61), noteOn(61), noteOff(60)}));
    // 67 waits in slot 7, which the ring no longer reaches; slot 1, emptied,
    // sends nothing.
    EXPECT_EQ(kick(*player), Messages({noteOn(67)}));
    EXPECT_EQ(kick(*player), Messages({noteOn(90), noteOff(62)}));
}

TEST_F(PlayerTest, EachMessageAsksTheHostForItsTimeAndGoesOutOnMidiOut) {
    auto player = openPlayer();
    player->setEnum(player_pins::nextNoteOff, 1);
    loadNotes(*player, countingNotes(3));
    player->clock = 5000;
    runBlock(*player, high, low, low);
    // The first block prepares the note without sending it, so the host is not asked for a time
    // yet.
    EXPECT_EQ(player->blockStartTimeRequests, 0);
    runBlock(*player, high, low, high);
    EXPECT_EQ(player->blockStartTimeRequests, 2);
    ASSERT_EQ(player->sentMidi.size(), 2u);
    for (const host::SentMidi& midi : player->sentMidi) {
        EXPECT_EQ(midi.pin, player_pins::midiOut);
        // The second block starts 64 after the first, at 5064. Both messages carry the time of the
        // block that sends them, not of the one that prepared the note.
        EXPECT_EQ(midi.time, 5064);
    }
}

TEST_F(PlayerTest, OpenClearsRingIndexAndTheFirstSlotOnly) {
    auto other = openPlayer();
    auto player = openPlayer();
    player->setEnum(player_pins::nextNoteOff, 2);
    loadNotes(*player, countingNotes(10));
    // Leaves ringIndex at 1, slot 0 with note 2's note-off, slot 1 with note 1's.
    ASSERT_EQ(kicks(*player, 3), Messages({on(0), on(1), off(0), on(2), off(1)}));
    player->dispatch(ModOpOpen);
    // The list keeps what was sent before the reopening, so the check below starts from this
    // count.
    const size_t sentBefore = player->sentMidi.size();

    // Notes prepared in the other player's calls go out with this one's kicks
    // and note-offs from this one's ring.
    runBlock(*other, high, low, kickHold);
    kick(*player);
    runBlock(*other, high, low, kickHold);
    player->setEnum(player_pins::nextNoteOff, 1);
    kick(*player);

    const Messages all = sent(*player);
    // The index restarts at 0, so the first kick moves to slot 1, whose note-off for note 1
    // outlived the open. The second, with a ring of one, returns to slot 0 and sends no note-off:
    // note 2's was cleared. The ends of notes 3 and 4 are missing too, as those notes were
    // prepared in the other player's calls.
    EXPECT_EQ(Messages(all.begin() + static_cast<std::ptrdiff_t>(sentBefore), all.end()),
              Messages({on(3), off(1), on(4)}));
    EXPECT_TRUE(other->sentMidi.empty());
}
