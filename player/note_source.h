// Where the loader's notes come from, and where the buffer it replaces goes.
// The module files read the note file there and then, inside the host's
// pin-status call (note_source_direct.cpp). The LV2 plug-ins run the loader
// on the audio thread, at a block boundary: there the notes are the ones
// their worker has already read, and the old buffer goes back to the worker
// to be freed.
#pragma once

#include "note_file_reader.h"

namespace playing {

// Fills `contents` with the note file at `path`; false when it cannot be
// loaded, and then the sequence in force stays.
bool takeNoteFile(const char* path, NoteFileContents& contents) noexcept;

// Takes the sequence buffer that a load has just replaced.
void releaseNoteBuffer(std::unique_ptr<int8_t[]> buffer) noexcept;

}  // namespace playing
