// The card battle's turn step: the command step with its command table, the resolution of the
// play stack's top card and the battle menu.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

struct card_screen;

void cardgame_800A1AF8(card_battle_state* state, card_screen* screen); // command state 10
void cardgame_800A1B2C(card_battle_state* state, card_screen* screen); // command start values
int32_t card_command_step(card_battle_state* state, card_screen* screen); // 1: the match is over
void cardgame_800A1DB8(card_battle_state* state, card_screen* screen); // panels in, table view back
int32_t card_present_top(card_battle_state* state, card_screen* screen); // 1 when done
int32_t card_resolve_step(card_battle_state* state, card_screen* screen); // 1 when the entry is resolved
int32_t card_battle_menu(card_battle_state* state, card_screen* screen); // 1 resume, 2 quit
int32_t card_turn_step(card_battle_state* state, card_screen* screen); // 1: the match is over
