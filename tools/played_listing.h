// What the player sent, as vargo play lists it, writes it into a MIDI file
// and draws it.
#pragma once

#include <cstddef>

#include "kick_plan.h"
#include "piano_roll.h"
#include "player_run.h"
#include "standard_midi_file.h"
#include "text_table.h"

namespace vargo {

struct Listing {
    TextTable table{{"time (s)", "tick", "kind", "channel", "name", "note", "velocity"}};
    smf::TrackToWrite track;        // every message a MIDI file can carry
    size_t leftOut = 0;             // words that are no MIDI messages
    std::vector<RollBar> bars;      // in seconds
    size_t stillSounding = 0;
};

// Times in samples become seconds at `sampleRate` and ticks through the plan.
Listing listMessages(const PlayerRun& run, const KickPlan& plan, double sampleRate);

}  // namespace vargo
