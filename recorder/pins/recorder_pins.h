// The recorder's face: its module name, its pins' host indices and how the
// recorder declares them. The recorder's identity and describePin report
// these; hosts, tools and tests read the name, indices and pin names from
// here.
#pragma once

#include "pin_declaration.h"
#include "se_codes.h"

namespace recorder_pins {

// The module's name, also its identifier.
constexpr const char* moduleName = "VARGO_REC_1";

// Host indices, in declaration order: every pin has a record, so the host
// index of a pin is its declared index.
enum : int32_t {
    midiIn = 0,
    rec = 1,
    outFile = 2,
    diagnose = 3,
    count = 4,
};

constexpr PinDeclaration declarations[count] = {
    {"MIDI In", PinDirIn, PinTypeMidi, nullptr, nullptr, 0},
    {"REC", PinDirIn, PinTypeAudio, "0", "10,0,10,0", 0},
    {"OUTFILE", PinDirIn, PinTypeText, nullptr, "vargo", PinFlagFileName},
    {"on D: DIAGNOSE.TXT", PinDirSetting, PinTypeBool, "false", nullptr, 0},
};

// The label the recorder declares pin `index` under.
constexpr const char* name(int32_t index) { return declarations[index].name; }

}  // namespace recorder_pins
