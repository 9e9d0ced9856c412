/* Per record and camera quadrant: each grid cell's place in the wanted list. Every record takes
   the grid's cells row by row. */
#include "field_tiles.h"

#define ROWS {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}
#define RECORD {ROWS, ROWS, ROWS, ROWS}
const uint8_t field_tile_neighbourhoods[8][4][30] = {RECORD, RECORD, RECORD, RECORD, RECORD, RECORD, RECORD, RECORD};
