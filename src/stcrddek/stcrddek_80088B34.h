// The deck editor's top screen: the three saved decks with their names and card counts per
// kind, the sub-menu (edit the cards, rename), the sub-screens it opens and the leaving fade;
// the overlay's file loading and its table of screen routines. Not the deck list screen.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/screens/slide.h"

enum : int32_t {
    DECK_EDIT_LAYER_KEY = 4096,
    DECK_EDIT_DECKS = 3,
    DECK_EDIT_KINDS = 6,       // card kinds 1 to 6
    DECK_EDIT_NAME_BYTES = 22,
    DECK_EDIT_TEXT_FILE = 50, // plus the language: the editor's own messages
    DECK_EDIT_SHEET_FILE = 1602,
    DECK_EDIT_FRAMES_FILE = 1598,
    DECK_EDIT_SHEET_X = 640,
    DECK_EDIT_SHEET_Y = 0,
    DECK_EDIT_PLACES = 27,
    DECK_EDIT_CARD_NAME_FILE = 22, // plus the language: the cards' names
    DECK_EDIT_CARD_TEXT_FILE = 29, // plus the language: the cards' descriptions
    DECK_EDIT_DEPTH_FRAMES = 6,    // of the screens' sheet frames on the layer
    DECK_EDIT_DEPTH_TEXTS = 5,     // of their windows and cursors
    DECK_EDIT_ANIM_FRAMES = 10,    // of every window animation
};

// The pad actions the editor's screens answer to.
enum : int32_t {
    DECK_EDIT_ACTION_UP = 4,
    DECK_EDIT_ACTION_RIGHT = 5,
    DECK_EDIT_ACTION_DOWN = 6,
    DECK_EDIT_ACTION_LEFT = 7,
    DECK_EDIT_ACTION_PAGE_UP = 10,
    DECK_EDIT_ACTION_PAGE_DOWN = 11,
    DECK_EDIT_ACTION_SORT = 12,
    DECK_EDIT_ACTION_CONFIRM = 13,
    DECK_EDIT_ACTION_CANCEL = 14,
};

// The sounds of both screens: moving and choosing among the decks or the grid's cards, and
// among the sub-menu's items or the list's cards.
enum : uint32_t {
    DECK_EDIT_SOUND_MOVE = 0x4001B,
    DECK_EDIT_SOUND_CONFIRM = 0x4001C,
    DECK_EDIT_SOUND_CANCEL = 0x800450BD,
    DECK_EDIT_SOUND_ITEM_MOVE = 0x8004513E,
    DECK_EDIT_SOUND_ITEM_CONFIRM = 0x8004503C,
};


// The child places of the top screen's task.
enum : int32_t {
    DECK_EDIT_PLACE_SUBSCREEN = 0, // the deck list or the keyboard
    DECK_EDIT_PLACE_HELP = 1,
    DECK_EDIT_PLACE_ROWS = 2, // per deck its name window, then its six count windows
    DECK_EDIT_ROW_PLACES = 7,
    DECK_EDIT_PLACE_ITEMS = 23, // the two sub-menu items
    DECK_EDIT_PLACE_CURSOR = 25,
    DECK_EDIT_PLACE_FADE = 26,
};

// The window animations, in record order.
enum : int32_t {
    DECK_EDIT_ANIM_HELP = 0,
    DECK_EDIT_ANIM_MENU = 1,
    DECK_EDIT_ANIM_HIGHLIGHT = 2,
    DECK_EDIT_ANIM_ROW0 = 3, // rows 1 and 2 follow
    DECK_EDIT_ANIMS = 6,
};

struct deck_edit_record;
using deck_edit_recount_fn = void (*)(deck_edit_record* editor);

struct deck_edit_record {
    task_object task;
    int32_t layer_key;
    int32_t depth; // of the background; frames one above, highlight and texts two above
    int32_t scroll; // of the background, 0 to 95
    int32_t half_step;
    int32_t deck_cursor; // 0 to 2
    int32_t in_submenu;
    int32_t blink_step; // the highlight's palette row, 0 to 15
    int32_t blink_clock;
    int32_t choice; // 0 edit the cards, 1 rename
    int32_t kind_counts[DECK_EDIT_DECKS][DECK_EDIT_KINDS];
    window_anim anims[DECK_EDIT_ANIMS];
    deck_edit_recount_fn recount;
};
static_assert(offsetof(deck_edit_record, layer_key) == sizeof(task_object));
static_assert(offsetof(deck_edit_record, kind_counts) == sizeof(task_object) + 36);
static_assert(offsetof(deck_edit_record, anims) == sizeof(task_object) + 108);

// The overlay's table of its screen routines.
struct stcrddek_screen_funcs_record {
    void (*stcrddek_load_files)();
    int32_t (*stcrddek_files_pending)();
    void (*window_anim_start)(void* anim, int32_t open);
    int32_t (*window_anim_step)(void* anim);
    void (*slide_start)(slide_record* slide, int32_t from, int32_t to, int32_t frames); // not used by the editor
    int32_t (*slide_step)(slide_record* slide);
};
extern stcrddek_screen_funcs_record stcrddek_screen_funcs;

// A deck's name as the windows show it: read up to its first 0 or its 22 bytes, then ended.
struct deck_edit_name {
    uint8_t bytes[DECK_EDIT_NAME_BYTES + 1];
};
deck_edit_name deck_edit_read_name(int32_t deck);

// Draws frame n of the overlay's sprite sheet on the screen's layer at the depth, with the
// palette row, scaled about the pivot.
void deck_edit_sheet_draw(int32_t n, int32_t x, int32_t y, int32_t depth, int32_t palette_row = 0,
                          int32_t scale_x = 4096, int32_t scale_y = 4096, int32_t pivot_x = 0, int32_t pivot_y = 0);

void deck_edit_text(deck_edit_record* editor);
void deck_edit_show_row(deck_edit_record* editor, int32_t deck, int32_t show);
void deck_edit_draw(deck_edit_record* editor);
void deck_count_kinds(deck_edit_record* editor);
void deck_edit_step(deck_edit_record* editor);
void deck_edit_task(task_object* task, void* work);
task_object* deck_edit_new();
void stcrddek_load_files();
int32_t stcrddek_files_pending();
