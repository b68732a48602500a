// What the two modules of this system must have produced, worked out from
// what the host did alone: the bytes every note file holds, the note each
// kick sends and the note-off that follows it. The stress test and vargo
// check's checks of the two modules compare them against it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "se_records.h"

namespace note_model {

// The REC gate and note file that all recorders of a process share.
class RecordingModel {
public:
    void recSampled(bool recHigh) { recGate_ = recHigh; }
    // OUTFILE changed on any recorder: the named file is (re)opened for
    // appending.
    void outFileChanged(const std::string& name);
    // The last recorder destroyed closes the shared note file.
    void recorderClosed() { openFile_.reset(); }
    void midiArrived(MidiMessageWord message);

    bool holds(const std::string& name) const { return openFile_ == name; }
    // Every note file opened so far, with the bytes it holds once closed.
    const std::map<std::string, std::string>& files() const { return files_; }
    size_t notesRecorded() const { return notesRecorded_; }

private:
    bool recGate_ = false;
    std::optional<std::string> openFile_;
    std::map<std::string, std::string> files_;
    size_t notesRecorded_ = 0;
};

// The sequence and play position that all players of a process share, for
// players whose loop switch is off.
class PlaybackModel {
public:
    void loaded(const std::string& notes) {
        sequence_ = notes;
        position_ = 0;
    }
    void stopped() { position_ = 0; }
    // The note a kick prepares and sends, if any; moves the position on.
    // A sequence needs two notes to play and stops after its last one.
    std::optional<int> kick();

private:
    std::string sequence_;
    size_t position_ = 0;
};

// One player's note-off ring: the note-off of each prepared note waits in it
// until the kick that wraps round to its slot, or until a kick sends a note
// of the same channel and note number, which it ends first.
class RingModel {
public:
    static constexpr int size = 20;

    void opened() {
        ringIndex_ = 0;
        slots_[0] = 0;
    }
    void prepared(MidiMessageWord noteOff) { slots_[ringIndex_] = noteOff; }
    // Every message a kick that sends `noteOn` sends, in order: the
    // note-offs of earlier notes of its pitch still waiting in the slots in
    // use (each then emptied), the note-on, and the note-off of the slot the
    // ring moves on to (none from an empty slot).
    std::vector<MidiMessageWord> kicked(int nextNoteOff, MidiMessageWord noteOn);

private:
    int ringIndex_ = 0;
    MidiMessageWord slots_[size] = {};
};

}  // namespace note_model
