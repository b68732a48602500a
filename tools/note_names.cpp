/*
 * Turns note numbers into text by table lookup, with each range tested before its table is
 * indexed. Neither function throws for a number out of range: one gives "-" and the other an empty
 * string.
 */
#include "note_names.h"

#include <iterator>

namespace vargo {

const char* const octaveConvention = "scientific pitch notation: note 60 is C4 (middle C), 69 is A4";

std::string noteName(int note) {
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Must come before the lookup: the remainder of a negative number is zero or negative in C++
    // and could index before the table.
    if (note < 0 || note > 127) {
        return "-";
    }
    // Note 61 gives 61 % 12 = 1 and 61 / 12 - 1 = 4, so "C#4".
    return names[note % 12] + std::to_string(note / 12 - 1);
}

std::string drumName(int note) {
    static const char* const drums[] = {
        "Acoustic Bass Drum", "Bass Drum 1",    "Side Stick",     "Acoustic Snare", "Hand Clap",
        "Electric Snare",     "Low Floor Tom",  "Closed Hi-Hat",  "High Floor Tom", "Pedal Hi-Hat",
        "Low Tom",            "Open Hi-Hat",    "Low-Mid Tom",    "Hi-Mid Tom",     "Crash Cymbal 1",
        "High Tom",           "Ride Cymbal 1",  "Chinese Cymbal", "Ride Bell",      "Tambourine",
        "Splash Cymbal",      "Cowbell",        "Crash Cymbal 2", "Vibraslap",      "Ride Cymbal 2",
        "Hi Bongo",           "Low Bongo",      "Mute Hi Conga",  "Open Hi Conga",  "Low Conga",
        "High Timbale",       "Low Timbale",    "High Agogo",     "Low Agogo",      "Cabasa",
        "Maracas",            "Short Whistle",  "Long Whistle",   "Short Guiro",    "Long Guiro",
        "Claves",             "Hi Wood Block",  "Low Wood Block", "Mute Cuica",     "Open Cuica",
        "Mute Triangle",      "Open Triangle"};
    constexpr int firstDrum = 35;
    const int index = note - firstDrum;
    // Note 35 is index 0 and note 81 is index 46, the last of the 47 names.
    return index >= 0 && index < static_cast<int>(std::size(drums)) ? drums[index] : "";
}

}  // namespace vargo
