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

inline bool gateIsHigh(float sample) noexcept { return static_cast<double>(sample) > gateThreshold; }
