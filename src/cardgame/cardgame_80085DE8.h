// The placing of side 1's deck card that the player chose from its deck.
#pragma once

#include "src/cardgame/card_battle.h"

// Puts side 1's undealt deck back in its order (by the opponent deck order's position bytes)
// and moves the card whose position byte is the selection result to side 1's deck tail, which
// becomes the selection result; with no tail card (tail 40) the card stays where it is and its
// own position is the selection result.
void cardgame_80085DE8(card_battle_state* state);
