// One category point for a card drawn into a side's hand.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

struct card_screen;

// Raises the side's counter of the card's category (1 to 5) by one, up to 99, and shows it on
// the side's panel; → 1, or 0 when the card's category has no counter.
int32_t card_add_category_point(card_battle_state* state, card_screen* screen, int32_t side, int32_t slot);
