// The KICK pulses the player gets: one per beat, each covering exactly one
// block's first sample, with KICK low at a block start between any two.
#include <gtest/gtest.h>

#include "kick_schedule.h"

namespace {

struct Timing {
    double sampleRate;
    double beatsPerMinute;
    int32_t blockLength;
};

const Timing separateTimings[] = {
    {44100.0, 120.0, 64}, {48000.0, 120.0, 64}, {44100.0, 97.3, 1}, {8000.0, 1000.0, 200}, {44100.0, 20000.0, 64},
};

TEST(KickSchedule, EachBeatCoversTheFirstBlockStartAtOrAfterItAndNoOther) {
    constexpr int64_t kicks = 12;
    for (const Timing& timing : separateTimings) {
        const vargo::KickSchedule schedule(timing.sampleRate, timing.beatsPerMinute, timing.blockLength, kicks);
        ASSERT_TRUE(schedule.kicksAreSeparate()) << timing.beatsPerMinute;
        std::vector<int64_t> highBlockStarts;
        bool previousHigh = false;
        for (int64_t start = 0; start < schedule.beatStart(kicks + 2); start += timing.blockLength) {
            const bool high = schedule.isHigh(start);
            EXPECT_FALSE(high && previousHigh) << "two block starts in a row at " << start;
            if (high) {
                highBlockStarts.push_back(start);
            }
            previousHigh = high;
        }
        ASSERT_EQ(highBlockStarts.size(), static_cast<size_t>(kicks)) << timing.beatsPerMinute;
        for (int64_t beat = 0; beat < kicks; ++beat) {
            const int64_t start = schedule.beatStart(beat);
            const int64_t covered = (start + timing.blockLength - 1) / timing.blockLength * timing.blockLength;
            EXPECT_EQ(highBlockStarts[static_cast<size_t>(beat)], covered);
            EXPECT_TRUE(schedule.isHigh(start));
            EXPECT_FALSE(schedule.isHigh(covered + 1));
            if (beat > 0) {
                EXPECT_FALSE(schedule.isHigh(start - 1));
            }
        }
    }
}

TEST(KickSchedule, BeatsTwoBlocksApartOrLessAreNotSeparate) {
    EXPECT_FALSE(vargo::KickSchedule(44100.0, 44100.0 * 60.0 / 128.0, 64, 1).kicksAreSeparate());
    EXPECT_FALSE(vargo::KickSchedule(44100.0, 30000.0, 64, 1).kicksAreSeparate());
    EXPECT_FALSE(vargo::KickSchedule(44100.0, 120.0, 20000, 1).kicksAreSeparate());
}

}  // namespace
