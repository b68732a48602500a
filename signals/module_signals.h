// Gate samples and MIDI words as the tests, benchmarks and fuzz targets feed
// them to our two modules.
#pragma once

#include "se_records.h"

// Gate samples: clearly high, clearly low, and exactly the kick threshold,
// at which KICK neither fires nor arms.
constexpr float high = 1.0f;
constexpr float low = 0.0f;
constexpr float kickHold = 0.2f;

// The player's default velocity.
constexpr int defaultVelocity = 55;

constexpr MidiMessageWord noteOn(int note, int velocity = defaultVelocity, int channel = 0) {
    return midiWord(0x90 + channel, note, velocity);
}
constexpr MidiMessageWord noteOff(int note, int velocity = defaultVelocity, int channel = 0) {
    return midiWord(0x80 + channel, note, velocity);
}
