// The step sequencer: turns KICK edges into the notes of the shared sequence.
// Everything here runs on the host's audio thread.
#include "gate_thresholds.h"
#include "player_module.h"
#include "player_state.h"

namespace {

constexpr uint32_t noteOnStatus = 0x90;
constexpr uint32_t noteOffStatus = 0x80;

// An unconnected input reads as silence.
float firstSample(const float* buffer, int32_t offset) noexcept {
    return buffer != nullptr ? buffer[offset] : 0.0f;
}

// Sign-extends and reinterprets, so the arithmetic below wraps in 32 bits as
// two's complement does, without signed overflow.
uint32_t asWord(int32_t value) noexcept { return static_cast<uint32_t>(value); }

// The note's message word without its status. Built by addition, so values
// outside the pins' ranges spill into the neighbouring bytes: a note byte of
// 128 or more, read as negative, borrows from the velocity byte.
uint32_t noteWord(int8_t note, int16_t velocity, int16_t channel) noexcept {
    return (asWord(note) + asWord(velocity) * 256u) * 256u + asWord(channel);
}

}  // namespace

void SE_CALL Module::sequencerProcess(void* module, int32_t offset) noexcept {
    if (module == nullptr) {
        return;
    }
    Module& player = *static_cast<Module*>(static_cast<SEModule_base*>(module));
    const float play = firstSample(player.playIn, offset);
    const float stop = firstSample(player.stopIn, offset);
    const float kick = firstSample(player.kickIn, offset);
    playing::sharedStepFrom = player.stepFrom;

    player.stepSequence(play, stop, kick);

    // Arming ends every call, during STOP and while PLAY is low too.
    if (kick < kickThreshold) {
        playing::kickArmed = true;
    }
}

void Module::stepSequence(float play, float stop, float kick) noexcept {
    // One note, or an empty file, never plays.
    const bool playGate =
        gateIsHigh(play) && playing::last_take != 0 && playing::last_take != playing::emptySequence;
    // STOP wins over PLAY and drops a prepared note unsent.
    if (gateIsHigh(stop)) {
        playing::playPosition = 0;
        playing::noteState = playing::noteIdle;
        return;
    }
    // PLAY low pauses: a prepared note keeps waiting.
    if (!playGate) {
        return;
    }
    if (playing::noteState == playing::noteIdle) {
        // Past the end of the sequence nothing is prepared and no kick taken.
        if (playing::playPosition > playing::last_take) {
            return;
        }
        prepareNote();
    }
    if (playing::kickArmed && kick > kickThreshold) {
        sendPreparedNote();
    }
}

void Module::prepareNote() noexcept {
    const uint32_t word = noteWord(playing::noteBuffer[playing::playPosition], velocity, channel);
    playing::pendingNoteOn = static_cast<MidiMessageWord>(word + noteOnStatus);
    noteOffRing[ringIndex] = static_cast<MidiMessageWord>(word + noteOffStatus);
    playing::playPosition += 1;
    if (loopIt == 1) {
        playing::playPosition = loopedPosition(playing::playPosition);
    }
    playing::noteState = playing::notePrepared;
}

// `position` is the one after the note just prepared. Every position this
// answers lies within 0 to last_take, so the sequencer never reads past the
// sequence.
uint32_t Module::loopedPosition(uint32_t position) const noexcept {
    const uint32_t rangeEnd = asWord(stepTo);
    if (rangeEnd != 0 && rangeEnd <= playing::last_take) {
        if (position <= rangeEnd) {
            return position;
        }
        return 0 < stepFrom && stepFrom < stepTo ? asWord(stepFrom) : 0;
    }
    if (position <= playing::last_take) {
        return position;
    }
    return stepFrom > 0 && asWord(playing::sharedStepFrom) < playing::last_take ? asWord(stepFrom) : 0;
}

void Module::sendPreparedNote() noexcept {
    sendOnMidiOut(playing::pendingNoteOn);
    if (nextNoteOff > 0) {
        // A value above the ring's size uses the whole ring, so ringIndex
        // never leaves it.
        const int16_t slotsInUse = nextNoteOff < ringSize ? nextNoteOff : ringSize;
        ringIndex = ringIndex + 1 < slotsInUse ? static_cast<int16_t>(ringIndex + 1) : int16_t{0};
        // A slot no note has reached yet holds 0, which is no message.
        if (noteOffRing[ringIndex] != 0) {
            sendOnMidiOut(noteOffRing[ringIndex]);
        }
    }
    playing::kickArmed = false;
    playing::noteState = playing::noteIdle;
}

// Without a MIDI Out record the note counts as sent all the same.
void Module::sendOnMidiOut(MidiMessageWord message) noexcept {
    const SEPin* midiOut = pin(MidiOutPin);
    if (midiOut != nullptr) {
        midiOut->sendMidi(blockStartTime(), message);
    }
}
