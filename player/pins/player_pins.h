// The player's face: its module name, its pins' host indices and how the
// player declares them. The player's identity and describePin report these;
// hosts, tools and tests read the name, indices and pin names from here.
#pragma once

#include "pin_declaration.h"
#include "se_codes.h"

namespace player_pins {

// The module's name, also its identifier. The line feed is part of it: the
// host receives it in both fields.
constexpr const char* moduleName = "VARGO_PLAY_KICK_from_to\n";

// Host indices, in declaration order: every pin has a record, so the host
// index of a pin is its declared index.
enum : int32_t {
    play = 0,
    stop = 1,
    kick = 2,
    channel = 3,
    velocity = 4,
    stepFrom = 5,
    stepTo = 6,
    playFile = 7,
    loopIt = 8,
    nextNoteOff = 9,
    midiOut = 10,
    diagnose = 11,
    count = 12,
};

constexpr const char* audioList = "10,0,10,0";

constexpr PinDeclaration declarations[count] = {
    {"PLAY", PinDirIn, PinTypeAudio, "0", audioList, 0},
    {"STOP", PinDirIn, PinTypeAudio, "0", audioList, 0},
    {"KICK", PinDirIn, PinTypeAudio, "0", audioList, 0},
    {"channel", PinDirIn, PinTypeEnum, "0", "range 0,15", 0},
    {"velocity", PinDirIn, PinTypeEnum, "55", "range 0,127", 0},
    {"step_from", PinDirIn, PinTypeEnum, "0", "range 0,2000", 0},
    {"step_to", PinDirIn, PinTypeEnum, "0", "range 0,2000", 0},
    {"PELMA_PLAYFILE", PinDirIn, PinTypeText, nullptr, "vargo", PinFlagFileName},
    {"loopit", PinDirIn, PinTypeEnum, "0", "range 0,1", 0},
    {"next noteoff", PinDirIn, PinTypeEnum, "0", "range 0,20", 0},
    {"MIDI Out", PinDirOut, PinTypeMidi, nullptr, nullptr, 0},
    {"on D: DIAGNOSE.TXT", PinDirSetting, PinTypeBool, "false", nullptr, 0},
};

// The label the player declares pin `index` under.
constexpr const char* name(int32_t index) { return declarations[index].name; }

}  // namespace player_pins
