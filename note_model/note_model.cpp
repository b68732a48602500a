/*
 * Replays the host's actions on plain in-memory state to predict recorded bytes, played notes and
 * note-offs.
 */
#include "note_model.h"

namespace note_model {

void RecordingModel::outFileChanged(const std::string& name) {
    openFile_ = name;
    // Creates an empty entry for a new name and leaves the bytes of a known one, as appending
    // does.
    files_[name];
}

void RecordingModel::midiArrived(MidiMessageWord message) {
    if (!openFile_ || !recGate_ || (message & 0xF0) != 0x90) {
        return;
    }
    files_[*openFile_] += static_cast<char>((message >> 8) & 0xFF);
    ++notesRecorded_;
}

std::optional<int> PlaybackModel::kick() {
    if (sequence_.size() < 2 || position_ >= sequence_.size()) {
        return std::nullopt;
    }
    return static_cast<signed char>(sequence_[position_++]);
}

std::vector<MidiMessageWord> RingModel::kicked(int nextNoteOff, MidiMessageWord noteOn) {
    std::vector<MidiMessageWord> sent;
    const int slotsInUse = nextNoteOff < size ? nextNoteOff : size;
    const auto pitch = [](MidiMessageWord word) { return word & 0xFFFFu; };
    for (int slot = 0; slot < slotsInUse; ++slot) {
        // Subtracting the status leaves channel and note: 0x3C80 and 0x643C90 both reduce to
        // 0x3C00. The current slot is passed over, since it holds the note-off of the note now
        // starting.
        if (slot != ringIndex_ && slots_[slot] != 0 && pitch(slots_[slot] - 0x80) == pitch(noteOn - 0x90)) {
            sent.push_back(slots_[slot]);
            slots_[slot] = 0;
        }
    }
    sent.push_back(noteOn);
    if (slotsInUse > 0) {
        ringIndex_ = ringIndex_ + 1 < slotsInUse ? ringIndex_ + 1 : 0;
        if (slots_[ringIndex_] != 0) {
            sent.push_back(slots_[ringIndex_]);
        }
    }
    return sent;
}

}  // namespace note_model
