/* Per quadrant and variant: the grid's first block from the camera's block, one up and left. */
#include "field_tiles.h"

#define UP_LEFT {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}
const int8_t field_tile_grid_origin[4][4][2] = {UP_LEFT, UP_LEFT, UP_LEFT, UP_LEFT};
