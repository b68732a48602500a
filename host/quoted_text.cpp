/*
 * Turns module texts and words into printable report text: shownName takes off a lone final line
 * feed and leaves the escaping to quotedText, while hexWord formats numbers independently.
 */
#include "quoted_text.h"

#include <cstdio>

namespace host {

std::string quotedText(const std::string& text) {
    std::string quoted = "\"";
    for (const char character : text) {
        // Unsigned, because a signed char holding 0xE9 would widen to a negative int and print as
        // \xFFFFF, cut off by the buffer, instead of \xE9.
        const unsigned char byte = static_cast<unsigned char>(character);
        switch (character) {
        case '\n':
            quoted += "\\n";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        default:
            if (byte < 0x20 || byte >= 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", byte);
                quoted += escape;
            } else {
                quoted += character;
            }
        }
    }
    return quoted + "\"";
}

std::string shownName(const std::string& name) {
    const size_t length = name.size();
    // "a\n" qualifies, but "a\n\n" and "a\r\n" keep their escapes; testing the length first keeps
    // both indexes in bounds.
    const bool oneLineFeedAtEnd = length > 0 && name[length - 1] == '\n' &&
                                  (length == 1 || (name[length - 2] != '\n' && name[length - 2] != '\r'));
    if (oneLineFeedAtEnd) {
        return quotedText(name.substr(0, length - 1)) + " and a line feed";
    }
    return quotedText(name);
}

std::string hexWord(int32_t value) {
    char text[16];
    // Negative values show their two's complement bits: -1 gives 0xffffffff.
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}

}  // namespace host
