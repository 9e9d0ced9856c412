// One play record's card leaving the table: its animation towards the discard list or the hand,
// and the card put into its owner's discard list or hand. The records stay in their rows.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

struct card_screen;

// The card sprite of a side's record place.
inline int32_t card_record_sprite(int32_t side, int32_t index) { return side * CARD_RECORDS_PER_SIDE + index; }

// One frame of a card folding away towards a discard list, with the action timer as sub-step:
// it wobbles, then folds when at rest; → 1 once it has folded and is at rest again.
int32_t cardgame_8008D938(card_battle_state* state, card_screen* screen, int32_t card);
// The record's card goes to its owner's discard list (owner 0 or 1; a token goes nowhere).
void card_field_to_discard(card_battle_state* state, card_screen* screen, int32_t side, int32_t index);
// The fold of a side's record place followed by card_field_to_discard; → 1 once done.
int32_t cardgame_8008DAF4(card_battle_state* state, card_screen* screen, int32_t side, int32_t index);
// One frame of a card flying off to the left and vanishing, with the action timer as sub-step;
// → 1 once it has vanished.
int32_t cardgame_8008DB7C(card_battle_state* state, card_screen* screen, int32_t card);
// The record's card goes back into its owner's hand (owner 0 or 1; a token goes nowhere).
void card_field_to_hand(card_battle_state* state, card_screen* screen, int32_t side, int32_t index);
// The flight of a side's record place followed by card_field_to_hand; → 1 once done.
int32_t cardgame_8008DD38(card_battle_state* state, card_screen* screen, int32_t side, int32_t index);
