// The two modules' pins as the tests, benchmarks and fuzz targets address
// them, and gate samples and MIDI words as they write them.
#pragma once

#include "player_pins.h"
#include "recorder_pins.h"
#include "se_records.h"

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
