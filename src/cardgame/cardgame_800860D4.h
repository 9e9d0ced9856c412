// What the card choosers share: the popups beside a row of cards (or a card list), the values
// they show for the card under the cursor, and the reading of port 0's pad actions.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

struct card_screen;

// Rows of the popup layout: side 0's records, side 1's records, the play stack or a card list.
enum : int32_t { CARD_ROW_SIDE0 = 0, CARD_ROW_SIDE1 = 1, CARD_ROW_LIST = 2, CARD_ROW_NONE = 3 };
// Place offsets of the rows among the screen's card sprites.
enum : int32_t { CARD_PLACE_SIDE0 = 0, CARD_PLACE_SIDE1 = 6, CARD_PLACE_STACK = 12 };
// The popups: 0 the message, 1 category and cost, 2 the card number, 3 the card's icon,
// 4 the numbers or card number, 5 the list's count.
enum : int32_t {
    CARD_POPUP_MESSAGE = 0,
    CARD_POPUP_COST = 1,
    CARD_POPUP_NUMBER = 2,
    CARD_POPUP_ICON = 3,
    CARD_POPUP_VALUES = 4,
    CARD_POPUP_COUNT = 5,
};

// The choosers' pad actions besides the directions, confirm and cancel (card_screen.h).
enum : int32_t { CARD_PAD_SHOULDER_A = 10, CARD_PAD_SHOULDER_B = 11, CARD_PAD_MENU = 12, CARD_PAD_LIST_DONE = 15 };

// Value e (0 x, 1 y) of pair p of the popup layout for the screen position setting and row.
int32_t cardgame_80086090(int32_t screen_pos, int32_t row, int32_t pair, int32_t e);
// Opens the popups of a row in three groups as counter passes 0, 4 and 8, from group on (the
// message popup only when message is not 0); → the next group to open, 3 once all are open.
int32_t cardgame_800860D4(card_battle_state* state, card_screen* screen, int32_t row, int32_t message, int32_t counter,
                          int32_t group);
// Clears the card detail: the values of popups 1 to 4 and popup 1's flag.
void cardgame_80086A18(card_screen* screen);
// Fills popups 1 to 4 with the detail of the card sprite at place offset + the work area's cursor.
void cardgame_80086A30(card_battle_state* state, card_screen* screen, int32_t offset);
// Sets or clears a row place's highlight (the blinking outline) and its busy word.
void card_row_highlight(card_screen* screen, int32_t place, bool on);
// Closes the detail popups 1 to 4 that are not closed.
void card_detail_hide(card_screen* screen);
// Closes a card list's popups, in order: the values (4), the message (0), then popups 1 to 3.
void card_list_popups_hide(card_screen* screen);
// The card detail for a row given by row mode (1 side 1's records, 2 the stack, else side 0's).
void cardgame_80086D28(card_battle_state* state, card_screen* screen, int32_t row_mode);
