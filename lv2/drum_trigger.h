// The player's KICK from a drum's audio (`kick_input` drum): one clean
// trigger per hit. The audio is rectified; a hit is the first sample whose
// level rises above the module's kick threshold while armed, and the
// trigger re-arms only once the level has stayed below it for the hold
// time, so that the many crossings of one hit's waveform give one note.
// The module then sees the trigger high at the first block that starts at
// or after the hit, and low at the next.
#pragma once

#include <cmath>
#include <cstdint>

#include "gate_thresholds.h"

namespace lv2_adapter {

class DrumTrigger {
public:
    static constexpr double holdSeconds = 0.05;

    void setSampleRate(double sampleRate) noexcept {
        holdFrames_ = static_cast<uint32_t>(sampleRate * holdSeconds);
    }
    // Takes the samples of frames [from, to) of `audio` (silence when null).
    void scan(const float* audio, uint32_t from, uint32_t to) noexcept {
        for (uint32_t i = from; i < to; ++i) {
            const float level = audio != nullptr ? std::fabs(audio[i]) : 0.0f;
            if (armed_) {
                if (level > kickThreshold) {
                    armed_ = false;
                    hit_ = true;
                    quietFrames_ = 0;
                }
            } else if (level < kickThreshold) {
                armed_ = ++quietFrames_ >= holdFrames_;
            } else {
                quietFrames_ = 0;
            }
        }
    }
    // The trigger for the block that starts now: high once per hit.
    float take() noexcept {
        const float trigger = hit_ ? 1.0f : 0.0f;
        hit_ = false;
        return trigger;
    }

private:
    uint32_t holdFrames_ = 2205;
    uint32_t quietFrames_ = 0;
    bool armed_ = true;
    bool hit_ = false;
};

}  // namespace lv2_adapter
