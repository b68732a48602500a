// Texts from a module, as they read in a report: every byte visible.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// A text with line feeds, other control characters, quotes, backslashes and
// bytes of 128 or more written as C escapes, in double quotes.
std::string quotedText(const std::string& text);

// A module's name or identifier as a report shows it: quoted, with one line
// feed at its end (the player's name has one) said in words rather than
// shown as an escape.
std::string shownName(const std::string& name);

// A 32-bit word in hexadecimal, as reports show magics and MIDI words:
// "0x5345504c".
std::string hexWord(int32_t value);

}  // namespace host
