/* Per player facing: the neighbourhood record and its two variant bits. Facing n reads record n
   unmirrored; the records are all alike. */
#include "field_tiles.h"

const struct field_tile_facing field_tile_facings[8] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}};
