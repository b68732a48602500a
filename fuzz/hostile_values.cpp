/*
 * Turns script bytes into edge-case values: one byte either indexes a table or sends the caller on
 * to raw bits from the input. MIDI words split on the range of their first byte instead. Exhausted
 * input reads as 0 and so selects a table's first entry, 0.
 */
#include "hostile_values.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace {

template <typename T, size_t N>
bool pick(FuzzInput& input, const T (&table)[N], T& value) {
    const uint8_t selector = input.byte();
    // With the 20 samples, bytes 0 to 19 select an entry and 20 to 255 answer false, leaving
    // `value` unwritten; the selector byte is spent either way.
    if (selector >= N) {
        return false;
    }
    value = table[selector];
    return true;
}

using floats = std::numeric_limits<float>;

const float samples[] = {
    0.0f,
    1.0f,
    0.2f,
    std::nextafter(0.2f, 0.0f),
    std::nextafter(0.2f, 1.0f),
    -0.0f,
    -1.0f,
    floats::quiet_NaN(),
    -floats::quiet_NaN(),
    floats::signaling_NaN(),
    floats::infinity(),
    -floats::infinity(),
    floats::denorm_min(),
    -floats::denorm_min(),
    floats::min(),
    floats::max(),
    -floats::max(),
    10.0f,
    0.5f,
    0.1f,
};

const int16_t pinValues[] = {
    0, 1, 2, -1, 15, 16, 127, 128, 300, 55, 2000, 2001, 19, 20, 21, 1000,
    32767, -32768, 255, 256, -2, 3, 5, 12, 100, -128, -129, 4, 7, 8,
};

const int32_t words[] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21, 22, -1, -2,
    std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
    399, 400, 401, 1000, 0x10000, 255, 256, 4096,
};

}  // namespace

float hostileSample(FuzzInput& input) {
    float value;
    return pick(input, samples, value) ? value : input.floatBits();
}

int16_t hostilePinValue(FuzzInput& input) {
    int16_t value;
    return pick(input, pinValues, value) ? value : static_cast<int16_t>(input.word16());
}

int32_t hostileWord(FuzzInput& input) {
    int32_t value;
    return pick(input, words, value) ? value : input.int32();
}

MidiMessageWord hostileMidiWord(FuzzInput& input) {
    if (input.byte() < 0xC0) {
        // Read in separate statements, since the evaluation order of call arguments is unspecified
        // and an input must replay alike under every compiler.
        const uint32_t status = input.byte();
        const uint32_t first = input.byte();
        const uint32_t second = input.byte();
        return midiWord(status, first, second);
    }
    return input.int32();
}
