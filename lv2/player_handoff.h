// How a sequence read by the worker reaches the player's loader on the
// audio thread, and where the buffer it replaces goes. Module-wide, like
// the sequence itself; set by the adapter and used only inside the
// library's exclusion, around one pin change.
#pragma once

#include <memory>

#include "note_file_reader.h"

namespace lv2_adapter {

// The sequence the loader takes at the pin change being delivered, or null
// when the worker could not read the file.
extern playing::NoteFileContents* handedNotes;

// Where the buffer that the load replaces goes: the hand-over's, which the
// worker frees once the load has been taken.
extern std::unique_ptr<int8_t[]>* replacedNotes;

}  // namespace lv2_adapter
