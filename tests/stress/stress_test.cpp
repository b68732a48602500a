// Many recorders and players in one process over thousands of blocks: what
// they record reaches the files note for note, and what they play follows
// the files in order.
#include <gtest/gtest.h>

#include "test_folder.h"
#include "stress_patch.h"

namespace {

constexpr int steps = 20000;

class Stress : public ::testing::TestWithParam<uint32_t> {};

TEST_P(Stress, EveryRecordedNoteIsKeptAndPlayedInOrder) {
    testing_support::ScratchFolder folder;
    StressPatch patch(GetParam());
    for (int step = 0; step < steps && !HasFailure(); ++step) {
        patch.step();
    }
    patch.closeEverything();
    patch.checkNoteFiles();
    // The run has really recorded, loaded and played.
    EXPECT_GT(patch.instancesMade(), 500u);
    EXPECT_GT(patch.blocksRun(), 10000u);
    EXPECT_GT(patch.notesRecorded(), 300u);
    EXPECT_GT(patch.loadsDone(), 300u);
    EXPECT_GT(patch.notesPlayed(), 2000u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Stress, ::testing::Values(1u, 2u, 3u));

}  // namespace
