// The message windows and pictures the item shop's tasks keep: opening a window hidden into a
// child place, showing an entry of a text file with its numbers, hiding one, and drawing a frame
// of the shop's sheet as its window animation opens it.
#pragma once
#include <cstdint>

#include "src/main/draw_objects.h"
#include "src/main/fade.h"
#include "src/main/message.h"
#include "src/main/task.h"

// The next sub-state, keeping the step word: the shop's tasks keep a flag in it from one
// sub-state to the next. Going to a sub-state by number clears it.
void shop_advance(task_object* task);
// Goes to the sub-state with the step word set to flag.
void shop_go(task_object* task, int32_t substate, int32_t flag);

// The sprite object the shop draws its frames and icons with.
extern sprite_object shop_sprite;

message_window* shop_window(task_object* task, int32_t n);
message_window* shop_window_open(task_object* task, int32_t n, int32_t set, int32_t x, int32_t y);
// Shows the table's entry in place n.
void shop_window_show(task_object* task, int32_t n, const uint8_t* table, int32_t entry);
// Shows the shop texts' entry in place n.
void shop_text_show(task_object* task, int32_t n, int32_t entry);
// Shows a number as the window's text, aligned.
void shop_number_show(task_object* task, int32_t n, int32_t value);
void shop_window_hide(task_object* task, int32_t n);
message_cursor* shop_cursor(task_object* task, int32_t n);
message_cursor* shop_cursor_open(task_object* task, int32_t n, int32_t depth, int32_t x, int32_t y);

// A frame of the sheet (file 0x402 entry 0) in the shop layer at depth, in the palette row: drawn
// while the value is above 0, scaled horizontally by value / 4096 about the pivot while below 4096.
void shop_frame_draw(int32_t frame, int32_t x, int32_t y, int32_t depth, int32_t value, int32_t pivot_x,
                     int32_t pivot_y, int32_t palette_row = 0);
// A frame scaled by (scale_x, scale_y) about the pivot, 4096 = 1.
void shop_frame_draw_scaled(int32_t frame, int32_t x, int32_t y, int32_t depth, int32_t scale_x, int32_t scale_y,
                            int32_t pivot_x, int32_t pivot_y, int32_t palette_row = 0);
