#include "support/field_tables.h"

#include <cstdint>
#include <cstring>

#include "src/fieldstg/field_transitions.h"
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

void field_title_tables_plant(int16_t caption_map) {
    for (int32_t n = 0; n < FIELD_TITLE_BARS; n++)
        field_title_bars[n] = {0, 0, (int16_t)(24 * n), 0, 24, (uint32_t)(0x10 * (n + 1)), 1, 0, 320, 160, 0};
    for (field_title_caption& c : field_title_captions) c = {};
    field_title_captions[0] = {2, 0, 0x2FF};
    field_title_captions[1] = {1, 3, caption_map};
}
