#include "support/field_tables.h"

#include <cstring>

#include "src/fieldstg/fieldstg_8008E9A0.h"
#include "src/fieldstg/fieldstg_8008F000.h"
#include "src/fieldstg/fieldstg_80091800.h"

void field_tile_tables_plain() {
    for (auto& record : field_tile_neighbourhoods[0])
        for (int32_t k = 0; k < FIELD_TILE_WANTED; k++) record[k] = (uint8_t)k;
    for (auto& quadrant : field_tile_grid_origin)
        for (auto& origin : quadrant) origin[0] = origin[1] = -1;
}

void field_effect_tables_plant() {
    const field_effect_frame gate[] = {{3, 5}, {4, 5}, {FIELD_EFFECT_END, 0}};
    memcpy(gate_effect_lists[0][0], gate, sizeof gate);
    for (int32_t c = 1; c < GATE_EFFECT_CHANNELS; c++) gate_effect_lists[0][c][0] = {FIELD_EFFECT_END, 0};
    const field_effect_frame arrival[] = {{FIELD_EFFECT_NOTHING, 10}, {6, 10}, {FIELD_EFFECT_RESTART, 0}};
    memcpy(arrival_effect_lists[0][0], arrival, sizeof arrival);
    for (int32_t c = 1; c < ARRIVAL_EFFECT_CHANNELS; c++) arrival_effect_lists[0][c][0] = {FIELD_EFFECT_END, 0};
    for (int32_t row = 0; row < FIELD_GAUGE_EMPTY_ROW; row++) {
        memset(field_gauge_rows[row], 0x55, 4);
        memset(field_gauge_rows[row] + 4, 0xAA, 4);
        memset(field_gauge_rows[row] + 8, 0, FIELD_GAUGE_ROW_BYTES - 8);
    }
}
