/* Per player facing: the neighbourhood record and its two variant bits. */
#include "field_tiles.h"

const struct field_tile_facing field_tile_facings[8];
