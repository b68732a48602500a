// When the command-line host pulses the player's KICK input. Each kick
// raises KICK from its first sample up to and including the first block
// start at or after it, then KICK is low again. So every pulse covers
// exactly one block's first sample, which is the only sample the player
// looks at.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace vargo {

class KickSchedule {
public:
    // One kick per beat. Block starts lie at the multiples of `blockLength`;
    // beat 0 starts at sample 0. Only beats 0 to kickCount - 1 are pulsed.
    KickSchedule(double sampleRate, double beatsPerMinute, int32_t blockLength, int64_t kickCount);
    // Kicks starting at the given samples, 0 or later, in time order. The
    // player sees a kick only when KICK was low at the block start before
    // its pulse, so a kick whose pulse would start less than two blocks
    // after the previous pulse is merged into that one. Kicks after the
    // first `maxKicks` pulses are left out.
    KickSchedule(const std::vector<int64_t>& kickStarts, int32_t blockLength,
                 int64_t maxKicks = std::numeric_limits<int64_t>::max());

    double samplesPerBeat() const { return samplesPerBeat_; }
    // First sample of beat `beat`, rounded to the nearest sample.
    int64_t beatStart(int64_t beat) const;
    // Whether KICK is high at `sample`.
    bool isHigh(int64_t sample) const;
    // The samples of the `length` from `from` at which KICK is high: one
    // run of them at most, since pulses are at least a block apart. Answers
    // its first and last sample, or nothing when KICK is low throughout.
    std::optional<std::pair<int64_t, int64_t>> pulseWithin(int64_t from, int32_t length) const;
    // True when KICK is low at one block start or more between any two
    // pulses, so that the player sees each pulse as a new edge.
    bool kicksAreSeparate() const { return samplesPerBeat_ > 2.0 * blockLength_; }

    int64_t kickCount() const { return kickCount_; }
    // The block start that kick `kick` covers.
    int64_t pulseBlockStart(int64_t kick) const { return firstBlockStartAtOrAfter(kickStart(kick)); }
    // Kicks of the list merged into the one before them.
    int64_t mergedKicks() const { return mergedKicks_; }

private:
    int64_t kickStart(int64_t kick) const;
    int64_t firstBlockStartAtOrAfter(int64_t sample) const;
    // The last kick that starts at or before `sample`, or -1. A run asks
    // block after block, so the search starts at the kick found last time.
    int64_t lastKickFrom(int64_t sample) const;

    double samplesPerBeat_ = 0.0;  // 0 for a list of kicks
    int32_t blockLength_;
    int64_t kickCount_;
    std::vector<int64_t> kickStarts_;  // a list's kicks after merging
    int64_t mergedKicks_ = 0;
    mutable size_t lastFound_ = 0;  // where lastKickFrom looks first
};

}  // namespace vargo
