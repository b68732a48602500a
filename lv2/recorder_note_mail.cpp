// In the LV2 recorder the module's note-file operations run on the audio
// thread: each goes to the worker as mail, in order, for the note stream
// of the state in place (the module-wide one, or an `own` recorder's), and
// the worker's stream carries them out. The note file counts as open from
// the moment the open is posted; when the worker's open fails, it says so
// in the log and the notes that follow are not recorded, as with a failed
// open in the module files.
#include <cstring>

#include "recorder_streams.h"
#include "recording_state.h"
#include "worker_mail.h"

namespace lv2_adapter {

StreamKey noteStreamInPlace = sharedStream;

}  // namespace lv2_adapter

namespace recording {

using lv2_adapter::noteStreamInPlace;
using lv2_adapter::workerMail;

void openNoteFile(const char* path) noexcept {
    const bool posted = workerMail.post(lv2_adapter::MailKind::OpenNoteFile, noteStreamInPlace, path,
                                        static_cast<uint16_t>(strnlen(path, fixedTextSize)));
    noteOpenError = posted ? 0 : -1;
}

void appendNote(int note) noexcept {
    const char byte = static_cast<char>(note);
    workerMail.post(lv2_adapter::MailKind::Note, noteStreamInPlace, &byte, 1);
}

// The worker flushes its streams at the end of every drain, and a recorder
// removed is drained right after: nothing to ask for here.
void flushNoteFile() noexcept {}

void closeNoteFile() noexcept {
    if (noteOpenError == 0) {
        workerMail.post(lv2_adapter::MailKind::CloseNoteFile, noteStreamInPlace, nullptr, 0);
    }
    noteOpenError = -1;
}

}  // namespace recording
