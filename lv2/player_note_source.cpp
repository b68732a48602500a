// In the LV2 player the loader runs on the audio thread: it takes the notes
// that the worker has read, and gives the buffer they replace back.
#include <utility>

#include "note_source.h"
#include "player_handoff.h"

namespace lv2_adapter {

playing::NoteFileContents* handedNotes = nullptr;
RetiredBuffers retiredBuffers;

}  // namespace lv2_adapter

namespace playing {

bool takeNoteFile(const char*, NoteFileContents& contents) noexcept {
    if (lv2_adapter::handedNotes == nullptr || lv2_adapter::handedNotes->buffer == nullptr) {
        return false;
    }
    contents = std::move(*lv2_adapter::handedNotes);
    return true;
}

void releaseNoteBuffer(std::unique_ptr<int8_t[]> buffer) noexcept {
    lv2_adapter::RetiredBuffers& retired = lv2_adapter::retiredBuffers;
    if (buffer == nullptr || retired.count == retired.capacity) {
        // A full list means run() has not come round since sixteen loads;
        // the buffer is then freed here rather than lost.
        return;
    }
    retired.buffers[retired.count++] = buffer.release();
}

}  // namespace playing
