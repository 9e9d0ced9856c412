// The field's data tables as the shared test helper plants them for the unit tests and the
// fixture providers: the stated records land where the field reads them, and nothing else.
#include <gtest/gtest.h>

#include <cstring>

#include "game/field_fixtures.h"
#include "src/fieldstg/fieldstg_8008E9A0.h"
#include "src/fieldstg/fieldstg_8008F000.h"
#include "src/fieldstg/fieldstg_80091800.h"
#include "support/field_tables.h"

namespace {

class FieldTables : public ::testing::Test {
protected:
    // The tests write to shared global tables, so the reset runs on both sides of each test: what
    // one plants is not left for the next.
    void SetUp() override { field_power_on(); }
    void TearDown() override { field_power_on(); }
};

// Compares only as many records as the caller states, from list[0] on. Whatever follows them goes
// unchecked, so a closing record such as {255, 0} has to be stated to be tested.
void expect_frames(const field_effect_frame* list, std::initializer_list<field_effect_frame> frames) {
    int32_t k = 0;
    for (const field_effect_frame& f : frames) {
        EXPECT_EQ(list[k].id, f.id) << "record " << k;
        EXPECT_EQ(list[k].duration, f.duration) << "record " << k;
        k++;
    }
}

TEST_F(FieldTables, TheEffectListsAndGaugeRowsHoldTheirStatedRecords) {
    // Markers go in before planting, outside the stated records; finding them unchanged afterwards
    // shows that planting left those places alone.
    gate_effect_lists[1][0][0] = {9, 9};
    arrival_effect_lists[1][0][0] = {8, 8};
    memset(field_gauge_rows[8], 0x33, FIELD_GAUGE_ROW_BYTES);
    field_effect_tables_plant();
    expect_frames(gate_effect_lists[0][0], {{3, 5}, {4, 5}, {255, 0}});
    for (int32_t c = 1; c < 4; c++) {
        // The failure text in expect_frames names only the record, so the trace adds which list it
        // was.
        SCOPED_TRACE(c);
        expect_frames(gate_effect_lists[0][c], {{255, 0}});
    }
    // This list closes with -1, not 255; the id field is signed and wide enough for 300, so the
    // two remain distinct.
    expect_frames(arrival_effect_lists[0][0], {{300, 10}, {6, 10}, {-1, 0}});
    for (int32_t c = 1; c < 3; c++) {
        SCOPED_TRACE(c);
        expect_frames(arrival_effect_lists[0][c], {{255, 0}});
    }
    expect_frames(gate_effect_lists[1][0], {{9, 9}});
    expect_frames(arrival_effect_lists[1][0], {{8, 8}});
    const uint8_t row[13] = {0x55, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0xAA, 0, 0, 0, 0, 0};
    // Compares the first 13 bytes of rows 0 to 7; row 8 is the first one past them and still holds
    // its 0x33 fill.
    for (int32_t r = 0; r < 8; r++) EXPECT_EQ(memcmp(field_gauge_rows[r], row, sizeof row), 0) << "row " << r;
    for (int32_t b = 0; b < 13; b++) EXPECT_EQ(field_gauge_rows[8][b], 0x33) << "row 8 kept, byte " << b;
}

TEST_F(FieldTables, ThePlainTileTablesTakeTheGridAroundTheCamera) {
    // Set before the call, so that a write reaching record 1 would show.
    field_tile_neighbourhoods[1][0][0] = 77;
    field_tile_tables_plain();
    for (int32_t q = 0; q < FIELD_TILE_QUADRANTS; q++)
        for (int32_t k = 0; k < 30; k++) EXPECT_EQ(field_tile_neighbourhoods[0][q][k], k) << q;
    EXPECT_EQ(field_tile_neighbourhoods[1][0][0], 77) << "only record 0";
    for (int32_t q = 0; q < FIELD_TILE_QUADRANTS; q++)
        for (int32_t f = 0; f < FIELD_TILE_VARIANTS; f++) {
            // Both origin coordinates are -1 for every pairing of quadrant and variant.
            EXPECT_EQ(field_tile_grid_origin[q][f][0], -1) << q << " " << f;
            EXPECT_EQ(field_tile_grid_origin[q][f][1], -1) << q << " " << f;
        }
}

} // namespace
