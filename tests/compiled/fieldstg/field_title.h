#ifndef FIELD_TITLE_H
#define FIELD_TITLE_H
#include "field.h"

struct field_title_bar {
    int32_t active;
    int16_t x, y, w, h;
    uint32_t colour;
    int32_t mode;
    int32_t near_target, far_target;
    int32_t speed;
    int32_t unused;
};
struct field_title_caption {
    uint8_t name_entry, subtitle_entry;
    int16_t map;
};
extern const struct field_title_bar field_title_bars[10];
extern const struct field_title_caption field_title_captions[257];
/* The battle transition's cells and the moves that take them away: a pointer to the x or y word
   of one cell, the way (0 ends the table) and the coordinate at which it is gone. */
struct field_battle_move {
    int32_t* coordinate;
    int32_t direction;
    int32_t limit;
};
extern int32_t field_battle_cells[30][2];
extern const struct field_battle_move field_battle_moves[30];
#endif
