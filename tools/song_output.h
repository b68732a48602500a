// The MIDI file of a play along with a song: the song's tracks but those
// --drop-track leaves out, and the player's track after them or in the
// place of --replace-track's, which it takes with its name and program. With
// --kicks the whole file ends one beat after the last kick, not with the
// song.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands.h"
#include "standard_midi_file.h"

namespace vargo {

// The tracks --drop-track and --replace-track name (counted from 1, as
// --list-tracks lists them), checked against the song; counted from 0.
// Throws ToolError.
smf::TrackLayout trackLayoutOf(const smf::Song& song, const PlayOptions& options);

// The song as the file written keeps it, for the checks of the channels it
// leaves free: without the messages of the tracks left out or replaced, and
// without its track chunks; nothing when it keeps every track.
std::optional<smf::Song> songKept(const smf::Song& song, const smf::TrackLayout& layout);

// The channel, 0 to 15, of the first note-on of a track; nothing for a track
// without notes.
std::optional<int> firstNoteChannel(const smf::Song& song, int track);

// The file's bytes. `player` is the player's track; it takes, in place, the
// name of a replaced track and the tempo changes of the tracks left out, so
// that the song keeps its time, and is written with the replaced track's
// first program change (on the player's `channel`, 0 to 15). With `endTick`
// every track ends there, its sounding notes and a held sustain pedal
// released. Throws ToolError.
std::string songFileBytes(const smf::Song& song, const smf::TrackLayout& layout, smf::TrackToWrite& player,
                          int channel, std::optional<uint64_t> endTick, const std::string& output);

// What the file holds of the song, for the summary: "8 tracks of SONG and
// one more", "7 tracks of SONG (track 3 left out) and in the place of its
// track 2 \"Melody 1\" one".
std::string songTracksWritten(const smf::Song& song, const smf::TrackLayout& layout, const std::string& songPath);

}  // namespace vargo
