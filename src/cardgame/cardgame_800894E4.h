// The notices between the command states and the pick of who opens a bout; their entry and
// per-frame routines are card_actions.h's handlers.
#pragma once

#include "src/cardgame/card_battle.h"

struct card_screen;

// Moves the pick cursor to the other face-down card.
void cardgame_800896F0(card_battle_state* state, card_screen* screen);
