// A MIDI file where a note file belongs. A note file has no header, so any
// bytes are notes to the player; but a file that begins with a MIDI file's
// header is a song given by mistake, and its bytes would play as noise.
#pragma once

#include <string>

namespace vargo {

// "a MIDI file (it begins with \"MThd\")" for a file that begins with the
// header of a Standard MIDI File or of a RIFF file, empty otherwise.
std::string midiFileKind(const std::string& bytes);

// Throws ToolError when `bytes`, the content of the note file `path`, is a
// MIDI file: playing or listing it needs `vargo record` first.
void refuseMidiFileAsNotes(const std::string& path, const std::string& bytes);

}  // namespace vargo
