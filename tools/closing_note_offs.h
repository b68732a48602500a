// The note-offs that finish a play. The player ends each note with a later
// kick, so when the kicks stop, the notes whose note-offs were still due
// keep sounding: in a file, a synthesizer rendering it holds them for ever.
// vargo ends them one beat after the last kick, so that the MIDI file it
// writes is a finished piece of music.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "player_run.h"

namespace vargo {

struct ClosingNoteOffs {
    size_t count = 0;  // notes ended, 0 when none was sounding
    int32_t time = 0;  // when, in samples
};

// Appends to `run` a note-off for every note still sounding after its
// messages, with the channel, note and velocity of its note-on, at
// `beatAfter` of the time of the last message; the run then lasts at least
// until those note-offs. A note-on of velocity 0 ends a note, as a note-off
// does.
ClosingNoteOffs endSoundingNotes(PlayerRun& run, const std::function<int64_t(int64_t sample)>& beatAfter);

}  // namespace vargo
