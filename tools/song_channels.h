// The player's channel beside the channels a song plays on. Two parts on
// one channel sound on one instrument, and the note-offs of each cut the
// notes of the other short, so vargo warns of it and can pick a free one.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "piano_roll.h"
#include "standard_midi_file.h"

namespace vargo {

// Channels 0 to 15 on which the song has any channel message.
std::set<int> channelsOf(const smf::Song& song);

// Whether the song has any channel message on `channel` (0 to 15).
bool playsOn(const smf::Song& song, int channel);

// The lowest channel the song leaves free, the drum channel 10 aside, which
// would play the melody on drums; nothing when every other one is taken.
std::optional<int> lowestFreeChannel(const std::set<int>& used);

// A warning, without "warning: ", when the song uses the player's channel
// (0 to 15), with how many of the player's notes (`playerBars`, in seconds)
// overlap the song's notes there and the free channels; empty otherwise.
std::string channelCollision(const smf::Song& song, const std::string& songPath, int playerChannel,
                             const std::vector<RollBar>& playerBars);

}  // namespace vargo
