// The module files write the note file inside the host's calls, through one
// stream for the whole library.
#include "note_stream.h"
#include "recording_state.h"

namespace recording {
namespace {

NoteStream noteStream;

// A library's open streams are not flushed at unload on every platform, so
// the notes still buffered reach the file here.
struct CloseNoteFileAtUnload {
    ~CloseNoteFileAtUnload() { closeNoteFile(); }
} closeNoteFileAtUnload;

}  // namespace

void openNoteFile(const char* path) noexcept { noteOpenError = noteStream.open(path); }

void appendNote(int note) noexcept { noteStream.append(note); }

void flushNoteFile() noexcept { noteStream.flush(); }

void closeNoteFile() noexcept {
    noteStream.close();
    noteOpenError = -1;
}

}  // namespace recording
