// What the player sent, as vargo play lists it, writes it into a MIDI file
// and draws it.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "kick_plan.h"
#include "piano_roll.h"
#include "player_run.h"
#include "standard_midi_file.h"

namespace vargo {

// A word the player sent that is no MIDI message, listed where it came.
struct NotMidiWord {
    size_t messagesBefore = 0;  // of the track's messages
    int32_t time = 0;           // in samples
    uint64_t tick = 0;
    MidiMessageWord word = 0;
};

// A long play lists millions of messages, so the listing keeps them as
// the track holds them, with each one's time in samples beside it, and
// makes the table's text only while printing it.
struct Listing {
    smf::TrackToWrite track;            // every message a MIDI file can carry
    std::vector<int32_t> times;         // in samples, one per message of the track
    std::vector<NotMidiWord> notMidi;   // words that are no MIDI messages
    size_t leftOut = 0;                 // how many those are
    std::vector<RollBar> bars;          // in seconds; only when kept
    size_t stillSounding = 0;
    double sampleRate = 44100.0;

    // The table of every message in the order sent: time (s), tick, kind,
    // channel (1 to 16), name, note and velocity, with its columns aligned
    // as TextTable aligns them. `indent` opens every line.
    void print(std::ostream& out, const std::string& indent) const;
};

// Times in samples become seconds at `sampleRate` and ticks through the plan.
// The bars, 24 bytes a note, are kept only with `keepBars`: for a picture or
// for comparing the player's notes with the song's.
Listing listMessages(const PlayerRun& run, const KickPlan& plan, double sampleRate, bool keepBars);

}  // namespace vargo
