// The module files read the note file inside the host's call.
#include "note_source.h"

#include "player_state.h"

namespace playing {

bool takeNoteFile(const char* path, NoteFileContents& contents) noexcept {
    // A file of the length in force goes into the buffer in force: no
    // allocation, and memory that the last load has already touched. Loads
    // never overlap a sequencer call, so nothing reads it meanwhile.
    int systemError = 0;
    return readNoteFile(path, shared.noteBuffer, shared.flang, contents, systemError) == NoteFileProblem::None;
}

void releaseNoteBuffer(std::unique_ptr<int8_t[]>) noexcept {}

}  // namespace playing
