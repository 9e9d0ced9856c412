// The card views: which cards the battle screen shows (a list of a side's cards or the table's
// play records and play stack) and how they come and go, driven by the view request.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

struct card_screen;

// List kinds of card_list_view.
enum : int32_t { CARD_LIST_HAND = 0, CARD_LIST_DISCARD = 1, CARD_LIST_DECK = 2 };
// View requests: 1 to 4 the table (records in, records out, stack in, stack out), 5 to 16 a
// list in (odd) or out (even) by list number 6 - (request - 5) / 2, 17 and 18 a hand at once.
enum : uint8_t { CARD_VIEW_STACK_SHOW = 3, CARD_VIEW_STACK_HIDE = 4, CARD_VIEW_LAST = 18 };

// The list view work in card_battle_state::list_view.
enum : int32_t { CARD_VIEW_TIME, CARD_VIEW_INDEX, CARD_VIEW_PACE, CARD_VIEW_COUNT, CARD_VIEW_LENGTH };

// The play records' rows: the first place's x and each side's row y by main_screen_pos, in pixels.
enum : int32_t { CARD_RECORD_X = 24 };
extern int16_t card_record_rows[2][CARD_SIDES];

// Sets the list view's count (of a side's list), time and length.
void cardgame_8009DF68(card_battle_state* state, int32_t side, int32_t list);
// Lays out a side's list on card sprites 0 to 39 at full scale, dimmed by the dim flags.
void card_list_view(card_battle_state* state, card_screen* screen, int32_t side, int32_t list);
// Shows the 40 dim flags on card sprites 0 to 39: a dimmed card is drawn with its mark.
void card_show_dim_flags(const card_battle_state* state, card_screen* screen);
// Lays out both sides' play records (sprites 0-5 and 6-11) and the play stack (12-14).
void card_view_records(card_battle_state* state, card_screen* screen);
