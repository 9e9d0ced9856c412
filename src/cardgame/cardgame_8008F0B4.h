// Single cards moved between a side's zones by the card scripts: a chosen hand or deck card onto
// its owner's discard list, a chosen deck or discard card into the acting side's hand, the whole
// hand onto the discard list; and the removal of a card from a deck that drawing shares.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

// The hand row of the zone moves: a card coming into the hand starts off-screen at x 330 pixels
// and flies to its hand place, laid out from x 0x1800 at y 0x6100; after the last card the move
// settles for 45 ticks; a whole zone counted on the panels changes by one every 7 ticks.
enum : int32_t {
    CARD_HAND_X = 0x1800,
    CARD_HAND_Y = 0x6100,
    CARD_OFF_SCREEN_X = 0x14A00,
    CARD_HAND_FLY_FRAMES = 15,
    CARD_SETTLE_TICKS = 45,
    CARD_COUNT_PACE = 7,
};
// The panel values of a side's zones.
enum : int32_t { CARD_VALUE_DECK_REMAINING = 5, CARD_VALUE_HAND_COUNT = 6, CARD_VALUE_DISCARD_COUNT = 7 };

// The places of side 0's and side 1's discard piles (8.8 pixels), where a discarded card flies.
struct card_pile_place {
    int32_t x, y;
};
extern card_pile_place card_discard_piles[CARD_SIDES];

// Takes the card at deck position k out of a side's deck: the undealt cards before it move one
// place later, the deck position grows and the deck remaining falls. Side 1's deck order pairs
// move with its cards and then take their own index as position; marks, when given, move with
// the cards too.
void card_deck_remove(card_battle_state* state, int32_t side, int32_t k, uint8_t* marks = nullptr);
// The same for a card that a script takes or draws into the hand: side 1's card at or after its
// available end is first exchanged with the card at position 39 when it may still become
// available (availability not 7), and the available end and the deck tail grow by one, at most
// to the deck's 40 entries.
void card_deck_take(card_battle_state* state, int32_t side, int32_t k, uint8_t* marks = nullptr);
// Shows the acting side's hand for a card coming into it: view request 5 (11 for side 1), or 17
// (18) when the hand was empty; the dim flags cleared and the side's panel sliding in.
void card_hand_view_in(card_battle_state* state, card_screen* screen, int32_t side, int32_t previous_count);
// Both sides' panels show their deck remaining, hand count and discard count.
void card_show_zone_counts(card_battle_state* state, card_screen* screen);
