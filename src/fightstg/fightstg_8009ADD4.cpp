// The battle menus' list cursor: the row icons, the UP/DOWN moves and the frame draw hook that
// draws the highlight bar. Not the bar itself: the hook draws it from the fields it reads here.
#include "src/fightstg/fightstg_8009ADD4.h"

#include "runtime/core/arena.h"
#include "runtime/core/game_sections.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/battle_scripts.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

// Gives the battle menus a shared list cursor and the helpers that place their windows, sprites
// and pages. battle_cursor_new copies one of these layouts into a task that animates the row
// icons, moves row by the pad and, from its third frame, feeds the bar's hook. The menu reads row
// from the cursor and sets done to stop its input. The helpers expect the cursor in place 0 of the
// menu's task and windows after it. The hook is a single global slot, so one cursor at a time can
// have a bar.
GAME_DATA(fightstg) battle_cursor_layout battle_command_layout = {6, 17, 110, 19, 34, 16, 109, 19};
GAME_DATA(fightstg) battle_cursor_layout battle_form_layout = {1, 168, 147, 19, 36, 167, 146, 19};
GAME_DATA(fightstg) battle_cursor_layout battle_incoming_layout = {1, 168, 166, 19, 34, 167, 165, 19};
GAME_DATA(fightstg) battle_cursor_layout battle_switch_layout = {1, 17, 78, 32, 47, 16, 77, 32};
// BATTLE_CURSOR_NO_ICONS makes the cursor task skip its icon drawing; the hook still draws the
// bar.
GAME_DATA(fightstg) battle_cursor_layout battle_item_layout = {1, 14, 69, 14, BATTLE_CURSOR_NO_ICONS, 0, 0, 0};
GAME_DATA(fightstg) battle_cursor_layout battle_technique_layout = {1, 14, 69, 14, BATTLE_CURSOR_NO_ICONS, 0, 0, 0};
GAME_DATA(fightstg) battle_cursor_layout battle_pick_layout = {6, 17, 110, 19, 34, 16, 109, 19};

namespace {

enum : int32_t {
    ICON_CYCLE = 20, // frame ticks of one icon animation
    ICON_FRAME_TICKS = 4,
    HOOK_SUBSTATE = 2, // the bar is first drawn in the cursor's third frame
    ARROW_BLINK = 0x10, // the page arrows show while this bit of the clock is set
    ARROW_BACK = 31,
    ARROW_ON = 32,
    ARROW_Y = 169,
    ARROW_BACK_X = 16,
    ARROW_ON_X = 144,
    LIST_FRAME = 39,
    COUNT_FRAME = 40,
    CAPTION_FRAME = 49,
    ROW_ICON_X = 29,
    ROW_ICON_Y = 69,
    ROW_ICON_STEP = 14,
    TECHNIQUE_NUMBER = 0x1FFF, // of a technique word
    ICON_BYTE = 4,             // of a technique record, its attack kind: it picks the icon
    FIRST_TECHNIQUE_ICON = 55, // the icon of attack kind 0
};

} // namespace

// The language number is added to the base, so the versions of a text file must lie one after
// another in language order.
const uint8_t* battle_menu_file(int32_t base) { return cdload_module.cdload_load_file(base + records_language); }

message_window* battle_menu_window(int32_t glyph_set, int32_t x, int32_t y) {
    return message_open(BATTLE_MENU_LAYER, glyph_set, x, y);
}

message_window* battle_menu_row_window(int32_t row) {
    enum : int32_t { ROW_X = 36, ROW_Y = 109, ROW_STEP = 19, ROW_GLYPH_SET = 1 };
    return battle_menu_window(ROW_GLYPH_SET, ROW_X, ROW_Y + ROW_STEP * row);
}

void battle_menu_number(message_window* w, int32_t value) {
    w->message_set_number(w, 0, value);
    w->message_set_align(w, 1);
}

// The place is cast without a check, so n must be one that holds a message window.
message_window* battle_menu_place(task_object* menu, int32_t n) {
    return (message_window*)((task_object**)menu->work)[n];
}

battle_cursor* battle_menu_cursor(task_object* menu) { return (battle_cursor*)((task_object**)menu->work)[0]; }

