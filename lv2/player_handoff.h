// How a sequence read by the worker reaches the player's loader on the
// audio thread, and how the buffer it replaces goes back to the worker.
// Module-wide, like the sequence itself; used only inside the module's
// calls, which never overlap.
#pragma once

#include "note_file_reader.h"

namespace lv2_adapter {

// The sequence the loader takes at the pin change being delivered, or null
// when the worker could not read the file.
extern playing::NoteFileContents* handedNotes;

// Buffers replaced by loads, until run() hands them to the worker.
struct RetiredBuffers {
    static constexpr int capacity = 16;
    int8_t* buffers[capacity] = {};
    int count = 0;
};
extern RetiredBuffers retiredBuffers;

}  // namespace lv2_adapter
