/*
 * Defines the players' shared state; both texts start empty, as static storage is zeroed.
 */
#include "player_state.h"

namespace playing {

SharedSequence shared;

char playFileText[fixedTextSize];
char playFilePath[fixedTextSize];

}  // namespace playing
