// The usability of a card under the command in progress, which the card list, the question and
// the computer's choices share.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

// The card data bytes the usability test and the card list read.
enum : int32_t {
    CARD_DATA_CATEGORY = 0, // the counter number 1 to 5 a numbered card is paid from; 6 pays nothing
    CARD_DATA_COST = 5,
    CARD_CATEGORY_SIDE = 6, // the category whose "counter" is the side number
};

// 1 when the card in a card slot is usable under the current command state: in state 6 a
// numbered card whose cost the block's counter of its category covers (a category-6 card
// compares with the block's side number, so side 0 only at cost 0 and side 1 at cost 0 or 1);
// in state 7 a card of class 1 or 2; in state 5 a card of class 2; in any other state none.
int32_t cardgame_80085FD0(const card_battle_state* state, const card_battle_player* block, int32_t slot);
// The same test without the counters: in command state 6 no card is usable.
int32_t cardgame_80085F38(const card_battle_state* state, int32_t slot);

// The counter a card in a card slot is paid from, null when paying it changes no counter.
uint8_t* card_cost_counter(const card_battle_state* state, card_battle_player* block, int32_t slot);
