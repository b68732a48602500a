// Names of MIDI note numbers in scientific pitch notation: note 60 is C4
// (middle C) and note 69 is A4; note 0 is C-1 and note 127 is G9. Sharps are
// written with '#'.
#pragma once

#include <string>

namespace vargo {

// The name of a note number 0 to 127, such as "C#4"; "-" for other values.
std::string noteName(int note);

// General MIDI's name of the drum that a note number 35 to 81 plays on the
// drum channel 10, such as "Acoustic Bass Drum"; empty for other notes.
std::string drumName(int note);

// General MIDI's name of the instrument a program change 0 to 127 chooses
// (as the wire counts, 0 for "Acoustic Grand Piano"); empty for others.
std::string programName(int program);

// Says which octave convention noteName follows, for help and listings.
extern const char* const octaveConvention;

}  // namespace vargo
