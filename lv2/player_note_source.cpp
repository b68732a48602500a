// In the LV2 player the loader runs on the audio thread: it takes the notes
// that the worker has read, and gives the buffer they replace back.
#include <utility>

#include "note_source.h"
#include "player_handoff.h"

namespace lv2_adapter {

playing::NoteFileContents* handedNotes = nullptr;
std::unique_ptr<int8_t[]>* replacedNotes = nullptr;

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
    // Only a load that the adapter delivers replaces a buffer, and it
    // always gives the hand-over's slot.
    if (lv2_adapter::replacedNotes != nullptr) {
        *lv2_adapter::replacedNotes = std::move(buffer);
    }
}

}  // namespace playing
