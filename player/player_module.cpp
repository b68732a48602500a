/*
 * Starts an instance with its first ring slot empty and the sequencer as its process function, and
 * ties the declared pins to the fields the host writes.
 */
#include "player_module.h"

#include "declared_pin.h"
#include "player_state.h"

void Module::open() {
    ringIndex = 0;
    noteOffRing[0] = 0;
    // Shared: opening any player drops a note that waits for a kick.
    playing::shared.noteState = playing::noteIdle;
    SEModule_base::open();
    setProcessFunction(ProcessRecord{&sequencerProcess, {0, 0, 0}});
}

bool Module::describePin(int32_t index, SEPinInfo* info) {
    // In pin-index order; MIDI Out, index 10, has no variable.
    void* const variables[player_pins::count] = {&playIn,   &stopIn,   &kickIn, &channel,     &velocity,
                                                 &stepFrom, &stepTo,   &fileName, &loopIt,   &nextNoteOff,
                                                 nullptr,   &diagnoseOn};
    return describeDeclaredPin(player_pins::declarations, variables, index, info);
}
