// A screen's sprite sheet: its picture uploaded to video memory once the screen's files load, and
// its frames drawn on the screen's layer. Each screen keeps its sheet record and its own sprite
// object; not the card pictures (the card object, src/main/draw_objects.h).
#pragma once
#include <cstdint>

#include "src/main/draw_objects.h"

struct screen_sheet {
    int32_t picture_file; // entry 0: the sheet's TIM
    int32_t frames_file;  // entry 0: its frame table
    int32_t layer_key;
    int32_t x, y; // where the picture goes in video memory
};

// Uploads the sheet's picture to its place, when the file cache holds the picture file.
void screen_sheet_upload(const screen_sheet& sheet);
// Draws frame n of the sheet through the sprite on the sheet's layer at the depth, with the
// palette row, scaled about the pivot; nothing while the frame table or the layer is missing.
void screen_sheet_draw(const screen_sheet& sheet, sprite_object* sprite, int32_t n, int32_t x, int32_t y,
                       int32_t depth, int32_t palette_row = 0, int32_t scale_x = DRAW_SCALE_ONE,
                       int32_t scale_y = DRAW_SCALE_ONE, int32_t pivot_x = 0, int32_t pivot_y = 0);
