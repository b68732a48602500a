// The KICK pulses the player gets: one per beat, each covering exactly one
// block's first sample, with KICK low at a block start between any two.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "kick_schedule.h"

namespace {

// A steady tempo and block size. A beat lasts sampleRate * 60 / beatsPerMinute samples.
struct Timing {
    double sampleRate;
    double beatsPerMinute;
    int32_t blockLength;
};

// In each timing a beat is longer than two blocks. The last is the tightest: 44100 * 60 / 20000 is
// 132.3 samples, against 128 for two blocks of 64.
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
        // Runs two beats past the last kick, so a pulse beyond the requested count would show up
        // as an extra entry.
        for (int64_t start = 0; start < schedule.beatStart(kicks + 2); start += timing.blockLength) {
            const bool high = schedule.isHigh(start);
            EXPECT_FALSE(high && previousHigh) << "two block starts in a row at " << start;
            const auto pulse = schedule.pulseWithin(start, timing.blockLength);
            EXPECT_EQ(pulse && pulse->first == start, high) << start;
            if (high) {
                highBlockStarts.push_back(start);
            }
            previousHigh = high;
        }
        ASSERT_EQ(highBlockStarts.size(), static_cast<size_t>(kicks)) << timing.beatsPerMinute;
        for (int64_t beat = 0; beat < kicks; ++beat) {
            const int64_t start = schedule.beatStart(beat);
            // Rounds up to a block start: a beat at 22050 with blocks of 64 gives 22080. The pulse
            // is high from the beat through that sample inclusive, and low on either side.
            const int64_t covered = (start + timing.blockLength - 1) / timing.blockLength * timing.blockLength;
            EXPECT_EQ(highBlockStarts[static_cast<size_t>(beat)], covered);
            EXPECT_TRUE(schedule.isHigh(start));
            EXPECT_FALSE(schedule.isHigh(covered + 1));
            // Beat 0 has no earlier pulse to be separated from, so the sample before it is not
            // asked for.
            if (beat > 0) {
                EXPECT_FALSE(schedule.isHigh(start - 1));
            }
        }
    }
}

TEST(KickSchedule, BeatsTwoBlocksApartOrLessAreNotSeparate) {
    // This tempo makes a beat exactly 128 samples, two blocks of 64, and that is still too close.
    // The next has 88.2 samples, and the last 22050 against two blocks of 20000.
    EXPECT_FALSE(vargo::KickSchedule(44100.0, 44100.0 * 60.0 / 128.0, 64, 1).kicksAreSeparate());
    EXPECT_FALSE(vargo::KickSchedule(44100.0, 30000.0, 64, 1).kicksAreSeparate());
    EXPECT_FALSE(vargo::KickSchedule(44100.0, 120.0, 20000, 1).kicksAreSeparate());
}

TEST(KickSchedule, KicksOfASongWithinTwoBlocksOfThePreviousPulseAreMerged) {
    struct Case {
        std::vector<int64_t> starts;
        // Limits the pulses, not the kicks read: in the last case 10 and 20 are merged into the
        // pulse at 0, and 5000 still gets the second pulse. Kicks dropped by the limit do not
        // count as merged, as the third case shows.
        int64_t maxKicks;
        std::vector<int64_t> pulses;  // the block starts covered
        int64_t merged;
    };
    const Case cases[] = {
        {{0, 100, 128, 129, 300}, 10, {0, 128, 320}, 2},  // 100 covers 128: two blocks after 0 is enough
        {{1, 64, 65, 192, 193}, 10, {64, 192}, 3},
        {{0, 128, 256, 384}, 2, {0, 128}, 0},
        {{0, 10, 20, 5000}, 2, {0, 5056}, 2},
    };
    for (const Case& test : cases) {
        const vargo::KickSchedule schedule(test.starts, 64, test.maxKicks);
        ASSERT_EQ(schedule.kickCount(), static_cast<int64_t>(test.pulses.size()));
        EXPECT_EQ(schedule.mergedKicks(), test.merged);
        std::vector<int64_t> high;
        std::vector<bool> highSamples;
        // The last block starts at 5952, so samples 0 to 6015 are recorded, enough for the lookups
        // up to 5999 below.
        for (int64_t start = 0; start < 6000; start += 64) {
            std::optional<std::pair<int64_t, int64_t>> pulse;
            for (int64_t sample = start; sample < start + 64; ++sample) {
                highSamples.push_back(schedule.isHigh(sample));
                if (highSamples.back()) {
                    // Keeps the first high sample and moves the last one along, giving the
                    // inclusive range that pulseWithin must return for this block.
                    pulse = std::make_pair(pulse ? pulse->first : sample, sample);
                }
            }
            EXPECT_EQ(schedule.pulseWithin(start, 64), pulse) << start;
            if (schedule.isHigh(start)) {
                high.push_back(start);
            }
        }
        EXPECT_EQ(high, test.pulses);
        // The search starts where the last one ended: asked backwards and
        // by leaps, the schedule answers as when asked in time order.
        for (int64_t sample = 5999; sample >= 0; sample -= 7) {
            EXPECT_EQ(schedule.isHigh(sample), highSamples[static_cast<size_t>(sample)]) << sample;
            // The remainder keeps the leap within 0 to 5999 while consecutive questions land far
            // apart, the same way in each run.
            const int64_t leap = (sample * 7919) % 6000;
            EXPECT_EQ(schedule.isHigh(leap), highSamples[static_cast<size_t>(leap)]) << leap;
        }
    }
}

}  // namespace
