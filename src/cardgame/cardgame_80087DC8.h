// The zoom of a chosen card up and back, which the card choosers share.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

struct card_screen;

// Zooms the card sprite under the work area's cursor up and back, with the work area's timer as
// its state and its words[0] as the hold's tick count; 1 once it is back.
int32_t cardgame_80087DC8(card_battle_state* state, card_screen* screen);
