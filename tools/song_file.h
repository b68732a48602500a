// Reading a MIDI file that the user names as a song.
#pragma once

#include <string>

#include "standard_midi_file.h"

namespace vargo {

// The song in `path`. Throws ToolError naming the file and what is wrong.
smf::Song readSongFile(const std::string& path);

}  // namespace vargo
