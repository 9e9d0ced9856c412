// The opponent file of the card battle and the match's fixed tables: reward items, growing
// cards and the default deck.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

enum : int32_t {
    CARD_OPPONENT_BYTES = 208,
    CARD_OPPONENT_COUNTERS = 20,
    CARD_OPPONENT_BANNER = 200,
    CARD_OPPONENT_REWARD = 204,
    CARD_REWARD_ROWS = 36,
    CARD_GROWING_CARDS = 5,
    CARD_NUMBER_LAST = 320,
    CARD_PLAN_GROUPS = 8,
};

extern int16_t card_reward_items[CARD_REWARD_ROWS];
extern int16_t card_growing_cards[CARD_GROWING_CARDS];
extern int16_t card_default_deck[CARD_DECK_CARDS];

// Reads the record of the state's opponent number into the state.
void card_opponent_setup(card_battle_state* state);
