// The party rows that the status pages share (name, level, HP and MP of each party creature
// with its walking portrait and row frames), and the two pages built on them with a two-choice
// menu: the card page (the card album or the deck editor) and the option page (the saved
// game's two-valued option at gamestate_data +4).
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/screens/window_frame.h"

enum : int32_t {
    STATUS_ROW_LAYOUTS = 16,
    STATUS_ROW_WINDOWS = 11, // name, five labels, five numbers
    STATUS_ROW_VALUES = 5,
    STATUS_ROW_STEP = 46,    // pixels between two rows
    STATUS_PARTY_ROWS = 3,
    STATUS_WALK_TIME = 12, // clock units between two walking frames
    STATUS_PAGE_DEPTH = 6,
    STATUS_ANIM_FRAMES = 10,
    STATUS_CARD_ALBUM_MAP = 0x1200,
    STATUS_DECK_EDITOR_MAP = 0x0400,
};

// The pad actions and sounds of the status pages.
enum : int32_t {
    STATUS_ACTION_UP = 4,
    STATUS_ACTION_RIGHT = 5,
    STATUS_ACTION_DOWN = 6,
    STATUS_ACTION_LEFT = 7,
    STATUS_ACTION_PAGE_UP = 10,
    STATUS_ACTION_PAGE_DOWN = 11,
    STATUS_ACTION_CONFIRM = 13,
    STATUS_ACTION_CANCEL = 14,
    STATUS_ACTION_SQUARE = 15,
};
enum : uint32_t {
    STATUS_SOUND_CURSOR = 0x8004513E,
    STATUS_SOUND_CONFIRM = 0x8004503C,
    STATUS_SOUND_CANCEL = 0x800450BD,
    STATUS_SOUND_LIST_MOVE = 0x4001B,
    STATUS_SOUND_LIST_CONFIRM = 0x4001C,
    STATUS_SOUND_USED = 0x40014,
};

// A layout record: a text entry (or a width) and a place; row r is 46 x r pixels lower.
struct status_row_layout_record {
    int32_t value, x, y;
};
static_assert(sizeof(status_row_layout_record) == 12);

extern const status_row_layout_record status_row_layout[STATUS_ROW_LAYOUTS];

// The party rows' state as the pages keep it.
struct status_rows {
    int32_t member_count;
    int32_t walk_index[STATUS_PARTY_ROWS];
    int32_t walk_stamp;
};
static_assert(sizeof(status_rows) == 20);

// The party slots holding a creature, 0 to 3.
int32_t status_party_count();
// Opens the rows' 33 windows into places first to first + 32 of the task.
void status_party_rows_open(task_object* task, int32_t first, int32_t layer_key);
// windows: the 33 places of the rows.
void status_party_row_fill(task_object** windows, int32_t slot);
// flag 0 hides the row, else fills it.
void status_party_row_show(task_object** windows, int32_t slot, int32_t flag);
// The rows' opening: sub-state r below the member count waits for row r's animation, fills the
// row and moves on; whether every row is filled.
bool status_party_rows_fill_opened(task_object* task, const status_rows* rows, const window_anim* anims,
                                   task_object** windows);
// The rows' opening one after another, for the pages whose set-up starts only row 0's animation:
// as status_party_rows_fill_opened, and each row once filled starts the next one opening.
bool status_party_rows_open_in_turn(task_object* task, const status_rows* rows, window_anim* anims,
                                    task_object** windows);
// The rows' closing: starts closing the next row, the last first, each once the row after it
// has closed; whether every row has begun closing.
bool status_party_rows_close_next(const status_rows* rows, window_anim* anims, task_object** windows,
                                  int32_t* rows_to_close);
// The rows' portraits and frames in the page's ordering slot, each scaled by its window
// animation while it opens; a row whose animation is closed is not drawn. y_shift moves a row
// (null: none).
void status_party_rows_draw(status_rows* rows, const window_anim* anims, int32_t layer_key, int32_t depth,
                            const int32_t* y_shift = nullptr);
// A frame of the pages' sheet (file 1028 entry 0 on the picture at (640, 256)) or of the window
// graphics (file 646 on (320, 0)), scaled about a pivot.
void status_sheet_draw(int32_t frame, int32_t x, int32_t y, int32_t layer_key, int32_t depth, int32_t scale_x = 4096,
                       int32_t scale_y = 4096, int32_t pivot_x = 0, int32_t pivot_y = 0);
void status_window_frame_draw(int32_t frame, int32_t x, int32_t y, int32_t layer_key, int32_t depth,
                              int32_t scale_x = 4096, int32_t pivot_x = 0, int32_t pivot_y = 0);
// A panel whose own frame is not known: the message-window frame over the box, opening
// horizontally about the box's centre with the window animation's value.
void status_stand_in_draw(const screen_box& box, int32_t layer_key, int32_t depth, int32_t value);
// The member cursor (the sheet's frame 30) on party row slot's upper bar, in ordering slot depth:
// the pages mark the member they choose with it.
void status_member_cursor_draw(int32_t slot, int32_t layer_key, int32_t depth);
// The label file (176 + records_language), or null.
const uint8_t* status_labels();

// The card and option pages.
enum : int32_t {
    STATUS_MENU_PLACE_ROWS = 0,
    STATUS_MENU_PLACE_TEXT = 33, // and 34
    STATUS_MENU_PLACE_TITLE = 35,
    STATUS_MENU_PLACE_CHOICES = 36, // and 37
    STATUS_MENU_PLACE_CURSOR = 38,
    STATUS_MENU_PLACE_FADE = 39, // the card page's
    STATUS_MENU_ANIM_TEXT = 4,
    STATUS_MENU_ANIM_MENU = 5,
    STATUS_MENU_ANIMS = 6,
    STATUS_MENU_CHOOSING = 10,
    STATUS_MENU_CLOSING = 50,
    STATUS_MENU_LEAVING = 57,
    STATUS_MENU_FADING = 100,
};

struct status_menu_page {
    task_object task;
    int32_t argument;
    int32_t layer_key;
    int32_t ot_slot;
    status_rows rows;
    int32_t choice;
    window_anim anims[STATUS_MENU_ANIMS]; // rows 0 to 2, a spare, the text box, the menu box
    int32_t card_page;
    int32_t result; // the card page's: 0 cancelled, 1 the album, 2 the deck editor
    int32_t rows_to_close; // while closing: the rows still open
};
static_assert(offsetof(status_menu_page, rows) == sizeof(task_object) + 12);
static_assert(offsetof(status_menu_page, anims) == sizeof(task_object) + 36);

task_object* status_cards_page_new(int32_t argument);
task_object* status_option_page_new(int32_t argument);
void status_cards_page_task(task_object* task, void* work);
void status_option_page_task(task_object* task, void* work);
void status_cards_page_step(status_menu_page* page);
void status_option_page_step(status_menu_page* page);
