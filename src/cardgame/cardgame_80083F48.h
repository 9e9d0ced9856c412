// The card rules interpreter: starts the next action code and steps the current one, the
// script control codes and the small routines it carries out in place.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

struct card_screen;

// The top play-stack entry (at depth - 1); none when the depth is below 1 or past the stack.
card_stack_entry* card_top_entry(card_battle_state* state);
const card_stack_entry* card_top_entry(const card_battle_state* state);
// The side of the top play-stack entry, 0 when there is none; the side of the entry being
// prepared (at depth), 0 when the stack is full.
int32_t card_acting_side(const card_battle_state* state);
int32_t card_pending_side(const card_battle_state* state);
// The card index of the card in a card slot; -1 when the slot is out of range.
int16_t card_slot_index(const card_battle_state* state, int32_t slot);
// The card data record (the picture record) of the card number in a card slot; null when the
// slot is out of range or its number has no picture.
const uint8_t* card_slot_data(const int16_t* slot_map, int32_t slot);
// Byte n of the card data record of the card in a card slot; 0 when there is none.
int32_t card_slot_data_byte(const card_battle_state* state, int32_t slot, int32_t n);

void card_score_test(card_battle_state* state, int32_t a, int32_t b);
void cardgame_80083F84(card_battle_state* state, int32_t side, int32_t a, int32_t b);
void cardgame_80083FC8(card_battle_state* state, int32_t side, int32_t a, int32_t b);
void cardgame_8008400C(card_battle_state* state, int32_t side, int32_t a);
void cardgame_8008404C(card_battle_state* state, int32_t side, int32_t a);
int32_t cardgame_80084090(card_battle_state* state);
void cardgame_800840D0(card_battle_state* state, int32_t side);
void cardgame_800840F0(card_battle_state* state);
void cardgame_80084188(card_battle_state* state);
int32_t cardgame_8008423C(card_battle_state* state, card_screen* screen);
void card_run_action(card_battle_state* state, card_screen* screen);
