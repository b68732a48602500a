#include "player_state.h"

namespace playing {

std::unique_ptr<int8_t[]> noteBuffer;
int32_t flang = 0;
uint32_t last_take = 0;
uint32_t playPosition = 0;

uint8_t noteState = noteIdle;
bool kickArmed = false;
MidiMessageWord pendingNoteOn = 0;
int32_t sharedStepFrom = 0;

char playFileText[fixedTextSize];
char playFilePath[fixedTextSize];

}  // namespace playing
