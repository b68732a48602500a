// The kicks of a real beat: the note-ons of chosen drum notes in a song.
#pragma once

#include <string>
#include <vector>

#include "standard_midi_file.h"

namespace vargo {

struct KickNotes {
    std::vector<int> notes{35, 36};  // General MIDI's two bass drums
    int channel = 9;                 // 0 to 15: General MIDI's drum channel 10
};

// "notes 35 and 36 on channel 10".
std::string describeKickNotes(const KickNotes& kicks);

// The time in seconds of every note-on of the chosen notes on the chosen
// channel, in time order, through the song's tempo map. A note-on of
// velocity 0 ends a note and is no kick. Throws ToolError naming the song,
// and listing the notes and channels it does have, when there is no kick.
std::vector<double> kickSeconds(const smf::Song& song, const std::string& songPath, const KickNotes& kicks);

}  // namespace vargo
