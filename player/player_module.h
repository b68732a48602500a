// The player module: loads the note file named by "PELMA_PLAYFILE" whenever
// that pin changes, and on each rising KICK edge while PLAY is high sends the
// current note and a delayed note-off on "MIDI Out".
//
// The sequence, the position and the sequencer's flags belong to the library,
// not the instance (player_state.h); each instance brings its own gates,
// settings and note-off ring.
#pragma once

#include "hot_path.h"
#include "player_pins.h"
#include "realtime.h"
#include "se_module_base.h"

// Starts on a cache line of 64 bytes. What a block reads of a player, the
// block's module and process function and the three gate pointers, then
// lies on two lines; an instance the allocator had left at a 16-byte
// boundary in the middle of a line could spread it over three, and at a
// thousand players a patch's calls wait for those lines.
class alignas(64) Module : public SEModule_base {
public:
    using SEModule_base::SEModule_base;
    // The library holds no stream beyond the call that opened it: the loader
    // and the diagnostics log close theirs before they return, so there is
    // nothing of the player's to close here.
    ~Module() override = default;

    void pinStatusChanged(SEPin* pin) override;
    void open() override;
    bool describePin(int32_t index, SEPinInfo* info) override;

    // Slots of the note-off ring; "next noteoff" uses at most this many.
    static constexpr int16_t ringSize = 20;

private:
    // The step sequencer, installed by open as the process function. Runs on
    // the host's audio thread once per block: constant work, no allocation,
    // lock, file or log access.
    static void SE_CALL sequencerProcess(void* module, int32_t offset) noexcept VARGO_NONBLOCKING;

    // The two ways to a note sent, each a call of its own (hot_path.h).
    VARGO_NOINLINE void prepareNoteAndTakeKick(float kick) noexcept;
    VARGO_NOINLINE void sendPreparedNote() noexcept;
    void prepareNote() noexcept;
    uint32_t loopedPosition(uint32_t position) const noexcept;

    // Reads the whole file named by playFilePath into the shared sequence.
    void loadNoteFile() noexcept;

    // Every field reads 0 until written: ring slots no note has reached hold
    // 0, which no kick sends. Pin variables are written by the host only.
    float* playIn = nullptr;
    float* stopIn = nullptr;
    float* kickIn = nullptr;
    MidiMessageWord noteOffRing[ringSize] = {};
    int16_t loopIt = 0;
    int16_t channel = 0;
    int16_t velocity = 0;
    int16_t stepFrom = 0;
    int16_t stepTo = 0;
    int16_t ringIndex = 0;  // slot that takes the next prepared note's note-off
    int16_t nextNoteOff = 0;
    uint8_t diagnoseOn = 0;  // any value but 0 is on
    SEPointerSized fileName = 0;  // the file-name pin's slot; its text is fetched from the host instead
};
