// The card list's pieces (actions 153 to 156; card_actions.h declares their entries and step):
// the cursor's moves, the choice flags, the counters' payments, the marks and the input of each
// list code.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

struct card_screen;

// The cursor one card to the right (0x80086F24) or to the left (0x800870A4): the old card slides
// back, the new one rises, with the move sound.
void cardgame_80086F24(card_battle_state* state, card_screen* screen);
void cardgame_800870A4(card_battle_state* state, card_screen* screen);
// The choice flags (usable and not marked) and dim flags (neither) of the block's hand.
void cardgame_8008722C(card_battle_state* state, const card_battle_player& block);
// Whether the list is full: six cards marked, or no place has its choice flag.
bool cardgame_80087308(const card_battle_state* state, const card_battle_player& block);
// Pays (sign -1) or gives back (+1) a card's cost on its counter and shows it.
void cardgame_8008735C(card_battle_state* state, card_screen* screen, card_battle_player& block, int32_t slot,
                       int32_t sign);
// Marks or unmarks the card under the cursor; → whether anything changed.
bool cardgame_80087458(card_battle_state* state, card_screen* screen, card_battle_player& block);
// The list's input: code 153 (a usable card chosen, cancel, the menu), code 154 (marks, the list's
// end, the menu), codes 155 and 156 (cancel); each first walks the cursor.
void cardgame_800875AC(card_battle_state* state, card_screen* screen, card_battle_player& block, int32_t side);
void cardgame_800878B4(card_battle_state* state, card_screen* screen, card_battle_player& block, int32_t side);
void cardgame_80087B80(card_battle_state* state, card_screen* screen);