void battle_menu_cancel(task_object* menu, int32_t* result) {
    *result = BATTLE_MENU_CANCELLED;
    sound_module.sound_play(BATTLE_SOUND_CANCEL);
    menu->set_state(menu, TASK_STATE_END);
}

// Rows take places 1 to page_rows and the description window the one after. With 7 rows, y runs
// from 68 to 152 and the description is in place 8, so the menu needs page_rows + 2 places
// counting the cursor.
void battle_menu_page_windows(task_object* menu, int32_t page_rows) {
    enum : int32_t { ROW_X = 44, ROW_Y = 68, ROW_STEP = 14, DESCRIPTION_X = 20, DESCRIPTION_Y = 194, GLYPH_SET = 1 };
    auto** places = (task_object**)menu->work;
    for (int32_t i = 0; i < page_rows; i++) places[1 + i] = &battle_menu_window(GLYPH_SET, ROW_X, ROW_Y + ROW_STEP * i)->task;
    places[1 + page_rows] = &battle_menu_window(GLYPH_SET, DESCRIPTION_X, DESCRIPTION_Y)->task;
}

// Also selects the texture of these sprites. Call it again before drawing from this bank if
// battle_shared_sprites was called in between, because that selects another one.
const uint8_t* battle_interface_sprites() {
    sprite_set_texture(BATTLE_INTERFACE_IMAGE_X, 0);
    return cdload_module.cdload_get_entry(BATTLE_MENU_SPRITES << 16);
}

const uint8_t* battle_shared_sprites() {
    sprite_set_texture(BATTLE_SHARED_IMAGE_X, 0);
    return cdload_module.cdload_get_entry(BATTLE_SHARED_FILE << 16);
}

int32_t battle_technique_icon(int32_t word) {
    // The upper bits of the word are not part of the number. A number outside 1 to
    // BATTLE_TECHNIQUES gets the first icon, so no record is looked up for it; attack kind 3 gives
    // icon 58.
    const int32_t t = word & TECHNIQUE_NUMBER;
    if (t < 1 || t > BATTLE_TECHNIQUES) return FIRST_TECHNIQUE_ICON;
    return FIRST_TECHNIQUE_ICON + battle_technique_record(t)[ICON_BYTE];
}

void battle_menu_bind(sprite_object* sprite) {
    sprite_make_current(sprite);
    sprite_bind_layer(BATTLE_MENU_LAYER, 0);
}

void battle_menu_sprite(sprite_object* sprite, int32_t id, int32_t x, int32_t y) {
    battle_menu_bind(sprite);
    sprite_draw(battle_interface_sprites(), id, x, y);
}

// The back arrow needs a page before this one and the other a page after it, so a single page
// shows neither. The blink bit keeps them on for 16 clock units and off for the next 16.
void battle_menu_page_frames(sprite_object* sprite, int32_t page, int32_t page_count) {
    bool blink = gfx_module.gfx_clock() & ARROW_BLINK;
    if (blink && page > 0) battle_menu_sprite(sprite, ARROW_BACK, ARROW_BACK_X, ARROW_Y);
    if (blink && page < page_count - 1) battle_menu_sprite(sprite, ARROW_ON, ARROW_ON_X, ARROW_Y);
    battle_menu_sprite(sprite, LIST_FRAME, 8, 62);
    battle_menu_sprite(sprite, COUNT_FRAME, 166, 160);
    battle_menu_sprite(sprite, CAPTION_FRAME, 11, 188);
}

void battle_menu_row_icon(sprite_object* sprite, int32_t icon, int32_t row) {
    battle_menu_bind(sprite);
    sprite_draw(battle_shared_sprites(), icon, ROW_ICON_X, ROW_ICON_Y + ROW_ICON_STEP * row);
}

// Gives a full page or what is left on the last one: with 16 entries and 7 rows a page, page 2 has
// 16 - 14 = 2. A page beyond the entries gives zero or less, so the page must be in range.
int32_t battle_menu_page_rows(int32_t count, int32_t page, int32_t page_rows) {
    int32_t left = count - page * page_rows;
    return left < page_rows ? left : page_rows;
}

