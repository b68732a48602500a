// Host indices of the project's two modules' pins, as the tests, benchmarks and
// fuzz targets address them, and gate samples and MIDI words as they write
// them.
#pragma once

#include "se_records.h"

namespace recorder_pins {
constexpr int32_t midiIn = 0;
constexpr int32_t rec = 1;
constexpr int32_t outFile = 2;
constexpr int32_t diagnose = 3;
}  // namespace recorder_pins

namespace player_pins {
constexpr int32_t play = 0;
constexpr int32_t stop = 1;
constexpr int32_t kick = 2;
constexpr int32_t channel = 3;
constexpr int32_t velocity = 4;
constexpr int32_t stepFrom = 5;
constexpr int32_t stepTo = 6;
constexpr int32_t playFile = 7;
constexpr int32_t loopIt = 8;
constexpr int32_t nextNoteOff = 9;
constexpr int32_t midiOut = 10;
constexpr int32_t diagnose = 11;
}  // namespace player_pins

// Gate samples: clearly high, clearly low, and exactly the kick threshold,
// at which KICK neither fires nor arms.
constexpr float high = 1.0f;
constexpr float low = 0.0f;
constexpr float kickHold = 0.2f;

// The player's default velocity.
constexpr int defaultVelocity = 55;

constexpr MidiMessageWord noteOn(int note, int velocity = defaultVelocity, int channel = 0) {
    return 0x90 + channel + note * 256 + velocity * 65536;
}
constexpr MidiMessageWord noteOff(int note, int velocity = defaultVelocity, int channel = 0) {
    return 0x80 + channel + note * 256 + velocity * 65536;
}
