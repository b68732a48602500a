// Driving the player module the way the host does: PLAY held high, KICK
// pulsed by a schedule, every MIDI message it sends kept with its time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kick_schedule.h"
#include "loaded_module.h"
#include "player_pins.h"

namespace vargo {

struct PlayerSettings {
    std::string noteFile;
    double sampleRate = 44100.0;
    int32_t blockLength = 64;
    // Not copied: a song's schedule holds a sample for each of its kicks.
    const KickSchedule* kicks = nullptr;
    int64_t endSample = 0;  // the run ends at the first block start at or after it
    // Whether the run ends early, at the first kick that makes the player
    // send nothing.
    bool endsWhenSilent = false;
    // Enum pin values by pin name; pins not named keep their defaults.
    std::vector<std::pair<std::string, int16_t>> enumPins;
};

struct PlayedMessage {
    int32_t time = 0;  // the host's time value for the block, in samples
    MidiMessageWord word = 0;
};

struct PlayerRun {
    std::vector<PlayedMessage> messages;
    int64_t kicksSent = 0;    // KICK pulses, not counting one that ended the run
    int64_t silentKicks = 0;  // of those, kicks that made the player send nothing
    int32_t endTime = 0;      // the end sample, or the silent kick that ended the run
};

// Runs the player from the lead-in block at time -blockLength, in which
// KICK is low so that the player arms, to the end of the run.
PlayerRun runPlayer(const LoadedModule& player, const PlayerSettings& settings);

}  // namespace vargo
