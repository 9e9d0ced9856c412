// The on-screen keyboard: a grid of characters and function keys typed with the pad into a
// name field of two-byte (Shift-JIS) codes, handed back in the game's text encoding. One
// implementation for every overlay's copy; a copy's differences (lengths, layout, layer, files,
// the window animations' step, the suspend method) are its keyboard_copy record.
// Not the owner's screen.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"

enum : int32_t {
    // Child places of every copy. Changed from the console: the deck editor's copy had 12, which
    // left out its empty-name warning's window, so the warning opened without its text.
    KEYBOARD_PLACES = 13,
    KEYBOARD_NAME_PLACES = 12,
    KEYBOARD_PAGES = 3,
    KEYBOARD_ROWS = 7,
    KEYBOARD_COLUMNS = 15,
    KEYBOARD_CLOSED = 2,     // the state once the closing animation has ended
    KEYBOARD_CLOSING = 10,   // the sub-state the finish method sets
    KEYBOARD_FINISHED = 100, // the sub-state while the owner takes the name
    KEYBOARD_NO_PICTURE = -1, // mode: the fixed picture frame instead of an animated one
    KEYBOARD_SPACE = 0x8140,  // the full-width blank
    KEYBOARD_ICON_ROWS = 8,
    KEYBOARD_ICON_FRAMES = 7,
    KEYBOARD_NAME_FIELD_BYTES = 24, // the most of a text the keyboard reads
};

// A grid cell: type 1 starts a key (code: the character's text code), 0 is empty, -n continues
// the key that starts n cells to the left.
struct keyboard_cell {
    int8_t type;
    uint8_t code;
};
static_assert(sizeof(keyboard_cell) == 2);

// The character grids of language 0's three pages; the other languages use the last one.
struct keyboard_grids {
    keyboard_cell cells[KEYBOARD_PAGES][KEYBOARD_ROWS][KEYBOARD_COLUMNS];
};
static_assert(sizeof(keyboard_grids) == 630);

// The current language's pages, set when a keyboard starts.
struct keyboard_pages {
    int32_t count;
    int32_t first; // the grid page of page 0
};

// What one overlay's copy of the keyboard is.
struct keyboard_copy {
    int32_t max_length_language0; // characters when records_language is 0
    int32_t max_length_other;
    int32_t layout; // 0 or 1: the name field beside the owner's picture; 2: the plain name field
    int32_t anim_fade_steps; // 1: the window animations follow the fast-transitions setting
    uint32_t picture;        // entry id of the picture strips
    uint32_t frames;         // entry id of the sprite frame table
    int32_t image_x, image_y; // where the picture is uploaded
    keyboard_grids* grids;    // the overlay's data
    keyboard_pages* pages;    // the overlay's zero-filled data
    int32_t layer_key;
    int32_t depth;
    int32_t suspends; // 1: the task has the suspend-or-resume method
};

struct keyboard {
    task_object task;
    int32_t layout;
    int32_t layer_key;
    int32_t depth; // the windows use depth - 1, the pictures depth - 1 and depth
    int32_t image_x, image_y;
    int32_t mode; // the owner's picture: a row of the icon table, or KEYBOARD_NO_PICTURE
    int32_t icon_frame, icon_clock;
    int32_t name_blink_row, name_blink_clock;
    uint8_t name[KEYBOARD_NAME_PLACES][2]; // Shift-JIS, lead byte first
    int32_t name_cursor;
    int32_t max_length;
    int32_t grid_column, grid_row;
    int32_t grid_blink_row, grid_blink_clock;
    int32_t input_active;
    int32_t page;
    int32_t arrow_blink, arrow_clock;
    window_anim open_anim;    // the whole keyboard
    window_anim warning_anim; // the empty-name warning
    const keyboard_copy* copy;
    // The name in the game's text encoding into out (2 x the maximum length bytes cleared first).
    void (*keyboard_take_text)(task_object* task, uint8_t* out);
    // Closes the keyboard; it reaches KEYBOARD_CLOSED when its windows are closed.
    void (*keyboard_finish)(task_object* task);
    // Of a copy that suspends: non-zero stops and hides the keyboard with the name cursor on the
    // first trailing blank; 0 takes input again. Null in the other copies.
    void (*keyboard_suspend)(task_object* task, int32_t flag);
};
static_assert(offsetof(keyboard, layout) == sizeof(task_object));
static_assert(offsetof(keyboard, name) == sizeof(task_object) + 40);

// The keyboard with the text (game encoding) as its name, padded with blanks to the maximum.
task_object* keyboard_new(const keyboard_copy* copy, const uint8_t* text, int32_t mode);
void keyboard_task(task_object* task, void* work);
void keyboard_input(keyboard* k);
void keyboard_text(keyboard* k);
void keyboard_windows(keyboard* k, int32_t show);
void keyboard_draw(keyboard* k);
void keyboard_set_mode(keyboard* k, int32_t mode);
void keyboard_set_text(keyboard* k, const uint8_t* text);
void keyboard_take_text(task_object* task, uint8_t* out);
void keyboard_finish(task_object* task);
void keyboard_suspend(task_object* task, int32_t flag);
void keyboard_set_image_pos(keyboard* k, int32_t x, int32_t y);

// The owners' animated pictures: eight rows of up to seven frames of the keyboard's sprite
// description, -1 ending a row.
extern const int8_t keyboard_icons[KEYBOARD_ICON_ROWS][KEYBOARD_ICON_FRAMES];
// The frame of icon row row at index; -1 for a row outside the table.
int32_t keyboard_icon_frame(int32_t row, int32_t index);
// The index after index in row row: back to 0 after the row's last frame.
int32_t keyboard_icon_next(int32_t row, int32_t index);
// True once the graphics clock has moved more than 12 since *clock, which then takes its time:
// an icon steps to its next frame at that pace.
bool keyboard_icon_due(int32_t* clock);

// The deck editor's copy: ten characters in every language, the plain name field, no picture.
extern const keyboard_copy stcrddek_keyboard;
extern keyboard_grids stcrddek_keyboard_grids;
extern keyboard_pages stcrddek_keyboard_pages;
task_object* stcrddek_keyboard_new(const uint8_t* text);

// The creature name entry's copy: five characters for language 0, else eight; the owner's
// picture is the icon row of the creature being named.
extern const keyboard_copy stvxname_keyboard;
extern keyboard_grids stvxname_keyboard_grids;
extern keyboard_pages stvxname_keyboard_pages;
task_object* stvxname_keyboard_new(const uint8_t* text, int32_t icon_row);

// The new game's copy: on layer 0x1001 at depth 6, its picture at (320, 256), no owner's
// picture, and the suspend method.
extern const keyboard_copy stplnmet_keyboard;
extern keyboard_grids stplnmet_keyboard_grids;
extern keyboard_pages stplnmet_keyboard_pages;
task_object* stplnmet_keyboard_new(const uint8_t* text);
