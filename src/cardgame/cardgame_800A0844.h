// The card battle's bouts: the growing cards' values, the sides' totals, the series on a side's
// table, and the steps that put cards on the table, fight the battle and prepare the next bout.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

// Recomputes one play record of a side as growing card n (0 to 4) of card_growing_cards.
void card_grow_value(card_battle_state* state, card_play_record* record, int32_t side, int32_t n);
// Recomputes a side's play record by the rule of its card when that is one of card_growing_cards.
void card_grow_record(card_battle_state* state, card_play_record* record, int32_t side);
// Sums a side's play-record values into its first and second totals.
void card_side_totals(card_battle_state* state, int32_t side);
// The next series on a side's table from list position start (its records by card index): its
// records' choice flags and the mode word are set; → the position after it, or -1.
int32_t card_find_series(card_battle_state* state, int32_t side, int32_t start);
// A side's hand back on top of its deck, in hand order.
void cardgame_800A19F8(card_battle_player* player);
