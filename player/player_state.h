// What all player instances of a process share: the loaded sequence, the play
// position, the sequencer's flags and the file-name texts. Two players play
// one sequence from one position, and a load through any of them replaces it
// for all. Nothing here is locked: the host must not overlap calls into the
// library's instances.
#pragma once

#include <cstdint>
#include <memory>

#include "fixed_text.h"
#include "se_records.h"

namespace playing {

constexpr uint32_t emptySequence = 0xFFFFFFFFu;
// Whether a note waits in pendingNoteOn for a kick.
constexpr uint8_t noteIdle = 0;
constexpr uint8_t notePrepared = 1;

// Everything a sequencer call reads lies in one object, a few bytes on one
// cache line that one address reaches: however many players a patch holds,
// their calls share it instead of several scattered variables.
struct SharedSequence {
    // Index of the sequence's last note. 0 (nothing loaded, or one note) and
    // emptySequence (an empty file) play nothing.
    uint32_t last_take = 0;
    // Index of the next note to prepare.
    uint32_t playPosition = 0;
    // stepFrom of the player that prepared the last note, sign-extended.
    int32_t sharedStepFrom = 0;
    MidiMessageWord pendingNoteOn = 0;
    uint8_t noteState = noteIdle;
    // KICK has been low since the last note was sent.
    bool kickArmed = false;
    // Size of noteBuffer in bytes: the file's length + 1.
    int32_t flang = 0;
    // The loaded sequence, one note number per byte read as a signed 8-bit
    // number, followed by a second copy of its last byte (a single 0 for an
    // empty file). Null until the first load; freed when the library is
    // unloaded.
    std::unique_ptr<int8_t[]> noteBuffer;
};
extern SharedSequence shared;

// The file-name pin's text as last fetched from the host, and the path the
// loader opens, copied from it.
extern char playFileText[fixedTextSize];
extern char playFilePath[fixedTextSize];

}  // namespace playing
