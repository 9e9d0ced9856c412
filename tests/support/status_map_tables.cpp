// Synthetic region map tables for the tests.
#include "support/status_map_tables.h"

#include <cstring>

#include "src/ststatus/ststatus_80093000.h"

// Overwrites the tables whole, so nothing from an earlier test stays in them. Unlike the STSTATUS
// file's map table, this one has special values at 0x6E and 0xE0.
void status_map_tables_fill() {
    memset(status_map_area_table, 0, sizeof status_map_area_table);
    const status_map_area known[] = {{1, 60, 53},  {2, 100, 59}, {3, 126, 74}, {4, 174, 79},  {4, 208, 61},
                                     {5, 209, 36}, {6, 288, 52}, {7, 59, 98},  {8, 116, 102}, {9, 149, 104}};
    // known starts at area 1, so it is read one place back; row 0 stays zero.
    for (int32_t i = 1; i <= 10; i++) status_map_area_table[i] = known[i - 1];
    for (int32_t i = 11; i <= 45; i++)
        status_map_area_table[i] = {10 + i % 20, 20 + 45 * ((i - 11) % 8), 140 + 24 * ((i - 11) / 8)};
    status_map_area_table[46] = {37, 225, 253};

    memset(status_map_area_of_map, STATUS_MAP_NO_FIELD, sizeof status_map_area_of_map);
    for (int32_t n = 0x00; n <= 0x6F; n++) status_map_area_of_map[n] = (uint8_t)(n % 46);
    for (int32_t n = 0x70; n <= 0xD6; n++) status_map_area_of_map[n] = (uint8_t)(0x80 | (n - 0x70) % 46);
    // These come after the loops, which would overwrite 0x05 and 0x6E: the latter would get 18.
    status_map_area_of_map[0x05] = STATUS_MAP_NO_FIELD;
    status_map_area_of_map[0x6E] = 0x7F;
    status_map_area_of_map[0xE0] = 0x80 | 5;

    // Marker 10 gets (80, 300). The fixed places below must follow this loop.
    for (int32_t n = 0; n < STATUS_MAP_MARKERS; n++) status_map_marker_positions[n] = {8 * n, 300};
    status_map_marker_positions[0] = {0, 0};
    status_map_marker_positions[1] = {171, 65};
    status_map_marker_positions[2] = {154, 123};
    status_map_marker_positions[22] = {198, 36};
}