bool battle_menu_turn_page(battle_cursor* cursor, uint16_t pressed, int32_t* page, int32_t page_count, int32_t count,
                           int32_t page_rows) {
    int32_t turned = *page;
    if (pressed & BATTLE_PAD_R1) turned++;
    else if (pressed & BATTLE_PAD_L1) turned--;
    // The upper limit is applied before the lower one, so a page_count of 0 still ends at page 0.
    // Turning past either end changes nothing and returns false.
    if (turned > page_count - 1) turned = page_count - 1;
    if (turned < 0) turned = 0;
    if (turned == *page) return false;
    *page = turned;
    // The new page may have fewer rows than the old one, so the cursor goes back to the top, which
    // keeps row inside the new count.
    cursor->row = 0;
    cursor->layout.rows = battle_menu_page_rows(count, turned, page_rows);
    return true;
}

void battle_cursor_draw(battle_cursor* c) {
    battle_menu_bind(&c->sprite);
    const uint8_t* bank = battle_interface_sprites();
    int32_t ticks = gfx_module.gfx_frame_ticks();
    for (int32_t i = 0; i < c->layout.rows; i++) {
        int32_t& timer = c->timers[i];
        // The selected row's animation loops. A row the cursor has left runs on to the end of its
        // cycle and then rests at 0. With 3 ticks, a timer at 18 reaches 21 and becomes 1 on the
        // selected row and 0 on another.
        if (i == c->row || timer != 0) {
            timer += ticks;
            if (timer >= ICON_CYCLE) timer = i == c->row ? timer - ICON_CYCLE : 0;
        }
        // The icon's frames are palette rows of one sprite, as the caption's prompt arrow.
        sprite_set_palette_row(timer / ICON_FRAME_TICKS);
        sprite_draw(bank, c->layout.icon_sprite, c->layout.icon_x, c->layout.icon_y + i * c->layout.icon_step);
    }
    sprite_set_palette_row(0);
}

void battle_cursor_task(task_object* task, void*) {
    auto* c = (battle_cursor*)task;
    if (task->state == 2) return;
    if (task->state == TASK_STATE_END) {
        // The hook works on this cursor through its argument, so it is removed when the cursor
        // ends; otherwise it would go on using a finished task.
        gfx_module.vsync_hook = nullptr;
        gfx_module.vsync_hook_argument = 0;
        return;
    }
    if (task->state != 1) task->next_state(task);
    // Substates 0 and 1 only count frames. Substate 2 installs the hook and moves on to 3, so this
    // happens once.
    if (task->substate < HOOK_SUBSTATE) {
        task->next_substate(task);
    } else if (task->substate == HOOK_SUBSTATE) {
        // The argument is set before the hook, so the hook cannot be called with an old one.
        gfx_module.vsync_hook_argument = (int32_t)PTR_TO_S32(c);
        gfx_module.vsync_hook = battle_cursor_bar_hook;
        task->next_substate(task);
    }
    if (c->layout.icon_sprite != BATTLE_CURSOR_NO_ICONS) battle_cursor_draw(c);
    // Checked after the drawing, so a stopped cursor keeps its icons animated and only ignores the
    // pad.
    if (c->done) return;
    // Repeats count like presses, so holding a direction keeps moving. UP is tested first and wins
    // if both are held.
    uint16_t buttons = (uint16_t)(pad_state.pad_pressed(0) | pad_state.pad_repeat(0));
    if (buttons & BATTLE_PAD_UP) {
        if (c->row == 0) return;
        c->row--;
    } else if (buttons & BATTLE_PAD_DOWN) {
        // The list does not wrap. At either end the task returns before the sound, and with no
        // rows DOWN also does nothing.
        if (c->row >= c->layout.rows - 1) return;
        c->row++;
    } else {
        return;
    }
    sound_module.sound_play(BATTLE_SOUND_MOVE);
}

battle_cursor* battle_cursor_new(const battle_cursor_layout* layout) {
    auto* c = (battle_cursor*)task_create(battle_cursor_task, (int32_t)sizeof(battle_cursor), 0);
    // The cursor works on its own copy, so battle_menu_turn_page can change the row count without
    // touching the shared layout.
    c->layout = *layout;
    // battle_cursor_draw indexes timers by row, so the count is limited before the first draw.
    if (c->layout.rows > BATTLE_CURSOR_MAX_ROWS) c->layout.rows = BATTLE_CURSOR_MAX_ROWS;
    sprite_init(&c->sprite);
    return c;
}
