#include "kick_schedule.h"

#include <cmath>

namespace vargo {

KickSchedule::KickSchedule(double sampleRate, double beatsPerMinute, int32_t blockLength, int64_t kickCount)
    : samplesPerBeat_(sampleRate * 60.0 / beatsPerMinute), blockLength_(blockLength), kickCount_(kickCount) {}

int64_t KickSchedule::beatStart(int64_t beat) const {
    return std::llround(static_cast<double>(beat) * samplesPerBeat_);
}

bool KickSchedule::isHigh(int64_t sample) const {
    if (sample < 0) {
        return false;
    }
    // The last beat that starts at or before the sample.
    int64_t beat = static_cast<int64_t>(std::floor(static_cast<double>(sample) / samplesPerBeat_));
    while (beatStart(beat + 1) <= sample) {
        ++beat;
    }
    while (beat > 0 && beatStart(beat) > sample) {
        --beat;
    }
    if (beat >= kickCount_) {
        return false;
    }
    const int64_t start = beatStart(beat);
    const int64_t firstBlockStart = (start + blockLength_ - 1) / blockLength_ * blockLength_;
    return sample <= firstBlockStart;
}

}  // namespace vargo
