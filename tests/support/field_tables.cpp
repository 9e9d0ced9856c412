/*
 * Builds small made-up versions of the field's tables and puts them into the game through the
 * import's own item descriptions. Each table is first filled as a typed local array and then
 * flattened to raw bytes, so that it takes the same path as imported data. Taking a table looks
 * its item up by name, compares sizes, and then runs the item's check, copy and conversion in that
 * order. Any mismatch ends the run with a message naming the item.
 */
#include "support/field_tables.h"

#include <cstring>

#include "runtime/core/log.h"
#include "src/fieldstg/field_import.h"
#include "src/fieldstg/field_transitions.h"
#include "src/fieldstg/fieldstg_8008E9A0.h"
#include "src/fieldstg/fieldstg_8008F000.h"
#include "src/fieldstg/fieldstg_80091800.h"

namespace {

// The reference keeps an array's type, so sizeof covers the whole table and not a pointer. The
// bytes are the object's memory as it stands, so the type must be plain data.
template <typename T>
std::vector<uint8_t> bytes_of(const T& table) {
    return std::vector<uint8_t>((const uint8_t*)&table, (const uint8_t*)&table + sizeof table);
}

} // namespace

void import_item_take(const game_data_item* items, uint32_t count, const char* name, const void* bytes, size_t size) {
    const game_data_item* item = nullptr;
    for (uint32_t i = 0; i < count && !item; i++)
        if (!strcmp(items[i].name, name)) item = &items[i];
    if (!item) port_fatal("test tables: the import has no item %s", name);
    if (size != item->size) port_fatal("test tables: %s: %zu bytes, the item takes %u", name, size, (unsigned)item->size);
    const boot_executable none{};
    char failure[200] = "";
    // The check comes before the copy, so refused bytes never reach the destination. An item
    // without a check, a destination or a conversion skips that step.
    if (item->check && !item->check(none, (const uint8_t*)bytes, 0, item->size, failure, sizeof failure))
        port_fatal("test tables: %s: the import refuses them: %s", name, failure);
    if (item->destination) memcpy(item->destination, bytes, item->size);
    if (item->convert && !item->convert(none, (const uint8_t*)bytes, 0, item->size, failure, sizeof failure))
        port_fatal("test tables: %s: the import's conversion fails: %s", name, failure);
}

field_synthetic_tables field_tables_synthetic(int16_t caption_map) {
    field_synthetic_tables t;
    field_tile_facing facings[FIELD_TILE_FACINGS];
    for (int32_t f = 0; f < FIELD_TILE_FACINGS; f++) facings[f] = {(uint8_t)f, 0};
    uint8_t neighbourhoods[FIELD_TILE_NEIGHBOURHOODS][FIELD_TILE_QUADRANTS][FIELD_TILE_WANTED];
    for (auto& record : neighbourhoods)
        for (auto& quadrant : record)
            for (int32_t k = 0; k < FIELD_TILE_WANTED; k++) quadrant[k] = (uint8_t)k;
    int8_t origin[FIELD_TILE_QUADRANTS][FIELD_TILE_VARIANTS][2];
    // memset writes the byte 0xFF, which reads as -1 in every int8_t.
    memset(origin, -1, sizeof origin);
    t.tile_facings = bytes_of(facings);
    t.tile_neighbourhoods = bytes_of(neighbourhoods);
    t.tile_grid_origin = bytes_of(origin);

    const field_effect_frame ended = {FIELD_EFFECT_END, 0};
    field_effect_frame gate[FIELD_EFFECT_KINDS][GATE_EFFECT_CHANNELS][FIELD_EFFECT_FRAMES] = {};
    field_effect_frame arrival[FIELD_EFFECT_KINDS][ARRIVAL_EFFECT_CHANNELS][FIELD_EFFECT_FRAMES] = {};
    // Every list gets its end mark in record 0 first; only channel 0 of kind 0 is then overwritten
    // with a real sequence, whose unused records stay zero.
    for (auto& kind : gate)
        for (auto& list : kind) list[0] = ended;
    for (auto& kind : arrival)
        for (auto& list : kind) list[0] = ended;
    const field_effect_frame gate_0[] = {{3, 5}, {4, 5}, ended};
    memcpy(gate[0][0], gate_0, sizeof gate_0);
    const field_effect_frame arrival_0[] = {{FIELD_EFFECT_NOTHING, 10}, {6, 10}, {FIELD_EFFECT_RESTART, 0}};
    memcpy(arrival[0][0], arrival_0, sizeof arrival_0);
    t.gate_effects = bytes_of(gate);
    t.arrival_effects = bytes_of(arrival);

    uint8_t gauge[FIELD_GAUGE_ROWS][FIELD_GAUGE_ROW_BYTES] = {};
    for (int32_t row = 0; row < FIELD_GAUGE_EMPTY_ROW; row++) {
        // A cell takes two bits, so four bytes hold 16 cells: 0x55 is 1 in each and 0xAA is 2 in
        // each. The rest of the row stays 0.
        memset(gauge[row], 0x55, 4);
        memset(gauge[row] + 4, 0xAA, 4);
    }
    t.gauge_rows = bytes_of(gauge);

    field_title_bar bars[FIELD_TITLE_BARS];
    // Bar 2, for example, lies at y 48 with the colour value 0x30.
    for (int32_t n = 0; n < FIELD_TITLE_BARS; n++)
        bars[n] = {0, 0, (int16_t)(24 * n), 0, 24, (uint32_t)(0x10 * (n + 1)), 1, 0, 320, 160, 0};
    // The records after these two are zeroed by the initializer.
    field_title_caption captions[FIELD_TITLE_CAPTIONS] = {{2, 0, 0x2FF}, {1, 3, caption_map}};
    t.title_bars = bytes_of(bars);
    t.title_captions = bytes_of(captions);
    return t;
}

void field_tables_take(const field_synthetic_tables& t) {
    // Holds references into t, not copies. The names must match the import's items exactly, since
    // an unknown one is fatal.
    const struct {
        const char* item;
        const std::vector<uint8_t>& bytes;
    } tables[] = {
        {"field_tile_facings", t.tile_facings},   {"field_tile_neighbourhoods", t.tile_neighbourhoods},
        {"field_tile_grid_origin", t.tile_grid_origin}, {"gate_effect_lists", t.gate_effects},
        {"arrival_effect_lists", t.arrival_effects}, {"field_gauge_rows", t.gauge_rows},
        {"field_title_bars", t.title_bars},       {"field_title_captions", t.title_captions},
    };
    for (const auto& table : tables)
        import_item_take(field_import_items, field_import_item_count, table.item, table.bytes.data(), table.bytes.size());
}
