// The card list choice: the player picks one card of a hand, deck or discard list laid out on
// the battle screen (the entries and the per-frame chooser are card_actions.h's handlers).
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

struct card_screen;

// List kinds (the mode word, and the view request that shows the list).
enum : int32_t {
    CARD_CHOICE_HAND_0 = 5,
    CARD_CHOICE_DECK_0 = 7,
    CARD_CHOICE_DISCARD_0 = 9,
    CARD_CHOICE_HAND_1 = 11,
    CARD_CHOICE_DECK_1 = 13,
    CARD_CHOICE_DISCARD_1 = 15,
};
// What card_choice_open lists: the hand, the deck (sorted for both sides or for side 0 only),
// the discard list.
enum : int32_t { CARD_CHOICE_OF_HAND, CARD_CHOICE_OF_DECK, CARD_CHOICE_OF_DECK_0_SORTED, CARD_CHOICE_OF_DISCARD };
// Chooser modes (the mode argument of card_choice_step).
enum : int32_t {
    CARD_CHOICE_RULE = 0,        // actions 169 to 173 for the player (172 uses CARD_CHOICE_OWN_DECK)
    CARD_CHOICE_CANCELLABLE = 1, // action 151, the played card's hand card: the only one cancel ends
    CARD_CHOICE_OWN_DECK = 2,    // action 172 for the player: side 0's panel shows while it runs
};
// The chooser byte.
enum : uint8_t { CARD_CHOICE_RUNNING, CARD_CHOICE_CANCELLED, CARD_CHOICE_CHOSEN };

// Moves the list cursor by step (+1 or -1), sliding the old card down and the new one up.
void card_choice_move_cursor(card_battle_state* state, card_screen* screen, int32_t step);
// The chooser's input: left and right move the cursor, confirm on a choosable card chooses it.
void card_choice_pad(card_battle_state* state, card_screen* screen);
