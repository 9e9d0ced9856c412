/*
 * Gives each record of neighbourhood set 0 the identity order 0, 1, 2 and so on, and each grid
 * origin -1, -1.
 */
#include "support/field_tile_tables.h"

#include <cstdint>

#include "src/fieldstg/fieldstg_8008F000.h"

void field_tile_tables_plain() {
    for (auto& record : field_tile_neighbourhoods[0])
        for (int32_t k = 0; k < FIELD_TILE_WANTED; k++) record[k] = (uint8_t)k;
    for (auto& quadrant : field_tile_grid_origin)
        for (auto& origin : quadrant) origin[0] = origin[1] = -1;
}
