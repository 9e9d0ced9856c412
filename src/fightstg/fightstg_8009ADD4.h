// The battle menus' list cursor: a highlight bar drawn by the frame draw hook over the row under
// the cursor, an animated icon at the start of each row, and UP/DOWN moves that never wrap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/draw_objects.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_CURSOR_MAX_ROWS = 8,
    BATTLE_CURSOR_NO_ICONS = -1,
    BATTLE_MENU_LAYER = 4101,
    BATTLE_MENU_SPRITES = 1109, // the battle interface sprites, entry 0
    BATTLE_INTERFACE_IMAGE_X = 512, // where BATTLE_MENU_SPRITES' picture lies
    BATTLE_SHARED_FILE = 646,       // entry 0: the shared interface sprites
    BATTLE_SHARED_IMAGE_X = 320,
    BATTLE_PAD_UP = 0x0010,
    BATTLE_PAD_DOWN = 0x0040,
    BATTLE_PAD_L1 = 0x0400,
    BATTLE_PAD_R1 = 0x0800,
    BATTLE_PAD_CIRCLE = 0x2000,
    BATTLE_PAD_CROSS = 0x4000,
};

enum : uint32_t {
    BATTLE_SOUND_MOVE = 0x4001B,
    BATTLE_SOUND_CONFIRM = 0x4001C,
    BATTLE_SOUND_CANCEL = 0x800450BD,
};

// A menu's rows: where the bar and the icons go.
struct battle_cursor_layout {
    int32_t rows;
    int32_t bar_x, bar_y, bar_step;
    int32_t icon_sprite; // BATTLE_CURSOR_NO_ICONS: none
    int32_t icon_x, icon_y, icon_step;
};
static_assert(sizeof(battle_cursor_layout) == 32);

struct battle_cursor {
    task_object task;
    int32_t row;  // under the cursor, 0-based
    int32_t done; // set by the menu once it has accepted a row: the pad is ignored
    battle_cursor_layout layout;
    int32_t previous_row; // kept by the bar hook
    int32_t bar_frame;    // kept by the bar hook
    int32_t timers[BATTLE_CURSOR_MAX_ROWS]; // per row, of its icon's animation
    sprite_object sprite;
};
static_assert(offsetof(battle_cursor, layout) == sizeof(task_object) + 8);

// The layouts of the battle menus, in the overlay's data: the item menu writes its row count
// into its own.
extern battle_cursor_layout battle_command_layout;
extern battle_cursor_layout battle_form_layout;     // also the incoming-form menu's first list
extern battle_cursor_layout battle_incoming_layout; // the incoming-form menu's second list
extern battle_cursor_layout battle_switch_layout;
extern battle_cursor_layout battle_item_layout;
extern battle_cursor_layout battle_technique_layout;
extern battle_cursor_layout battle_pick_layout;

struct message_window;
// The battle menus' windows: text file base + records_language, and a window on the menus' layer.
const uint8_t* battle_menu_file(int32_t base);
message_window* battle_menu_window(int32_t glyph_set, int32_t x, int32_t y);
// Row n of the command list and the pick menu: glyph set 1, 19 pixels a row from (36, 109).
message_window* battle_menu_row_window(int32_t row);
// A number written into a window so that it ends at the window's x: the hit and technique points
// before their separator (text 16) and their maxima after it.
void battle_menu_number(message_window* w, int32_t value);
// The menu's child place n as a window.
message_window* battle_menu_place(task_object* menu, int32_t n);
// The menu's list cursor, in its child place 0.
battle_cursor* battle_menu_cursor(task_object* menu);
// Cancelling a menu: its answer BATTLE_MENU_CANCELLED, the cancel sound, and the menu ended.
void battle_menu_cancel(task_object* menu, int32_t* result);
// The item and technique menus' windows: places 1 to page_rows the rows, 14 pixels apart from
// (44, 68), and place page_rows + 1 the description at (20, 194), all of glyph set 1.
void battle_menu_page_windows(task_object* menu, int32_t page_rows);
// The current sprite object takes the picture of the battle interface sprites (file 1109) or of
// the shared interface sprites (file 646); → the bank, null while its file is not loaded.
const uint8_t* battle_interface_sprites();
const uint8_t* battle_shared_sprites();
// A technique word's icon among the shared interface sprites: 55 + byte 4 of its technique's
// record (the attack kind); 55 for a number outside the techniques.
int32_t battle_technique_icon(int32_t word);
// The sprite object made current and bound to the menus' layer.
void battle_menu_bind(sprite_object* sprite);
// One of the battle interface sprites on the menus' layer, with the sprite object made current.
void battle_menu_sprite(sprite_object* sprite, int32_t id, int32_t x, int32_t y);

// The paged lists (items, techniques): the arrows to the pages before and after this one,
// blinking with the clock, and the list's frames.
void battle_menu_page_frames(sprite_object* sprite, int32_t page, int32_t page_count);
// The icon of a paged list's row: a shared interface sprite at the row's start.
void battle_menu_row_icon(sprite_object* sprite, int32_t icon, int32_t row);
// The rows of a page of page_rows rows in a list of count entries.
int32_t battle_menu_page_rows(int32_t count, int32_t page, int32_t page_rows);
// L1 and R1 turn the page, held within 0 .. page_count - 1; when it changes, the cursor goes to
// row 0 with the new page's rows and the answer is true (the caller rewrites the rows).
bool battle_menu_turn_page(battle_cursor* cursor, uint16_t pressed, int32_t* page, int32_t page_count, int32_t count,
                           int32_t page_rows);

void battle_cursor_draw(battle_cursor* cursor);
void battle_cursor_task(task_object* task, void* work);
// A cursor on row 0 with a copy of the layout; rows above BATTLE_CURSOR_MAX_ROWS are cut there.
battle_cursor* battle_cursor_new(const battle_cursor_layout* layout);
