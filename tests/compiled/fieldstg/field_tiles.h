/*
 * Declares the tables by which field_tiles_wanted orders blocks from facing and camera quadrant.
 */
#ifndef FIELD_TILES_H
#define FIELD_TILES_H
#include "field.h"

struct field_tile_facing {
    uint8_t record;
    uint8_t flags;
};
extern const struct field_tile_facing field_tile_facings[8];
extern const uint8_t field_tile_neighbourhoods[8][4][30];
extern const int8_t field_tile_grid_origin[4][4][2];
#endif
