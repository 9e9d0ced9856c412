// The choice phase of the card battle (both sides play command cards onto the play stack in
// turn) and the card zones it uses: taking a card from the hand, the targets of a stack entry
// and the play records.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

struct card_screen;

// Takes the first marked card of the chooser's hand into the stack entry at the depth; → the
// card's play code.
int32_t card_take_selected(card_battle_state* state);
// Marks the 12 play-record places that the stack entry at the depth may act on.
void card_mark_targets(card_battle_state* state, card_screen* screen);
// The play record at a place (side 0's places 0-5, side 1's 6-11); nullptr where the place's
// row holds no record there.
const card_play_record* card_place_record(const card_battle_state* state, int32_t place);
card_play_record* card_place_record(card_battle_state* state, int32_t place);
// Whether a card of kind 1 to 8 played by a side covers a play record in a row whose card is of
// a category: kind 1 the side's own row, 2 the other row, 3 any record, 4 to 8 by the category.
// Other kinds cover nothing here.
bool card_kind_targets(int32_t kind, int32_t row, int32_t side, int32_t category);
// The same with the category read from the record's card slot, only for the kinds 4 to 8.
bool card_kind_targets(card_screen* screen, int32_t kind, int32_t row, int32_t side, int32_t slot);
// Whether a stack entry may act on a play-record place (side 0's places 0-5, side 1's 6-11).
bool card_entry_targets(const card_battle_state* state, card_screen* screen, const card_stack_entry& entry, int32_t place);
// Writes a side's play record at a place for the card in a slot.
void card_record_play_at(card_battle_state* state, int32_t side, int32_t slot, int32_t place);
// The choice phase's start (command states 5 and 7): state 0, the counters shown and side 0's
// hand sorted by card index.
void cardgame_800A0548(card_battle_state* state, card_screen* screen);
// Removes the side's hand cards whose marks are set, from the last to the first, the others
// keeping their order.
void card_drop_marked(card_battle_state* state, int32_t side);
