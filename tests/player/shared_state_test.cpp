// What the players of one process share: one sequence, one position, one
// prepared note and one kick arming.
#include "player_fixture.h"

namespace {
using Messages = std::vector<MidiMessageWord>;
}  // namespace

TEST_F(PlayerTest, TwoPlayersStepOneSequenceFromOnePosition) {
    auto first = openPlayer();
    auto second = openPlayer();
    loadNotes(*first, countingNotes(5));
    // The kicks alternate between the players, yet the notes run 0, 1, 2: each kick moves the
    // position for both.
    EXPECT_EQ(kick(*first), countingNoteOns({0}));
    EXPECT_EQ(kick(*second), countingNoteOns({1}));
    EXPECT_EQ(kick(*first), countingNoteOns({2}));
    // One player's KICK arms and its call prepares; the other's edge sends.
    runBlock(*first, high, low, low);
    // Note 3 was prepared in the first player's call but leaves through the second, whose own list
    // therefore reads 1, 3.
    runBlock(*second, high, low, high);
    EXPECT_EQ(sent(*second), countingNoteOns({1, 3}));
}

TEST_F(PlayerTest, ALoadThroughOnePlayerRewindsEveryPlayer) {
    auto first = openPlayer();
    auto second = openPlayer();
    loadNotes(*first, countingNotes(5));
    // Moves the shared position to note 2, so that note 0 below can only come from the second
    // load.
    kicks(*second, 2);
    loadNotes(*first, countingNotes(5));
    EXPECT_EQ(kick(*second), countingNoteOns({0}));
}

TEST_F(PlayerTest, APlayerCreatedAfterALoadPlaysThatSequence) {
    auto first = openPlayer();
    loadNotes(*first, countingNotes(3));
    auto later = openPlayer();
    EXPECT_EQ(kicks(*later, 3), countingNoteOns({0, 1, 2}));
}

// Note 0 was already taken from the sequence when it was prepared. Dropping it does not step back,
// so the next kick plays note 1.
TEST_F(PlayerTest, OpeningAnotherPlayerDropsThePreparedNote) {
    auto first = openPlayer();
    loadNotes(*first, countingNotes(3));
    runBlock(*first, high, low, high);  // not armed yet: note 0 is prepared and waits
    auto second = openPlayer();
    EXPECT_EQ(kick(*first), countingNoteOns({1}));
}

TEST_F(PlayerTest, OpeningAnotherPlayerKeepsTheKickArmed) {
    auto first = openPlayer();
    loadNotes(*first, countingNotes(3));
    // Arms with PLAY low, so no note is prepared that the second open could drop. Had the arming
    // been lost, the high KICK below would send nothing, as in the test before.
    runBlock(*first, low, low, low);
    auto second = openPlayer();
    runBlock(*first, high, low, high);
    EXPECT_EQ(sent(*first), countingNoteOns({0}));
}

// The position outlives the players: after both are closed, a third goes on with note 1. The
// fixture keeps the library loaded throughout.
TEST_F(PlayerTest, DestroyingPlayersKeepsTheSequenceAndPosition) {
    auto first = openPlayer();
    auto second = openPlayer();
    loadNotes(*first, countingNotes(3));
    EXPECT_EQ(first->close(), 1);
    EXPECT_EQ(kick(*second), countingNoteOns({0}));
    second->close();
    auto third = openPlayer();
    EXPECT_EQ(kick(*third), countingNoteOns({1}));
}

TEST_F(PlayerTest, WithoutAMidiOutRecordAKickStepsButSendsNothing) {
    host::InstanceOptions options;
    // Ten pins cover indices 0 to 9, and MIDI Out is index 10, so this instance has no record to
    // send through.
    options.pinCount = 10;
    auto silent = openPlayer(options);
    auto player = openPlayer();
    player->setEnum(player_pins::nextNoteOff, 1);
    silent->setEnum(player_pins::nextNoteOff, 1);
    loadNotes(*player, countingNotes(3));
    EXPECT_TRUE(kick(*silent).empty());
    // With nothing to send, the player must not even ask the host for the time.
    EXPECT_EQ(silent->blockStartTimeRequests, 0);
    EXPECT_EQ(kick(*player), Messages({noteOn(61), noteOff(61)}));
}
