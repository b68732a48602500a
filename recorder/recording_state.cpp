/*
 * Defines the state that the recorders of a process share.
 */
#include "recording_state.h"

namespace recording {

uint8_t recGate = 0;
// Not 0, so midiIn drops notes until an open succeeds.
int32_t noteOpenError = -1;
char outFileText[fixedTextSize] = {};
char outFilePath[fixedTextSize] = {};
int32_t liveRecorders = 0;

}  // namespace recording
