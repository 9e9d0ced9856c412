/* Per record and camera quadrant: each grid cell's place in the wanted list. */
#include "field_tiles.h"

const uint8_t field_tile_neighbourhoods[8][4][30];
