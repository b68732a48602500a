#include "sequence_writer.h"

#include <cstring>

#include <lv2/atom/util.h>

namespace lv2_adapter {
namespace {

// Bytes of a MIDI message that begins with `status`: the message's own for
// channel and system messages, and the whole word for a status byte that is
// none (the player's word is built by addition and may hold anything).
uint32_t midiLength(uint8_t status) noexcept {
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 2;
    default:
        return 3;
    }
}

}  // namespace

bool SequenceWriter::append(int64_t frame, uint32_t type, uint32_t size, const void* body) noexcept {
    const uint32_t needed = lv2_atom_pad_size(static_cast<uint32_t>(sizeof(LV2_Atom_Event)) + size);
    if (sequence_ == nullptr || frame < lastFrame_ || size > capacity_ ||
        needed > capacity_ - static_cast<uint32_t>(sizeof(LV2_Atom)) - sequence_->atom.size) {
        ++dropped_;
        return false;
    }
    auto* event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&sequence_->body) +
                                                    sequence_->atom.size);
    event->time.frames = frame;
    event->body.type = type;
    event->body.size = size;
    std::memcpy(event + 1, body, size);
    sequence_->atom.size += needed;
    lastFrame_ = frame;
    return true;
}

bool SequenceWriter::appendMidi(int64_t frame, MidiMessageWord word) noexcept {
    const uint32_t bits = static_cast<uint32_t>(word);
    const uint8_t bytes[3] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                              static_cast<uint8_t>(bits >> 16)};
    return append(frame, midiEventType_, midiLength(bytes[0]), bytes);
}

}  // namespace lv2_adapter
