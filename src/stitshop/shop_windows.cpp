// The item shop's message windows, cursors and sheet frames.
#include "src/stitshop/shop_windows.h"

#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/stitshop/stitshop_80083318.h"

// Wraps the message windows, cursors and sheet frames that the shop's tasks use, so that they deal
// in place numbers instead of pointers. Windows and cursors are created hidden, stored in the
// task's child places and found again there by number, so a place must have been opened before it
// is shown or hidden. Pictures are not kept: each call draws one frame through the shared sprite
// object into the shop layer.
GAME_BSS(stitshop) sprite_object shop_sprite;

namespace {

void draw(int32_t file, int32_t image_x, int32_t image_y, int32_t frame, int32_t x, int32_t y, int32_t depth,
          int32_t scale_x, int32_t scale_y, int32_t pivot_x, int32_t pivot_y, int32_t palette_row) {
    // The file number goes in the upper 16 bits and the entry, here 0, in the lower.
    const uint8_t* bank = cdload_module.cdload_get_entry(file << 16);
    gfx_layer* layer = gfx_module.gfx_find_layer(SHOP_LAYER_KEY);
    if (!bank || !layer) return;
    // The sprite calls work on a current object, so the previous one is put back at the end for
    // whoever was drawing with it.
    sprite_object* previous = sprite_current;
    sprite_init(&shop_sprite);
    sprite_set_texture(image_x, image_y);
    sprite_set_palette_row(palette_row);
    sprite_bind_layer_object(layer, depth);
    sprite_set_scale(scale_x, scale_y, DRAW_SCALE_ONE);
    sprite_set_pivot(pivot_x, pivot_y);
    sprite_draw(bank, frame, x, y);
    sprite_make_current(previous);
}

} // namespace

void shop_advance(task_object* task) {
    // Read before next_substate and written back after it, since the change of sub-state does not
    // keep the step word.
    int32_t flag = task->step;
    task->next_substate(task);
    task->step = flag;
}

void shop_go(task_object* task, int32_t substate, int32_t flag) {
    task->set_substate(task, substate);
    task->step = flag;
}

// The cast is unchecked: n has to be a place filled by shop_window_open, not one with a cursor or
// another task.
message_window* shop_window(task_object* task, int32_t n) { return (message_window*)task_places(task)[n]; }

message_window* shop_window_open(task_object* task, int32_t n, int32_t set, int32_t x, int32_t y) {
    message_window* w = message_open(SHOP_LAYER_KEY, set, x, y);
    w->message_set_visible(w, 0);
    task_places(task)[n] = &w->task;
    return w;
}

void shop_window_show(task_object* task, int32_t n, const uint8_t* table, int32_t entry) {
    message_window* w = shop_window(task, n);
    w->message_set_entry(w, table, entry);
    w->message_set_visible(w, 1);
}

void shop_text_show(task_object* task, int32_t n, int32_t entry) { shop_window_show(task, n, item_shop_texts(), entry); }

void shop_number_show(task_object* task, int32_t n, int32_t value) {
    message_window* w = shop_window(task, n);
    w->message_set_number(w, 0, value);
    w->message_set_align(w, 1);
    w->message_set_visible(w, 1);
}

void shop_window_hide(task_object* task, int32_t n) {
    message_window* w = shop_window(task, n);
    w->message_set_visible(w, 0);
}

message_cursor* shop_cursor(task_object* task, int32_t n) { return (message_cursor*)task_places(task)[n]; }

message_cursor* shop_cursor_open(task_object* task, int32_t n, int32_t depth, int32_t x, int32_t y) {
    message_cursor* c = message_cursor_new(SHOP_LAYER_KEY, depth, x, y);
    c->cursor_set_visible(c, 0);
    task_places(task)[n] = &c->task;
    return c;
}

void shop_frame_draw(int32_t frame, int32_t x, int32_t y, int32_t depth, int32_t value, int32_t pivot_x,
                     int32_t pivot_y, int32_t palette_row) {
    if (value <= 0) return;
    // A value of 2048 draws the frame at half width; from 4096 on it is full width. The height is
    // never scaled here.
    int32_t scale = value < WINDOW_ANIM_OPEN ? value : DRAW_SCALE_ONE;
    shop_frame_draw_scaled(frame, x, y, depth, scale, DRAW_SCALE_ONE, pivot_x, pivot_y, palette_row);
}

void shop_frame_draw_scaled(int32_t frame, int32_t x, int32_t y, int32_t depth, int32_t scale_x, int32_t scale_y,
                            int32_t pivot_x, int32_t pivot_y, int32_t palette_row) {
    draw(SHOP_FRAMES_FILE, SHOP_SHEET_X, SHOP_SHEET_Y, frame, x, y, depth, scale_x, scale_y, pivot_x, pivot_y,
         palette_row);
}
