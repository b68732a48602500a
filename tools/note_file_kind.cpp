/*
 * Recognises MIDI and RIFF content from the first four bytes alone; an empty kind means that the
 * bytes may be read as notes, and the refusal throws on anything else.
 */
#include "note_file_kind.h"

#include "tool_error.h"

namespace vargo {

std::string midiFileKind(const std::string& bytes) {
    // A file shorter than four bytes, even an empty one, compares unequal here and does not throw.
    if (bytes.compare(0, 4, "MThd") == 0) {
        return "a MIDI file (it begins with \"MThd\")";
    }
    if (bytes.compare(0, 4, "RIFF") == 0) {
        return "a RIFF file, such as a RIFF MIDI file (it begins with \"RIFF\")";
    }
    return "";
}

void refuseMidiFileAsNotes(const std::string& path, const std::string& bytes) {
    const std::string kind = midiFileKind(bytes);
    if (!kind.empty()) {
        throw ToolError(path, "is " + kind + ", not a note file; vargo record " + path +
                                  " -o NOTES.vargo takes its note-ons into a note file");
    }
}

}  // namespace vargo
