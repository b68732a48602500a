// Fixed text buffers: texts fetched from the host and diagnostics lines are
// held in 400 bytes, the terminating zero included, and 400 is the capacity
// the host is given.
#pragma once

#include <cstddef>

#include "pin_declaration.h"

constexpr size_t fixedTextSize = moduleTextCapacity;

// Makes sure a text the host filled is terminated inside its buffer: a text
// without a zero in its 400 bytes is cut at byte 399.
inline void terminateFixedText(char (&text)[fixedTextSize]) noexcept {
    text[fixedTextSize - 1] = '\0';
}

// Copies `source` up to and including its terminating zero, never more than
// the buffer's 400 bytes; the copy is always terminated.
inline void copyFixedText(char (&target)[fixedTextSize], const char (&source)[fixedTextSize]) noexcept {
    size_t i = 0;
    for (; i + 1 < fixedTextSize && source[i] != '\0'; ++i) {
        target[i] = source[i];
    }
    target[i] = '\0';
}
