// The sequencer's gates, its note messages and its state from call to call.
#include <cmath>
#include <cstring>
#include <limits>

#include "player_fixture.h"

// One note's inputs and the two words expected for it. The status is the lowest byte, then the
// note, then the velocity: 0x373C90 is velocity 0x37 (55), note 0x3C (60) and status 0x90.
struct NoteWordCase {
    const char* name;
    int noteByte;
    int16_t velocity;
    int16_t channel;
    uint32_t on;
    uint32_t off;
};

class NoteWord : public PlayerTest, public ::testing::WithParamInterface<NoteWordCase> {};

// With next noteoff at 1, the note-on and its note-off leave in the same kick, so one kick yields
// both words to compare.
TEST_P(NoteWord, IsBuiltByAddition) {
    const NoteWordCase& c = GetParam();
    auto player = openPlayer();
    player->setEnum(player_pins::velocity, c.velocity);
    player->setEnum(player_pins::channel, c.channel);
    player->setEnum(player_pins::nextNoteOff, 1);
    loadNotes(*player, noteBytes({c.noteByte, 60}));
    EXPECT_EQ(kick(*player), std::vector<MidiMessageWord>({static_cast<MidiMessageWord>(c.on),
                                                           static_cast<MidiMessageWord>(c.off)}));
}

// The words follow status + channel + note * 256 + velocity * 65536, with the note byte taken as
// signed. Channel 16 turns 0x90 into 0xA0. Byte 144 counts as -112, which takes 0x7000 away:
// 0x370000 - 0x7000 + 0x90 = 0x369090. With velocity 0 there is nothing to borrow from, so the
// result goes negative and reads 0xFFFF9090.
INSTANTIATE_TEST_SUITE_P(
    Words, NoteWord,
    ::testing::Values(NoteWordCase{"Note60", 60, 55, 0, 0x373C90, 0x373C80},
                      NoteWordCase{"ChannelAddsToTheStatus", 60, 55, 9, 0x373C99, 0x373C89},
                      NoteWordCase{"LastChannel", 60, 127, 15, 0x7F3C9F, 0x7F3C8F},
                      NoteWordCase{"ChannelPastTheRangeSpills", 60, 55, 16, 0x373CA0, 0x373C90},
                      NoteWordCase{"VelocityZero", 60, 0, 0, 0x003C90, 0x003C80},
                      NoteWordCase{"HighNoteByteBorrowsFromTheVelocity", 144, 55, 0, 0x369090, 0x369080},
                      NoteWordCase{"HighNoteByteWithVelocityZero", 144, 0, 0, 0xFFFF9090u, 0xFFFF9080u},
                      NoteWordCase{"NoteByte255", 255, 55, 0, 0x36FF90, 0x36FF80}),
    [](const ::testing::TestParamInfo<NoteWordCase>& param) { return std::string(param.param.name); });

// KICK appears twice because it has two separate tests: a sample above 0.2 fires, and one below
// 0.2 arms the next firing.
enum class Gate { Play, Stop, KickFire, KickArm };

// One sample put on one gate; counts tells whether the gate is expected to react to it.
struct ThresholdCase {
    const char* name;
    Gate gate;
    float sample;
    bool counts;
};

class Threshold : public PlayerTest, public ::testing::WithParamInterface<ThresholdCase> {
protected:
    // Whether the sample, on the gate under test, has its effect.
    bool gateReacts(host::HostInstance& player, Gate gate, float sample) {
        switch (gate) {
        // KICK gets a plain low and high, so only the PLAY sample decides whether a note is
        // prepared and sent.
        case Gate::Play:
            runBlock(player, sample, low, low);
            runBlock(player, sample, low, high);
            return !player.sentMidi.empty();
        case Gate::Stop:
            // Sends 60 first, so the position stands at 62. If the sample counts as STOP, the last
            // block sends 60 again, otherwise 62. This kick also ensures that the list is not
            // empty when its last entry is read.
            kick(player);
            runBlock(player, high, sample, low);
            runBlock(player, high, low, high);
            // Rewound: the first note again.
            return sent(player).back() == noteOn(60);
        // The first block prepares a note and arms, so the sample on KICK is all that is left to
        // decide.
        case Gate::KickFire:
            runBlock(player, high, low, low);
            runBlock(player, high, low, sample);
            return !player.sentMidi.empty();
        // The kick spends the arming and leaves KICK high. Only if the sample arms again does the
        // last block send a second message, so the list holds 2 with arming and 1 without.
        case Gate::KickArm:
            kick(player);
            runBlock(player, high, low, sample);
            runBlock(player, high, low, high);
            return player.sentMidi.size() == 2;
        }
        // Reached only by a value outside the four enumerators.
        return false;
    }
};

// A fresh player and three notes for each case, so that 60 and 62 tell a rewound sequence from one
// that went on.
TEST_P(Threshold, DecidesStrictly) {
    auto player = openPlayer();
    loadNotes(*player, noteBytes({60, 62, 64}));
    EXPECT_EQ(gateReacts(*player, GetParam().gate, GetParam().sample), GetParam().counts);
}

