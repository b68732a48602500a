#include "note_model.h"

namespace note_model {

void RecordingModel::outFileChanged(const std::string& name) {
    openFile_ = name;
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

MidiMessageWord RingModel::kicked(int nextNoteOff) {
    if (nextNoteOff <= 0) {
        return 0;
    }
    ringIndex_ = ringIndex_ + 1 < nextNoteOff ? ringIndex_ + 1 : 0;
    return slots_[ringIndex_];
}

}  // namespace note_model
