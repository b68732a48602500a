// Writing an atom output port: an atom:Sequence of events in frame order,
// never past the capacity the host gave in the port's atom.size. An event
// that does not fit is dropped and counted.
#pragma once

#include <cstdint>

#include <lv2/atom/atom.h>

#include "se_records.h"

namespace lv2_adapter {

class SequenceWriter {
public:
    // `midiEventType`: the URID of midi:MidiEvent.
    explicit SequenceWriter(uint32_t midiEventType = 0) noexcept : midiEventType_(midiEventType) {}

    // Starts an empty sequence in the port buffer, whose atom.size the host
    // set to its capacity. A buffer too small even for the empty sequence is
    // left alone and takes no events.
    // Inline: every run() writes its outputs' headers.
    void begin(LV2_Atom_Sequence* port, uint32_t sequenceType) noexcept {
        sequence_ = nullptr;
        capacity_ = 0;
        lastFrame_ = 0;
        // The capacity is counted from the start of the buffer, header
        // included, as the atom forge counts it: the safe reading of what
        // hosts set.
        if (port == nullptr || port->atom.size < sizeof(LV2_Atom_Sequence)) {
            return;
        }
        sequence_ = port;
        capacity_ = port->atom.size;
        port->atom.size = sizeof(LV2_Atom_Sequence_Body);
        port->atom.type = sequenceType;
        port->body.unit = 0;
        port->body.pad = 0;
    }

    // Appends an event whose body is `size` bytes of type `type` at `frame`
    // (not before the last event's frame). False when it was dropped.
    bool append(int64_t frame, uint32_t type, uint32_t size, const void* body) noexcept;
    // A MidiMessageWord as a MIDI event of its status's length.
    bool appendMidi(int64_t frame, MidiMessageWord word) noexcept;
    // An atom already made (a forged object, say), as an event.
    bool appendAtom(int64_t frame, const LV2_Atom* atom) noexcept {
        return append(frame, atom->type, atom->size, atom + 1);
    }

    // Events dropped since the plug-in was made, for its report.
    uint64_t dropped() const noexcept { return dropped_; }

private:
    LV2_Atom_Sequence* sequence_ = nullptr;
    uint32_t capacity_ = 0;  // bytes of the sequence's body the host has room for
    int64_t lastFrame_ = 0;
    uint32_t midiEventType_;
    uint64_t dropped_ = 0;
};

}  // namespace lv2_adapter
