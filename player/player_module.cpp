#include "player_module.h"

#include "player_state.h"

namespace {

// One pin as describePin reports it. A null text or zero flags is a cell the
// pin does not have: describePin leaves it as the caller cleared it.
struct PinDeclaration {
    const char* name;
    int32_t direction;
    int32_t datatype;
    const char* defaultValue;
    const char* extra;
    int32_t flags;
};

constexpr const char* audioList = "10,0,10,0";

constexpr PinDeclaration pinDeclarations[PlayerPinCount] = {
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

}  // namespace

void Module::open() {
    ringIndex = 0;
    noteOffRing[0] = 0;
    // Shared: opening any player drops a note that waits for a kick.
    playing::shared.noteState = playing::noteIdle;
    SEModule_base::open();
    setProcessFunction(ProcessRecord{&sequencerProcess, {0, 0, 0}});
}

bool Module::describePin(int32_t index, SEPinInfo* info) {
    if (index < 0 || index >= PlayerPinCount) {
        return false;
    }
    void* const variables[PlayerPinCount] = {&playIn,   &stopIn, &kickIn,      &channel,
                                             &velocity, &stepFrom, &stepTo,    &fileName,
                                             &loopIt,   &nextNoteOff, nullptr, &diagnoseOn};
    const PinDeclaration& declaration = pinDeclarations[index];
    info->direction = declaration.direction;
    info->datatype = declaration.datatype;
    info->name = declaration.name;
    if (declaration.defaultValue != nullptr) {
        info->defaultValue = declaration.defaultValue;
    }
    if (declaration.extra != nullptr) {
        info->extra = declaration.extra;
    }
    if (declaration.flags != 0) {
        info->flags = declaration.flags;
    }
    if (variables[index] != nullptr) {
        info->variable = variables[index];
    }
    return true;
}
