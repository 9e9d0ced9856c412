/* The blocks the tiles task wants loaded next: the 6 x 5 grid around the camera's block in
   the order the player's facing makes likely. */
#include "field_tiles.h"

/* Without a player object facing 0 is used. */
static int32_t player_facing(void) {
    struct task_object* player = heap_objects.heap_objects_find(ACTOR_CLASS, -1, 0);
    return player ? *(int32_t*)((uint8_t*)player + 144) : 0;
}

void field_tiles_wanted(struct task_object* tiles, int32_t camera_x, int32_t camera_y, int32_t columns, int32_t rows,
                        uint8_t* wanted) {
    const struct field_tile_facing* f = &field_tile_facings[player_facing()];
    /* Camera (200, 150) lies 72 and 22 pixels into its block, past both 64 and 16, so the quadrant
       is 3. */
    int32_t quadrant = ((camera_x & 127) > 64) + ((camera_y & 127) > 16) * 2;
    const uint8_t* order = field_tile_neighbourhoods[f->record][quadrant];
    const int8_t* origin = field_tile_grid_origin[quadrant][f->flags & 3];
    int32_t first_x = (camera_x >> 7) + origin[0], first_y = (camera_y >> 7) + origin[1];
    int32_t cell, x, y, place;
    (void)tiles;
    for (cell = 0; cell < 30; cell++) wanted[cell] = 255;
    for (cell = 0; cell < 30; cell++) {
        x = cell % 6;
        y = cell / 6;
        /* The flags mirror the lookup, not the cell: bit 0 swaps columns, bit 1 rows. */
        place = order[(f->flags & 2 ? 4 - y : y) * 6 + (f->flags & 1 ? 5 - x : x)];
        x += first_x;
        y += first_y;
        /* Cells outside the map leave their place at 255, so a block number must stay below 255 to
           be told from an empty place. */
        if (place < 30 && x >= 0 && x < columns && y >= 0 && y < rows) wanted[place] = (uint8_t)(y * columns + x);
    }
}
