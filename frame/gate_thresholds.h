// When a gate sample counts as high. Samples are 32-bit floats and only the
// first sample of each block is looked at; every comparison is strict, so a
// NaN sample is never high and never low.
#pragma once

// PLAY, STOP and REC: the sample, widened to double, must exceed the double
// 0.2. A sample equal to 0.2f (0.20000000298023224) is therefore high.
constexpr double gateThreshold = 0.2;

// KICK: compared in single precision with 0.2f; it fires above and arms
// below, and a sample equal to it does neither.
constexpr float kickThreshold = 0.2f;

// No float lies strictly between the double 0.2 and 0.2f, which rounds up
// from it, so "above the double 0.2" is "at least 0.2f": one comparison in
// single precision, where the widening would cost a conversion per gate on
// the audio thread. NaN fails both.
constexpr float leastHighGateSample = 0x1.99999ap-3f;
constexpr float greatestLowGateSample = 0x1.999998p-3f;
static_assert(static_cast<double>(leastHighGateSample) > gateThreshold &&
                  static_cast<double>(greatestLowGateSample) < gateThreshold,
              "the two floats around the gate threshold");

inline bool gateIsHigh(float sample) noexcept { return sample >= leastHighGateSample; }
