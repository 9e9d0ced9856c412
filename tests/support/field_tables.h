// The field's tables that the synthetic FIELDSTG carries, as the console keeps them, and their
// taking into the field through the import's own items, for the unit tests and the fixture
// providers, which read no disc.
#pragma once
#include <cstdint>
#include <vector>

#include "port/game_data.h"

struct field_synthetic_tables {
    // Facing n reads neighbourhood record n unmirrored; every record, in every quadrant, takes
    // the grid's cells row by row, and every quadrant's grid starts one block up and left of the
    // camera's: the wanted list takes the 6 x 5 blocks around the camera, row by row.
    std::vector<uint8_t> tile_facings, tile_neighbourhoods, tile_grid_origin;
    // Effect kind 0: the gate effect's channel 0 shows sprite 3 for 5 ticks, then sprite 4 for 5,
    // and ends; the arrival effect's channel 0 shows nothing for 10 ticks, then sprite 6 for 10,
    // again and again (the restart goes back to record 0). Every other list ends at once.
    std::vector<uint8_t> gate_effects, arrival_effects;
    // The gauge game's drawn rows 0 to 7 all read: cells 0 to 15 (gauge values below 0x1000) win
    // a battle (1), cells 16 to 31 lose one (2), cells 32 to 51 give nothing (0); row 8 is 0.
    std::vector<uint8_t> gauge_rows;
    // The title card's ten bars: bar n is a row 24 pixels high at y 24n, colour r = 0x10 (n + 1),
    // that grows from the left edge to the whole width at 160 pixels a frame (two frames). The
    // captions: map 0x2FF (name entry 2, subtitle 0), then the caption map (name entry 1,
    // subtitle entry 3), then the end; the room of 257 records.
    std::vector<uint8_t> title_bars, title_captions;
};
field_synthetic_tables field_tables_synthetic(int16_t caption_map = 0x200);

// Bytes taken into the game as the disc import takes an item's: the item of that name among
// items, its check, its copy to the destination and its conversion, so that a change to the item
// that would refuse or garble them ends the run that plants them (fatal, naming the item).
void import_item_take(const game_data_item* items, uint32_t count, const char* name, const void* bytes, size_t size);

// Those tables taken into the field through their import items, as the import takes them from
// the synthetic FIELDSTG.
void field_tables_take(const field_synthetic_tables& tables);
