/* Per quadrant and variant: the grid's first block from the camera's block. */
#include "field_tiles.h"

const int8_t field_tile_grid_origin[4][4][2];
