// Pieces of the card battle's turn step, each carried out in place by its caller.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

struct card_screen;

void cardgame_8009DEC4(card_battle_state* state, card_screen* screen); // panels out, table view away
void cardgame_8009E560(card_battle_state* state, card_screen* screen); // the flash request
void cardgame_8009E62C(card_battle_state* state, card_screen* screen); // the dim refresh
int32_t cardgame_8009F8C0(card_battle_state* state, card_screen* screen); // command state 3
int32_t cardgame_8009F910(card_battle_state* state, card_screen* screen); // command state 4
void cardgame_800A0F4C(card_battle_state* state, card_screen* screen); // command state 8's entry

// Starts an action code: the interpreter runs it from the next frame on.
void card_start_action(card_battle_state* state, int32_t code);
