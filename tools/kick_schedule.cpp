/*
 * Works out at which samples KICK is high, for kicks on an even beat or from a list of start
 * samples. A samplesPerBeat_ of 0 marks the list, and kickStart and lastKickFrom branch on it.
 * isHigh and pulseWithin both ask lastKickFrom for the one kick that can matter, then compare its
 * pulse's closing block start with the samples asked about.
 */
#include "kick_schedule.h"

#include <algorithm>
#include <cmath>

namespace vargo {

// 44100 samples a second at 120 beats a minute give 22050 samples per beat.
KickSchedule::KickSchedule(double sampleRate, double beatsPerMinute, int32_t blockLength, int64_t kickCount)
    : samplesPerBeat_(sampleRate * 60.0 / beatsPerMinute), blockLength_(blockLength), kickCount_(kickCount) {}

KickSchedule::KickSchedule(const std::vector<int64_t>& kickStarts, int32_t blockLength, int64_t maxKicks)
    : blockLength_(blockLength), kickCount_(0) {
    kickStarts_.reserve(std::min(kickStarts.size(), static_cast<size_t>(std::max<int64_t>(maxKicks, 0))));
    for (const int64_t start : kickStarts) {
        if (static_cast<int64_t>(kickStarts_.size()) == maxKicks) {
            break;
        }
        // Compared with the last kick kept, not the last one merged. With blocks of 64, a kick at
        // 10 pulses block start 64; one at 100 would pulse 128, below 64 + 128 = 192, and is
        // merged; one at 130 pulses 192 and is kept.
        if (!kickStarts_.empty() &&
            firstBlockStartAtOrAfter(start) < firstBlockStartAtOrAfter(kickStarts_.back()) + 2 * blockLength) {
            ++mergedKicks_;
            continue;
        }
        kickStarts_.push_back(start);
    }
    kickCount_ = static_cast<int64_t>(kickStarts_.size());
}

// Multiplied out from beat 0 rather than summed, so rounding never builds up over a long run.
int64_t KickSchedule::beatStart(int64_t beat) const {
    return std::llround(static_cast<double>(beat) * samplesPerBeat_);
}

int64_t KickSchedule::kickStart(int64_t kick) const {
    return samplesPerBeat_ > 0.0 ? beatStart(kick) : kickStarts_[static_cast<size_t>(kick)];
}

// With blocks of 64, sample 100 gives 128, and 128 gives itself.
int64_t KickSchedule::firstBlockStartAtOrAfter(int64_t sample) const {
    return (sample + blockLength_ - 1) / blockLength_ * blockLength_;
}

// Although const, this updates lastFound_, so threads sharing a schedule would need a lock.
int64_t KickSchedule::lastKickFrom(int64_t sample) const {
    if (samplesPerBeat_ == 0.0) {
        const size_t count = kickStarts_.size();
        size_t found = std::min(lastFound_, count);
        if (found < count && kickStarts_[found] <= sample) {
            // Most asks fall on the same kick or the next.
            if (found + 1 < count && kickStarts_[found + 1] <= sample) {
                ++found;
                if (found + 1 < count && kickStarts_[found + 1] <= sample) {
                    found = static_cast<size_t>(
                        std::upper_bound(kickStarts_.begin() + static_cast<std::ptrdiff_t>(found), kickStarts_.end(),
                                         sample) - kickStarts_.begin()) - 1;
                }
            }
        } else {
            // The remembered kick starts after the sample, so only the kicks before it are
            // searched.
            const auto after =
                std::upper_bound(kickStarts_.begin(), kickStarts_.begin() + static_cast<std::ptrdiff_t>(found), sample);
            if (after == kickStarts_.begin()) {
                return -1;
            }
            found = static_cast<size_t>(after - kickStarts_.begin()) - 1;
        }
        lastFound_ = found;
        return static_cast<int64_t>(found);
    }
    // The division is only a first guess, because beatStart rounds. At 20353.846 samples per beat,
    // beat 4 starts at 81415, yet 81415 divides to just under 4; the loop below moves 3 up to 4.
    int64_t beat = static_cast<int64_t>(std::floor(static_cast<double>(sample) / samplesPerBeat_));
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
    // An even beat goes on past kickCount_ in lastKickFrom, so the end is enforced here.
    if (kick < 0 || kick >= kickCount_) {
        return false;
    }
    return sample <= pulseBlockStart(kick);
}

// Pulses never overlap, so only the last kick that starts in time can reach
// into the samples, from its start to the block start its pulse covers.
std::optional<std::pair<int64_t, int64_t>> KickSchedule::pulseWithin(int64_t from, int32_t length) const {
    // With blocks of 64 and a kick at 100, the block from 64 answers 100 to 127 and the block from
    // 128 answers 128 alone.
    const int64_t last = from + length - 1;
    if (last < 0) {
        return std::nullopt;
    }
    const int64_t kick = lastKickFrom(last);
    if (kick < 0 || kick >= kickCount_) {
        return std::nullopt;
    }
    const int64_t pulseEnd = pulseBlockStart(kick);
    if (pulseEnd < from) {
        return std::nullopt;
    }
    return std::make_pair(std::max(kickStart(kick), from), std::min(pulseEnd, last));
}

}  // namespace vargo
