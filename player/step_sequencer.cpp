// The step sequencer: turns KICK edges into the notes of the shared sequence.
// Everything here runs on the host's audio thread.
#include "hot_path.h"
#include "gate_thresholds.h"
#include "player_module.h"
#include "player_state.h"

namespace {

constexpr uint32_t noteOnStatus = 0x90;
constexpr uint32_t noteOffStatus = 0x80;

// An unconnected input reads as silence.
float firstSample(const float* buffer, int32_t offset) noexcept {
    return VARGO_LIKELY(buffer != nullptr) ? buffer[offset] : 0.0f;
}

// Sign-extends and reinterprets, so the arithmetic below wraps in 32 bits as
// two's complement does, without signed overflow.
uint32_t asWord(int32_t value) noexcept { return static_cast<uint32_t>(value); }

// One note, or an empty file, never plays.
bool isPlayable(uint32_t lastTake) noexcept { return lastTake != 0 && lastTake != playing::emptySequence; }

// The note's message word without its status. Built by addition, so values
// outside the pins' ranges spill into the neighbouring bytes: a note byte of
// 128 or more, read as negative, borrows from the velocity byte.
uint32_t noteWord(int8_t note, int16_t velocity, int16_t channel) noexcept {
    return (asWord(note) + asWord(velocity) * 256u) * 256u + asWord(channel);
}

// Arming ends every call, during STOP and while PLAY is low too. Written
// without a jump: the flag is stored in every call, as it was or set.
void armKick(float kick) noexcept {
    playing::shared.kickArmed = playing::shared.kickArmed | (kick < kickThreshold);
}

}  // namespace

void SE_CALL Module::sequencerProcess(void* module, int32_t offset) noexcept {
    if (VARGO_UNLIKELY(module == nullptr)) {
        return;
    }
    Module& player = *static_cast<Module*>(static_cast<SEModule_base*>(module));
    playing::SharedSequence& shared = playing::shared;
    const float kick = firstSample(player.kickIn, offset);

    // Each way through ends in the kick's arming of its own, so that the
    // calls that change nothing else run straight through.
    if (VARGO_UNLIKELY(gateIsHigh(firstSample(player.stopIn, offset)))) {
        // STOP wins over PLAY and drops a prepared note unsent.
        shared.playPosition = 0;
        shared.noteState = playing::noteIdle;
        armKick(kick);
        return;
    }
    if (!gateIsHigh(firstSample(player.playIn, offset)) || !isPlayable(shared.last_take)) {
        // PLAY low pauses: a prepared note keeps waiting.
        armKick(kick);
        return;
    }
    if (shared.noteState == playing::noteIdle) {
        // Once per note: the calls in between find the note waiting.
        if (VARGO_UNLIKELY(shared.playPosition <= shared.last_take)) {
            player.prepareNoteAndTakeKick(kick);
            return;
        }
        // Past the end of the sequence nothing is prepared and no kick taken.
        armKick(kick);
        return;
    }
    if (shared.kickArmed && kick > kickThreshold) {
        // A kick that sends is above the threshold, so it does not arm.
        player.sendPreparedNote();
        return;
    }
    armKick(kick);
}

// The rest of a call that finds no note prepared: kept out of the calls
// that prepare nothing, so that they need no stack frame.
void Module::prepareNoteAndTakeKick(float kick) noexcept {
    // Only the loop rule reads it, and only in the call that prepares a
    // note, so it is stored here and not in every call: a call that
    // prepares nothing then reads none of the instance's settings.
    playing::shared.sharedStepFrom = stepFrom;
    prepareNote();
    if (playing::shared.kickArmed && kick > kickThreshold) {
        sendPreparedNote();
        return;
    }
    armKick(kick);
}

inline void Module::prepareNote() noexcept {
    const uint32_t word = noteWord(playing::shared.noteBuffer[playing::shared.playPosition], velocity, channel);
    playing::shared.pendingNoteOn = static_cast<MidiMessageWord>(word + noteOnStatus);
    noteOffRing[ringIndex] = static_cast<MidiMessageWord>(word + noteOffStatus);
    playing::shared.playPosition += 1;
    if (loopIt == 1) {
        playing::shared.playPosition = loopedPosition(playing::shared.playPosition);
    }
    playing::shared.noteState = playing::notePrepared;
}

// `position` is the one after the note just prepared. Every position this
// answers lies within 0 to last_take, so the sequencer never reads past the
// sequence.
inline uint32_t Module::loopedPosition(uint32_t position) const noexcept {
    const uint32_t rangeEnd = asWord(stepTo);
    if (rangeEnd != 0 && rangeEnd <= playing::shared.last_take) {
        if (position <= rangeEnd) {
            return position;
        }
        return 0 < stepFrom && stepFrom < stepTo ? asWord(stepFrom) : 0;
    }
    if (position <= playing::shared.last_take) {
        return position;
    }
    return stepFrom > 0 && asWord(playing::shared.sharedStepFrom) < playing::shared.last_take ? asWord(stepFrom) : 0;
}

// A note-off in the ring ends the note of the same channel and note number
// as the note-on: their words differ only in the status constant added to
// the one note word. A slot no note has reached holds 0, which ends nothing.
inline bool endsNoteOf(MidiMessageWord noteOff, MidiMessageWord noteOn) noexcept {
    return noteOff != 0 && ((noteOff - noteOffStatus) & 0xFFFFu) == ((noteOn - noteOnStatus) & 0xFFFFu);
}

// Sends the prepared note-on and, when the ring is in use, the note-off of
// the slot the ring moves on to. A note-off still waiting for an earlier
// note of the same pitch goes out right before the note-on, and its slot is
// emptied: sent after it, it would end the new note at once. The slot at
// ringIndex is left out of that search, as it holds the new note's own
// note-off (or the one this instance sent last). Without a MIDI Out record
// the notes count as sent all the same. A slot no note has reached yet
// holds 0, which is no message.
void Module::sendPreparedNote() noexcept {
    const MidiMessageWord noteOn = playing::shared.pendingNoteOn;
    const SEPin* const midiOut = pin(player_pins::midiOut);
    MidiMessageWord noteOff = 0;
    if (nextNoteOff > 0) {
        // A value above the ring's size uses the whole ring, so ringIndex
        // never leaves it.
        const int16_t slotsInUse = nextNoteOff < ringSize ? nextNoteOff : ringSize;
        for (int16_t slot = 0; slot < slotsInUse; ++slot) {
            if (slot != ringIndex && endsNoteOf(noteOffRing[slot], noteOn)) {
                if (midiOut != nullptr) {
                    midiOut->sendMidi(blockStartTime(), noteOffRing[slot]);
                }
                noteOffRing[slot] = 0;
            }
        }
        ringIndex = ringIndex + 1 < slotsInUse ? static_cast<int16_t>(ringIndex + 1) : int16_t{0};
        noteOff = noteOffRing[ringIndex];
    }
    playing::shared.kickArmed = false;
    playing::shared.noteState = playing::noteIdle;
    if (midiOut == nullptr) {
        return;
    }
    midiOut->sendMidi(blockStartTime(), noteOn);
    if (noteOff != 0) {
        midiOut->sendMidi(blockStartTime(), noteOff);
    }
}
