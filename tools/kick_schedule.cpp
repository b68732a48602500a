/*
 * Turns an even beat or a list of kick times into the samples at which KICK is high. Both kinds
 * answer through the same path: lastKickFrom picks the kick for a sample, and its pulse ends at
 * the block start found by firstBlockStartAtOrAfter. A samplesPerBeat_ of 0 is what marks a list.
 */
#include "kick_schedule.h"

#include <algorithm>
#include <cmath>

namespace vargo {

KickSchedule::KickSchedule(double sampleRate, double beatsPerMinute, int32_t blockLength, int64_t kickCount)
    : samplesPerBeat_(sampleRate * 60.0 / beatsPerMinute), blockLength_(blockLength), kickCount_(kickCount) {}

KickSchedule::KickSchedule(const std::vector<int64_t>& kickStarts, int32_t blockLength, int64_t maxKicks)
    : blockLength_(blockLength), kickCount_(0) {
    for (const int64_t start : kickStarts) {
        if (static_cast<int64_t>(kickStarts_.size()) == maxKicks) {
            break;
        }
        // The comparison is with the last kept kick, not the last merged one. With blocks of 64,
        // kicks at 10 and 100 pulse at 64 and 128, less than 128 samples apart, so the second is
        // merged; one at 130 pulses at 192 and stays.
        if (!kickStarts_.empty() &&
            firstBlockStartAtOrAfter(start) < firstBlockStartAtOrAfter(kickStarts_.back()) + 2 * blockLength) {
            ++mergedKicks_;
            continue;
        }
        kickStarts_.push_back(start);
    }
    kickCount_ = static_cast<int64_t>(kickStarts_.size());
}

int64_t KickSchedule::beatStart(int64_t beat) const {
    return std::llround(static_cast<double>(beat) * samplesPerBeat_);
}

int64_t KickSchedule::kickStart(int64_t kick) const {
    return samplesPerBeat_ > 0.0 ? beatStart(kick) : kickStarts_[static_cast<size_t>(kick)];
}

int64_t KickSchedule::firstBlockStartAtOrAfter(int64_t sample) const {
    return (sample + blockLength_ - 1) / blockLength_ * blockLength_;
}

int64_t KickSchedule::lastKickFrom(int64_t sample) const {
    if (samplesPerBeat_ == 0.0) {
        const auto after = std::upper_bound(kickStarts_.begin(), kickStarts_.end(), sample);
        return static_cast<int64_t>(after - kickStarts_.begin()) - 1;
    }
    int64_t beat = static_cast<int64_t>(std::floor(static_cast<double>(sample) / samplesPerBeat_));
    // Rounding can start a beat before its exact time: at 2.4 samples per beat, beat 1 starts at
    // sample 2, where the division still gives 0.
    while (beatStart(beat + 1) <= sample) {
        ++beat;
    }
    while (beat > 0 && beatStart(beat) > sample) {
        --beat;
    }
    return beat;
}

bool KickSchedule::isHigh(int64_t sample) const {
    if (sample < 0) {
        return false;
    }
    const int64_t kick = lastKickFrom(sample);
    if (kick < 0 || kick >= kickCount_) {
        return false;
    }
    return sample <= pulseBlockStart(kick);
}

// Pulses never overlap, so only the last kick that starts in time can reach
// into the samples.
bool KickSchedule::isHighWithin(int64_t from, int32_t length) const {
    const int64_t last = from + length - 1;
    if (last < 0) {
        return false;
    }
    const int64_t kick = lastKickFrom(last);
    return kick >= 0 && kick < kickCount_ && pulseBlockStart(kick) >= from;
}

}  // namespace vargo