namespace {
// The floats directly next to 0.2f on either side. With no value in between, these cases tell a
// strict comparison from one that includes the threshold.
const float belowKickThreshold = std::nextafter(0.2f, 0.0f);
const float aboveKickThreshold = std::nextafter(0.2f, 1.0f);
// Each ordered comparison with NaN is false, so a NaN must neither play, stop, fire nor arm. A
// test written the other way round, such as "not below 0.2", would let it through.
const float notANumber = std::numeric_limits<float>::quiet_NaN();
}  // namespace

// Exactly 0.2 is high for PLAY and STOP, but on KICK it neither fires nor arms.
INSTANTIATE_TEST_SUITE_P(
    Samples, Threshold,
    ::testing::Values(ThresholdCase{"PlayAtPoint2IsHigh", Gate::Play, 0.2f, true},
                      ThresholdCase{"PlayJustBelowIsLow", Gate::Play, belowKickThreshold, false},
                      ThresholdCase{"PlayNaNIsLow", Gate::Play, notANumber, false},
                      ThresholdCase{"StopAtPoint2IsHigh", Gate::Stop, 0.2f, true},
                      ThresholdCase{"StopJustBelowIsLow", Gate::Stop, belowKickThreshold, false},
                      ThresholdCase{"StopNaNIsLow", Gate::Stop, notANumber, false},
                      ThresholdCase{"KickAtPoint2DoesNotFire", Gate::KickFire, 0.2f, false},
                      ThresholdCase{"KickJustAboveFires", Gate::KickFire, aboveKickThreshold, true},
                      ThresholdCase{"KickNaNDoesNotFire", Gate::KickFire, notANumber, false},
                      ThresholdCase{"KickAtPoint2DoesNotArm", Gate::KickArm, 0.2f, false},
                      ThresholdCase{"KickJustBelowArms", Gate::KickArm, belowKickThreshold, true},
                      ThresholdCase{"KickNaNDoesNotArm", Gate::KickArm, notANumber, false}),
    [](const ::testing::TestParamInfo<ThresholdCase>& param) { return std::string(param.param.name); });

TEST_F(PlayerTest, AHeldKickSendsOneNotePerRisingEdge) {
    auto player = openPlayer();
    loadNotes(*player, noteBytes({60, 62, 64}));
    runBlock(*player, high, low, low);
    runBlock(*player, high, low, high);
    EXPECT_EQ(sent(*player), std::vector<MidiMessageWord>({noteOn(60)}));
    // KICK stays high for three more blocks. The first firing used up the arming, so none of them
    // may send.
    for (int block = 0; block < 3; ++block) {
        runBlock(*player, high, low, high);
    }
    EXPECT_EQ(player->sentMidi.size(), 1u);
    // The low block arms again but sends nothing itself; note 62 goes out with the next high one.
    runBlock(*player, high, low, low);
    EXPECT_EQ(player->sentMidi.size(), 1u);
    runBlock(*player, high, low, high);
    EXPECT_EQ(sent(*player), std::vector<MidiMessageWord>({noteOn(60), noteOn(62)}));
}

TEST_F(PlayerTest, ANoteIsPreparedAndSentInOneCall) {
    auto player = openPlayer();
    loadNotes(*player, noteBytes({60, 62, 64}));
    runBlock(*player, low, low, low);  // arms while PLAY is low
    EXPECT_TRUE(player->sentMidi.empty());
    // No note was prepared while PLAY was low, so this single call has to take note 60 and send
    // it.
    runBlock(*player, high, low, high);
    EXPECT_EQ(sent(*player), std::vector<MidiMessageWord>({noteOn(60)}));
}

TEST_F(PlayerTest, StopDropsAPreparedNoteAndItsNoteOff) {
    auto player = openPlayer();
    player->setEnum(player_pins::nextNoteOff, 2);
    loadNotes(*player, noteBytes({60, 62, 64}));
    kick(*player);
    runBlock(*player, high, low, low);    // prepares 62
    runBlock(*player, high, high, high);  // STOP wins over PLAY and KICK
    EXPECT_EQ(sent(*player), std::vector<MidiMessageWord>({noteOn(60)}));
    // From the first note again; the note-off already in the ring goes out,
    // before the note-on, as it ends the earlier note of the same pitch.
    EXPECT_EQ(kick(*player), std::vector<MidiMessageWord>({noteOff(60), noteOn(60)}));
}

