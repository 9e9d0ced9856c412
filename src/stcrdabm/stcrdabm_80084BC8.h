// The card album's record and its rules: which cards a page holds, the slots that show a card,
// turning the page and moving the cursor between the slots that show one. The screen that
// follows them is stcrdabm_80083BFC.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"

enum : int32_t {
    CARD_ALBUM_LAYER_KEY = 4096,
    CARD_ALBUM_SLOTS = 12, // per page
    CARD_ALBUM_COLUMNS = 6,
    CARD_ALBUM_PAGES = 27,
    CARD_ALBUM_PLACES = 19,
};

// The child places of the album task.
enum : int32_t {
    CARD_ALBUM_PLACE_TITLES = 0, // titles 1 and 2
    CARD_ALBUM_PLACE_PAGE = 2,   // page number, separator, page count
    CARD_ALBUM_PLACE_HINTS = 5,  // earlier and later page
    CARD_ALBUM_PLACE_NAME = 7,
    CARD_ALBUM_PLACE_COST_LABEL = 8,
    CARD_ALBUM_PLACE_COST = 9,
    CARD_ALBUM_PLACE_OWNED_LABEL = 10,
    CARD_ALBUM_PLACE_OWNED = 11,
    CARD_ALBUM_PLACE_DESCRIPTION = 12,
    CARD_ALBUM_PLACE_NUMBERS = 13, // label 6, byte 1, label 7, byte 2
    CARD_ALBUM_WINDOWS = 17,
    CARD_ALBUM_PLACE_VIEW = 17,
    CARD_ALBUM_PLACE_FADE = 18,
};

struct card_album_record {
    task_object task;
    int32_t layer_key;
    int32_t depth; // of the background
    int32_t scroll; // of the background, 0 to 95
    int32_t half_step;
    int32_t page; // 0 to 26
    int32_t page_count;
    int32_t view_ready; // 1 once the page view has shown the page
    int32_t arrow_blink;
    int32_t arrow_clock;
    int32_t cursor; // slot 0 to 11
    int32_t card;   // the number the information panel shows
    int32_t page_has_card;
    int32_t slot_flags[CARD_ALBUM_SLOTS]; // 1: the slot shows a card
    int32_t cursor_phase; // 0 to 5
    int32_t cursor_clock;
    window_anim page_window;
    window_anim info_window;
};
static_assert(offsetof(card_album_record, layer_key) == sizeof(task_object));
static_assert(offsetof(card_album_record, slot_flags) == sizeof(task_object) + 48);
static_assert(offsetof(card_album_record, page_window) == sizeof(task_object) + 104);
static_assert(sizeof(card_album_record) == sizeof(task_object) + 136);

// The first card number of page p.
int32_t card_album_first_id(int32_t page);
// Whether a card number shows in the album: 1 to 314 with its album mark set.
bool card_album_shows(int32_t number);
// The slot flags and the page-has-a-card flag of the album's page.
void card_album_page_flags(card_album_record* album);

// The paging keys of one frame: previous (L1) and next (R1) pressed or repeating, and held.
struct card_album_paging {
    bool previous, previous_held, next, next_held;
};
// The page after the keys: one back or on, within the pages; both held together change nothing.
int32_t card_album_turn_page(int32_t page, card_album_paging keys);

// The cursor keys of one frame: up and down pressed, left and right pressed or repeating.
struct card_album_cursor_keys {
    bool up, down, left, right;
};
// Where the cursor goes on the page: rows and columns as the keys move it, not past card 314,
// then on to the nearest slot that shows a card in the way it moved; it stays where it was when
// there is none.
int32_t card_album_move_cursor(int32_t page, int32_t cursor, const int32_t (&slot_flags)[CARD_ALBUM_SLOTS],
                               card_album_cursor_keys keys);
