// Values a hostile host or file can deliver, chosen by the script: mostly
// from tables of the values at and around every limit the modules know of,
// otherwise raw bits from the input.
#pragma once

#include <cstdint>

#include "fuzz_input.h"
#include "se_records.h"

// A sample: NaN, infinities, denormals, the gate and kick thresholds and the
// floats next to them, or any bit pattern.
float hostileSample(FuzzInput& input);

// A 16-bit pin value: beyond every pin range in both directions (channel 300,
// velocity -1, step_from -1, next noteoff 1000, ...), or any value.
int16_t hostilePinValue(FuzzInput& input);

// A 32-bit word for opcodes, indices, statuses and counts: the small codes,
// the edges of the pin tables and of int32, or any value.
int32_t hostileWord(FuzzInput& input);

// A MIDI message word: any status and data bytes, or any 32 bits.
MidiMessageWord hostileMidiWord(FuzzInput& input);
