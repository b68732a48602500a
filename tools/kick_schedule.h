// When the command-line host pulses the player's KICK input: one pulse per
// beat, from the beat's first sample up to and including the first block
// start at or after it, then low. So every pulse covers exactly one block's
// first sample, which is the only sample the player looks at.
#pragma once

#include <cstdint>

namespace vargo {

class KickSchedule {
public:
    // Block starts lie at the multiples of `blockLength`; beat 0 starts at
    // sample 0. Only beats 0 to kickCount - 1 are pulsed.
    KickSchedule(double sampleRate, double beatsPerMinute, int32_t blockLength, int64_t kickCount);

    double samplesPerBeat() const { return samplesPerBeat_; }
    // First sample of beat `beat`, rounded to the nearest sample.
    int64_t beatStart(int64_t beat) const;
    // Whether KICK is high at `sample`.
    bool isHigh(int64_t sample) const;
    // True when KICK is low at one block start or more between any two
    // pulses, so that the player sees each pulse as a new edge.
    bool kicksAreSeparate() const { return samplesPerBeat_ > 2.0 * blockLength_; }

private:
    double samplesPerBeat_;
    int32_t blockLength_;
    int64_t kickCount_;
};

}  // namespace vargo
