// The card conditions that can make a card fail before its script runs.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

struct card_screen;

// 1 when the top play-stack card fails its condition (0 to 11; 0 and 12 and above never fail).
int32_t card_fail_test(card_battle_state* state, card_screen* screen, int32_t condition);