TEST_F(PlayerTest, StopWithPlayPreparesNothingButKickStillArms) {
    auto player = openPlayer();
    loadNotes(*player, noteBytes({60, 62, 64}));
    kick(*player);
    // STOP keeps the position at the start and no note is prepared, while the low KICK still arms.
    // The second such block shows that repeating this changes nothing.
    runBlock(*player, high, high, low);
    runBlock(*player, high, high, low);
    EXPECT_EQ(player->sentMidi.size(), 1u);
    // There is no low block before this one, so it fires only thanks to the arming made under
    // STOP, and it plays 60 and not 62.
    runBlock(*player, high, low, high);
    EXPECT_EQ(sent(*player), std::vector<MidiMessageWord>({noteOn(60), noteOn(60)}));
}

TEST_F(PlayerTest, PlayLowPausesWithTheNoteWaiting) {
    auto player = openPlayer();
    loadNotes(*player, noteBytes({60, 62, 64}));
    kick(*player);
    runBlock(*player, high, low, low);  // prepares 62
    // With PLAY low, the following high, low and high KICK samples neither send note 62 nor step
    // past it.
    runBlock(*player, low, low, high);
    runBlock(*player, low, low, low);
    runBlock(*player, low, low, high);
    EXPECT_EQ(player->sentMidi.size(), 1u);
    // Sends 62 although KICK was already high in the block before: a high KICK during the pause
    // does not use up the arming.
    runBlock(*player, high, low, high);
    EXPECT_EQ(kick(*player), std::vector<MidiMessageWord>({noteOn(64)}));
    EXPECT_EQ(sent(*player), std::vector<MidiMessageWord>({noteOn(60), noteOn(62), noteOn(64)}));
}

TEST_F(PlayerTest, PlayingEndsAfterTheLastNoteUntilStop) {
    auto player = openPlayer();
    player->setEnum(player_pins::nextNoteOff, 2);
    loadNotes(*player, countingNotes(3));
    // The five kicks send 60, then 61 with the note-off of 60, then 62 with the note-off of 61,
    // then twice nothing. The note-off of 62 is missing because no further note steps the ring.
    EXPECT_EQ(kicks(*player, 5), std::vector<MidiMessageWord>({noteOn(60), noteOn(61), noteOff(60), noteOn(62),
                                                               noteOff(61)}));
    player->setEnum(player_pins::loopIt, 1);
    // Turning loopit on after the end does not restart the sequence; it takes the STOP below.
    EXPECT_TRUE(kick(*player).empty());
    runBlock(*player, high, high, low);
    // The last note's note-off has waited in the ring.
    EXPECT_EQ(kick(*player), std::vector<MidiMessageWord>({noteOn(60), noteOff(62)}));
}

TEST_F(PlayerTest, OnlyTheSampleAtTheOffsetCountsAndTimesCarryNoOffset) {
    auto player = openPlayer();
    loadNotes(*player, noteBytes({60, 62}));
    player->clock = 1000;
    // Every sample but number 17 holds the opposite level. A player that read sample 0 would see
    // PLAY low and KICK high in the first call and send nothing in either call.
    player->setAudio(player_pins::play, low);
    player->audio(player_pins::play)[17] = high;
    player->setAudio(player_pins::kick, high);
    player->audio(player_pins::kick)[17] = low;
    player->process(17);
    player->setAudio(player_pins::kick, low);
    player->audio(player_pins::kick)[17] = high;
    player->process(17);
    ASSERT_EQ(player->sentMidi.size(), 1u);
    EXPECT_EQ(player->sentMidi[0].message, noteOn(60));
    // The message leaves in the second block, 64 after the starting clock of 1000. With the sample
    // offset added the time would be 1081.
    EXPECT_EQ(player->sentMidi[0].time, 1064);
}

TEST_F(PlayerTest, UnconnectedGatesReadAsSilence) {
    auto player = openPlayer();
    loadNotes(*player, noteBytes({60, 62, 64}));
    // Asks the player for the place where it keeps a gate's buffer pointer, so that the test can
    // set that pointer to null and later put it back.
    auto gateVariable = [&](int32_t pin) {
        SEPinInfo info{};
        player->dispatch(ModOpGetPinInfo, pin, 0, &info);
        return static_cast<float**>(info.variable);
    };
    // Saved so that KICK can be connected again below.
    float* const kickBuffer = *gateVariable(player_pins::kick);
    *gateVariable(player_pins::stop) = nullptr;
    *gateVariable(player_pins::kick) = nullptr;
    runBlock(*player, high, high, high);  // STOP and KICK read as 0: prepares and arms
    EXPECT_TRUE(player->sentMidi.empty());

    *gateVariable(player_pins::kick) = kickBuffer;
    // STOP is still unconnected, so its high sample goes unseen, while KICK is back and fires.
    runBlock(*player, high, high, high);
    EXPECT_EQ(sent(*player), std::vector<MidiMessageWord>({noteOn(60)}));

    *gateVariable(player_pins::play) = nullptr;
    // A full KICK edge with PLAY unconnected: PLAY reads as low, so the count stays at 1.
    runBlock(*player, high, low, low);
    runBlock(*player, high, low, high);
    EXPECT_EQ(player->sentMidi.size(), 1u);
}
