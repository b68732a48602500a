#include "note_names.h"

namespace vargo {

const char* const octaveConvention = "scientific pitch notation: note 60 is C4 (middle C), 69 is A4";

std::string noteName(int note) {
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (note < 0 || note > 127) {
        return "-";
    }
    return names[note % 12] + std::to_string(note / 12 - 1);
}

}  // namespace vargo
