// Texts from a module, as they read in a report: every byte visible.
#pragma once

#include <string>

namespace host {

// A text with line feeds, other control characters, quotes, backslashes and
// bytes of 128 or more written as C escapes, in double quotes.
std::string quotedText(const std::string& text);

}  // namespace host
