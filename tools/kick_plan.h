// Where the player's kicks come from, an even beat at a tempo or the drum
// note-ons of a song, and how the times of what it sends become ticks of the
// MIDI file written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "commands.h"
#include "kick_schedule.h"
#include "standard_midi_file.h"

namespace vargo {

struct KickPlan {
    KickSchedule schedule{44100.0, 120.0, 64, 0};
    int64_t endSample = 0;
    bool endsWhenSilent = false;  // an even beat without a count plays the sequence out
    // The MIDI file's tick for a time in samples.
    std::function<uint64_t(int64_t sample)> tickAt;
    // The sample one beat after a sample: at the tempo of the even beat, or
    // one quarter note of the song's tempo map there.
    std::function<int64_t(int64_t sample)> beatAfter;
    uint16_t ticksPerQuarter = 0;  // 0 for a song timed in timecode frames
    // How the kicks come, for the summary: " at 120.0 bpm" or ", stepped by ...".
    std::string description;
    std::optional<smf::Song> song;  // the song the kicks come from
};

// One kick per beat at --bpm, for --kicks or until the sequence has played
// out (at most one kick per note and one more). Throws ToolError.
KickPlan evenBeatPlan(const PlayOptions& options, size_t noteCount);

// A kick at each note-on of the chosen drum notes of --kicks-from, for the
// length of the song or --kicks. Throws ToolError.
KickPlan songPlan(const PlayOptions& options);

}  // namespace vargo
