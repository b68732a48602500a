// What the tracks of a song hold: the name, channels, notes and drums that
// `record --list-tracks` shows, and the choice of one track or one channel
// that `record --track` and `--channel` make.
#pragma once

#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "standard_midi_file.h"

namespace vargo {

// The part of a song to record: a track (counted from 1, as listed), a
// channel (1 to 16), both or neither.
struct SongPart {
    std::optional<int> track;
    std::optional<int> channel;

    bool holds(const smf::TimedMessage& timed) const;
    // "track 2 (Bass) on channel 3", "channel 3", or empty for the whole song.
    std::string where(const smf::Song& song) const;
};

// Throws ToolError when the song has no such track.
void checkPartOf(const smf::Song& song, const std::string& songPath, const SongPart& part);

// One line per track: number, name, channels, note-ons, and whether it
// plays drums (note-ons on channel 10).
void printTracks(const smf::Song& song, const std::string& songPath, std::ostream& out);

}  // namespace vargo
