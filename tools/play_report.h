// What vargo play found and did, from the files checked to the files
// written, and what it tells the musician of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "closing_note_offs.h"
#include "commands.h"
#include "kick_plan.h"
#include "played_listing.h"
#include "player_run.h"
#include "standard_midi_file.h"

namespace vargo {

struct PlayRun {
    size_t noteCount = 0;  // of the note file
    KickPlan plan;
    smf::TrackLayout layout;  // the song's tracks left out or replaced
    std::optional<smf::Song> songKept;  // the song's messages the file keeps, when not all

    // The song as the file keeps it; only with a song.
    const smf::Song& keptSong() const { return songKept ? *songKept : *plan.song; }
    int channel = 0;          // the channel pin's value the run used
    bool channelOfReplacedTrack = false;  // taken from the track the player's replaces
    PlayerRun run;
    ClosingNoteOffs closing;
    Listing listing;
    std::string playerName;  // as a sentence names it
    std::optional<uint64_t> songEndTick;  // where the song is cut, one beat after the last kick
    bool pictureIsSummary = false;
};

// The summary on `out`, the warnings on `err`.
void reportPlay(const PlayRun& played, const PlayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vargo
