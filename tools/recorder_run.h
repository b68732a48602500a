// Driving the recorder module the way the host does: OUTFILE set, REC held
// high, and the messages of a song delivered as MIDI events between blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "loaded_module.h"
#include "recorder_pins.h"

namespace vargo {

// A recording can hold millions of messages: eight bytes each.
struct TimedWord {
    int32_t sample = 0;  // time from the start, in samples, within the host's 32-bit clock
    MidiMessageWord word = 0;
};

// Lets the recorder record `feed`, in its order, into the note file
// `noteFile`. Each message is delivered before the block it falls in; one
// lead-in block before the first lets the recorder sample REC high. The
// instance is closed afterwards, so the recorder has let go of the file.
void runRecorder(const LoadedModule& recorder, const std::string& noteFile, const std::vector<TimedWord>& feed,
                 int32_t blockLength);

}  // namespace vargo
