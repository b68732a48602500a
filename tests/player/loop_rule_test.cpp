// Where the position goes after each prepared note, with loopit and the step
// range.
#include "player_fixture.h"

// One setting of the loop pins and the notes it should give. `played` is shorter than `kicks`
// where the sequence ends, which shows that the remaining kicks send nothing.
struct LoopCase {
    const char* name;
    int length;
    int16_t loopIt;
    int16_t stepFrom;
    int16_t stepTo;
    int kicks;
    std::vector<int> played;  // note indices, in order
};

class LoopRule : public PlayerTest, public ::testing::WithParamInterface<LoopCase> {};

// The pins are set before the notes are loaded, so the whole run from note 0 is under the rule
// being tested.
TEST_P(LoopRule, PlaysTheNotesInOrder) {
    const LoopCase& c = GetParam();
    auto player = openPlayer();
    player->setEnum(player_pins::loopIt, c.loopIt);
    player->setEnum(player_pins::stepFrom, c.stepFrom);
    player->setEnum(player_pins::stepTo, c.stepTo);
    loadNotes(*player, countingNotes(c.length));
    EXPECT_EQ(kicks(*player, c.kicks), countingNoteOns(c.played));
}

// The first pass starts at note 0 whatever step_from says; step_from counts only on going back.
// With six notes and the range 2 to 3, notes 0 to 3 play and then 2 and 3 repeat. Going back leads
// to step_from only if it lies below the end of the loop, which is step_to or the last note;
// otherwise it leads to 0. So a range never shrinks to a single repeated note: 3 to 3 plays 0 to 3
// again.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoopRule,
    ::testing::Values(
        // Step range: step_to is set and within the sequence.
        LoopCase{"RangeRepeatsFromStepFrom", 6, 1, 2, 3, 8, {0, 1, 2, 3, 2, 3, 2, 3}},
        LoopCase{"RangeEndingAtTheLastNote", 4, 1, 1, 3, 7, {0, 1, 2, 3, 1, 2, 3}},
        LoopCase{"RangeWithStepFromZeroRestartsAtZero", 6, 1, 0, 2, 7, {0, 1, 2, 0, 1, 2, 0}},
        LoopCase{"RangeWithStepFromAtStepToRestartsAtZero", 6, 1, 3, 3, 9, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
        LoopCase{"RangeWithStepFromAboveStepToRestartsAtZero", 6, 1, 4, 2, 7, {0, 1, 2, 0, 1, 2, 0}},
        // Whole sequence: step_to is 0 or past the last note.
        LoopCase{"WholeSequenceFromStepFrom", 4, 1, 1, 0, 8, {0, 1, 2, 3, 1, 2, 3, 1}},
        LoopCase{"WholeSequenceFromZero", 4, 1, 0, 0, 6, {0, 1, 2, 3, 0, 1}},
        LoopCase{"StepToPastTheSequence", 4, 1, 2, 10, 7, {0, 1, 2, 3, 2, 3, 2}},
        LoopCase{"StepToAtTheRangeTop", 4, 1, 2, 2000, 7, {0, 1, 2, 3, 2, 3, 2}},
        LoopCase{"StepFromAtTheLastNoteRestartsAtZero", 4, 1, 3, 0, 9, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
        LoopCase{"StepFromPastTheSequenceRestartsAtZero", 4, 1, 9, 0, 5, {0, 1, 2, 3, 0}},
        LoopCase{"TwoNotesWithStepFromOne", 2, 1, 1, 0, 6, {0, 1, 0, 1, 0, 1}},
        // step_to is compared as an unsigned 32-bit number.
        LoopCase{"NegativeStepToMeansTheWholeSequence", 4, 1, 0, -1, 6, {0, 1, 2, 3, 0, 1}},
        // Looping is on only at exactly 1.
        LoopCase{"LoopOffEndsTheSequence", 3, 0, 1, 2, 5, {0, 1, 2}},
        LoopCase{"LoopItTwoIsOff", 3, 2, 0, 0, 5, {0, 1, 2}}),
    [](const ::testing::TestParamInfo<LoopCase>& param) { return std::string(param.param.name); });

TEST_F(PlayerTest, APositionAboveALoweredStepToPlaysItsNoteThenGoesBack) {
    auto player = openPlayer();
    player->setEnum(player_pins::loopIt, 1);
    player->setEnum(player_pins::stepFrom, 1);
    loadNotes(*player, countingNotes(8));
    // Leaves the position at 4, above the step_to of 2 set next.
    ASSERT_EQ(kicks(*player, 4), countingNoteOns({0, 1, 2, 3}));
    player->setEnum(player_pins::stepTo, 2);
    // Note 4 still plays, and then the position goes to step_from. The test for the end of the
    // range must therefore be "at or above" step_to: with a test for equality, notes 5, 6 and 7
    // would follow.
    EXPECT_EQ(kicks(*player, 5), countingNoteOns({4, 1, 2, 1, 2}));
}
