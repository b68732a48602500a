// In the LV2 recorder the module's note-file operations run on the audio
// thread: each goes to the worker as mail, in order, and the worker's
// stream carries them out. The note file counts as open from the moment
// the open is posted; when the worker's open fails, it says so in the log
// and the notes that follow are not recorded, as with a failed open in the
// module files.
#include <cstring>

#include "recording_state.h"
#include "worker_mail.h"

namespace recording {

void openNoteFile(const char* path) noexcept {
    const bool posted = lv2_adapter::workerMail.post(lv2_adapter::MailKind::OpenNoteFile, path,
                                                     static_cast<uint16_t>(std::strlen(path)));
    noteOpenError = posted ? 0 : -1;
}

void appendNote(int note) noexcept {
    const char byte = static_cast<char>(note);
    lv2_adapter::workerMail.post(lv2_adapter::MailKind::Note, &byte, 1);
}

void closeNoteFile() noexcept {
    if (noteOpenError == 0) {
        lv2_adapter::workerMail.post(lv2_adapter::MailKind::CloseNoteFile, nullptr, 0);
    }
    noteOpenError = -1;
}

}  // namespace recording
