// The deck list screen, where the cards of one deck are changed: the deck as a grid, the free
// owned cards as a scrolling list, the 40-card and 4-copy rules, sorting and the information
// panels. Created by the top screen in its sub-screen place; the top screen opens again once it
// has ended. Not the card grid's dealing (stcrddek_800835D8).
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/screens/card_info.h"
#include "src/stcrddek/stcrddek_80088B34.h"

enum : int32_t {
    DECK_LIST_IDS = CARD_INFO_LAST_CARD + 1, // indexed by card number: the free counts and the list
    DECK_LIST_PLACES = 53,
    DECK_LIST_ROWS = 8, // list rows visible at once
    DECK_LIST_GRID_COLUMNS = 9,
    DECK_LIST_GRID_X = 16, // the grid's first cell on the screen
    DECK_LIST_GRID_Y = 58,
    DECK_LIST_GRID_STEP = 32, // from one cell to the next, across and down
    DECK_LIST_MAX_COPIES = 4,
};

// The child places of the screen's task.
enum : int32_t {
    DECK_LIST_PLACE_TITLE = 0,
    DECK_LIST_PLACE_HELP = 1,
    DECK_LIST_PLACE_DECK_NAME = 2,
    DECK_LIST_PLACE_KINDS = 3,      // kinds 1 to 6
    DECK_LIST_PLACE_DECK_CARD = 9,  // the grid card's information, eight windows
    DECK_LIST_PLACE_LIST_CARD = 17, // the list card's information, eight windows
    DECK_LIST_PLACE_ROWS = 25,      // per row its card name, label and free count
    DECK_LIST_PLACE_CURSOR = 49,
    DECK_LIST_PLACE_MESSAGE = 50,
    DECK_LIST_PLACE_GRID = 51,
    DECK_LIST_PLACE_SCROLLBAR = 52,
};

// The windows of one card's information, from its first place.
enum : int32_t {
    CARD_INFO_NAME = 0,
    CARD_INFO_LABEL_5 = 1, // label 8 before byte 5
    CARD_INFO_BYTE_5 = 2,
    CARD_INFO_LABEL_1 = 3, // label 17
    CARD_INFO_BYTE_1 = 4,
    CARD_INFO_LABEL_2 = 5, // label 18
    CARD_INFO_BYTE_2 = 6,
    CARD_INFO_DESCRIPTION = 7,
    CARD_INFO_WINDOWS = 8,
};

// The window animations, in record order.
enum : int32_t {
    DECK_LIST_ANIM_DECK = 0,
    DECK_LIST_ANIM_INFO = 1,
    DECK_LIST_ANIM_LIST = 2,
    DECK_LIST_ANIM_LIST_INFO = 3,
    DECK_LIST_ANIM_MESSAGE = 4,
    DECK_LIST_ANIMS = 5,
};

struct deck_list_record {
    task_object task;
    deck_edit_record* parent; // its recount runs after a change
    int32_t layer_key;
    int32_t depth; // of the window frames
    int32_t deck;  // 0 to 2
    int32_t grid_column; // 0 to 8
    int32_t grid_row;    // 0 to 4; row 4 has columns 0 to 3
    int32_t blink_phase; // 0 to 5
    int32_t blink_clock;
    int32_t grid_cursor_shown;
    int32_t list_row; // 0 to 7
    int32_t list_top;
    int32_t list_count;
    int16_t list[DECK_LIST_IDS]; // card numbers with free copies, ascending; 0 past the count
    int8_t free[DECK_LIST_IDS];  // owned copies not in this deck
    int32_t info_shown;
    int32_t help_clock; // frame ticks, 0 to 120
    window_anim anims[DECK_LIST_ANIMS];
};
static_assert(offsetof(deck_list_record, layer_key) == sizeof(task_object) + sizeof(void*));
static_assert(offsetof(deck_list_record, list) - offsetof(deck_list_record, layer_key) == 44);
static_assert(offsetof(deck_list_record, info_shown) - offsetof(deck_list_record, layer_key) == 992);

// The number in the grid slot under the cursor.
int16_t deck_list_grid_card(const deck_list_record* list);

void deck_list_text(deck_list_record* list);
void deck_list_deck_info(deck_list_record* list, int32_t show);
void deck_list_rows_show(deck_list_record* list, int32_t show);
void deck_list_rows(deck_list_record* list);
void deck_list_card_info(deck_list_record* list, int32_t show);
void deck_list_rebuild(deck_list_record* list);
void deck_list_draw(deck_list_record* list);
void deck_list_step(deck_list_record* list);
void deck_list_task(task_object* task, void* work);
task_object* deck_list_new(task_object* parent, int32_t deck);
