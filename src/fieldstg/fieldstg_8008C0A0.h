// The field's map data: the attribute maps of the map-data slots, the map loader, the map
// pieces and the lookups that stage scripts use (declared in field_map_tasks.h).
#pragma once
#include <cstdint>

#include "src/fieldstg/field.h"

enum : int32_t {
    MAP_PIECE_BYTES = 18,
    MAP_DATA_SECTIONS = 6,
    MAP_DATA_HEADER_BYTES = 4 * MAP_DATA_SECTIONS,
    MAP_BLOCK_PIXELS = 128,
    MAP_PIECE_SPOT = 0xFF,         // the type of a hidden spot
    MAP_PIECE_BACK = 0x8000,       // step counter: going back in the back-and-forth mode
    MAP_ENTRY_RECORDS = 30,        // the records of a lookup table of unknown length
    MAP_ENTRY_RECORD_BYTES = 48,
    MAP_ENTRY_TABLES = 32,
    MAP_LOADER_FILE = 352,
    MAP_FONT_FILE = 646,
    MAP_CLIMB_FILE = 972,
    MAP_DROP_FILE = 969,
    MAP_GAUGE_FILE = 970,
    MAP_TEXT_BASE = 176, // + records_language
    MAP_SIGN_TEXT_BASE = 92,
};

// A map piece, changed in place by the pieces task and the stage scripts.
struct map_piece {
    uint8_t visible;
    uint8_t type;
    uint8_t margin; // 0 ends the table
    uint8_t ot_entry;
    uint8_t frame;
    uint8_t mode; // 1 frame loop, 2 palette loop, 3 palette back and forth
    uint8_t first, last;
    uint8_t frames_per_step;
    uint8_t palette_row;
    int16_t x, y;
    int16_t depth; // 0: drawn in its ordering-table entry
    uint16_t counter;
};
static_assert(sizeof(map_piece) == MAP_PIECE_BYTES);

// The open map-data entry; lookups read nothing at or past its end.
struct field_map_data_state {
    const uint8_t* sections[MAP_DATA_SECTIONS];
    int32_t width, height; // in 128-pixel blocks
    const uint8_t* end;
};

// A lookup table and its record count, as the stage data gives them.
struct field_entry_table {
    const uint8_t* table;
    int32_t records;
};

extern field_map_data_state field_map_data_open;
extern field_entry_table field_entry_tables[MAP_ENTRY_TABLES];

// One animation step of a piece (once per frame).
void map_piece_step(map_piece* piece);
// The map pieces task: animates and draws the visible pieces.
void field_pieces_task(task_object* task, void* work);
// The map loader task and its step function (1 once done).
void field_map_loader(task_object* task, void* work);
int32_t field_map_loader_step(task_object* task);
