// The choice of one play record from the rows of both sides (actions 141 and 174).
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

struct card_screen;

// The height of the record rows' panel: the larger record count, at least 3, times 8, plus 14.
int32_t cardgame_8008AD58(const card_battle_state* state);
// Moves the highlighted place of a row (offset 0, 6 or 12) by step, with its sound.
void cardgame_8008AD78(card_battle_state* state, card_screen* screen, int32_t offset, int32_t step);
// The same two routines again at the review's addresses (the console carries both copies).
int32_t cardgame_80089ED4(const card_battle_state* state);
void cardgame_80089F18(card_battle_state* state, card_screen* screen, int32_t offset, int32_t step);
