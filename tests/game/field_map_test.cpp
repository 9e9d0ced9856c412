// The field's map data, map pieces and map objects: attribute lookups on fixture maps built
// from bitmaps, the piece animation and drawing, the table lookups, the map loader's files and
// the map objects on a running field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/import_scope.h"
#include "game/sound_recorder.h"
#include "game/stage_script_fixtures.h"
#include "runtime/core/bytes.h"
#include "runtime/core/log.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/vram_images.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_builtin.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/fieldstg/fieldstg_8008D2C0.h"
#include "src/fieldstg/fieldstg_8008E9A0.h"
#include "src/fieldstg/field_encounters.h"
#include "src/fieldstg/fieldstg_80097C00.h"
#include "src/main/cdload.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_import.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// PLAYER_X and PLAYER_Y are the player's place in pixels and also the middle of the square that
// FieldObjects::zone paints.
enum : int32_t {
    MAP_FILE = 700,
    SPRITES_FILE = 701,
    CONFIRM = 1 << 13,
    PLAYER_X = 40,
    PLAYER_Y = 20,
};

// A bitmap of width x height blocks with the given pixels set.
struct pixel {
    int32_t x, y;
    uint8_t value;
};
// Pixels not named are 0. Coordinates are not checked, so they must lie inside the map, and of two
// entries for the same pixel the later one counts.
std::vector<uint8_t> bitmap(int32_t width, int32_t height, const std::vector<pixel>& set) {
    std::vector<uint8_t> b((size_t)width * 128 * height * 128);
    for (const pixel& p : set) b[(size_t)p.y * width * 128 + p.x] = p.value;
    return b;
}

// Serves the map-data entry as entry 1 of MAP_FILE and points the slot at it.
void serve_map(int32_t slot, int32_t width, int32_t height, const std::vector<pixel>& set) {
    battle_file_serve(MAP_FILE, entry_file({{0}, map_data_entry_build(width, height, bitmap(width, height, set))}));
    // The file number goes in the upper half and the entry in the lower: 700 and 1 make 0x2BC0001,
    // the number that the log line for a rejected entry shows.
    field_map_data[slot] = MAP_FILE << 16 | 1;
}

// Whether a log line since the last "test mark" line holds the text.
bool logged_since_mark(const char* text) {
    // Goes from the newest line backwards and stops at the mark, so lines from earlier cases do
    // not count. If no mark is left in the ring, the whole ring is searched.
    for (int i = log_ring_count() - 1; i >= 0; i--) {
        if (strcmp(log_ring_line(i), "test mark") == 0) return false;
        if (strstr(log_ring_line(i), text)) return true;
    }
    return false;
}

uint8_t attribute(int32_t slot, int32_t x, int32_t y) {
    const int32_t point[2] = {x, y};
    return field_map_funcs.field_load_map_data(slot, point);
}

// The margin has to be nonzero, since margin 0 marks the end record of a piece table. Entry 5 is
// the ordering-table entry where the drawing tests look for a flat piece, and a depth other than 0
// sends the piece to the sorted list instead.
map_piece piece(uint8_t type, int16_t x, int16_t y, int16_t depth = 0) {
    map_piece p{};
    p.visible = 1;
    p.type = type;
    p.margin = 16;
    p.ot_entry = 5;
    p.x = x;
    p.y = y;
    p.depth = depth;
    return p;
}

// Both conditions are switched off, so a record made here applies at once unless a test sets its
// flags. The parameters fill p from index 0, and those not given stay 0.
map_object object(uint16_t kind, std::initializer_list<uint16_t> params = {}) {
    map_object o{};
    o.flag_a = o.flag_b = MAP_OBJECT_NO_FLAG;
    o.kind = kind;
    int32_t n = 0;
    for (uint16_t p : params) o.p[n++] = p;
    return o;
}

class FieldMap : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        // Many tests serve different maps under the same file and entry. Clearing the open map
        // keeps one opened by an earlier test from answering for the new one.
        memset(&field_map_data_open, 0, sizeof field_map_data_open);
    }
    void TearDown() override { field_power_on(); }
};

// The set pixels sit at places where a wrong step would show. (71, 40) and (72, 40) lie on the two
// sides of a cell border, (128, 0) is the first pixel of the second block and (0, 128) of the
// second row of blocks. The zeros next to set pixels show that a value does not spread over its
// cell.
TEST_F(FieldMap, AttributesOfAFixtureMapAreTheBitmapsValues) {
    // Two by two blocks; (127, 0) sits in block 0 with every quarter bit of 127 set.
    serve_map(7, 2, 2,
              {{0, 0, 1}, {127, 0, 0xAB}, {128, 0, 2}, {5, 130, 3}, {255, 255, 4}, {0, 128, 5}, {72, 40, 6},
               {71, 40, 7}, {200, 201, 8}});
    struct {
        int32_t x, y;
        uint8_t want;
    } cases[] = {
        {0, 0, 1},    {127, 0, 0xAB}, {128, 0, 2}, {5, 130, 3}, {255, 255, 4}, {0, 128, 5}, {72, 40, 6},
        {71, 40, 7},  {200, 201, 8},  {1, 0, 0},   {126, 0, 0}, {200, 200, 0},
        // Outside the map: left of it, right of it, below the last row, above it.
        {-1, 0, 0},   {256, 0, 0},    {0, 256, 0}, {5, 300, 0}, {3, -1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(attribute(7, c.x, c.y), c.want) << c.x << ", " << c.y;
    EXPECT_EQ(field_map_data_open.width, 2);
    EXPECT_EQ(field_map_data_open.height, 2);
    // Reads the map that the loop left open, without naming a slot.
    EXPECT_EQ(field_map_attribute(127, 0), 0xAB);
}

// The tree is written out by hand so that the lookup is checked without map_data_entry_build,
// whose own mistakes could otherwise cancel out in the other tests.
TEST_F(FieldMap, AHandWrittenTreeLeadsToItsValueOnlyThroughTheRightQuarters) {
    // One block; at every level only the top-right quarter (x bit set, y bit clear) leads on to
    // node 1, and cell 1 holds 0xAB at row 0, column 7 alone: (127, 0) is the only point that
    // reads it.
    const std::vector<uint8_t> entry = {
        24, 0, 0, 0, 28, 0, 0, 0, 32, 0, 0, 0, 48, 0, 0, 0, 64, 0, 0, 0, 80, 0, 0, 0, // S0 to S5
        1, 1, 0, 0,                                                                    // S0: 1 x 1, block 0
        0, 1, 0, 0,                                                                    // S1 node 0
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,                                // S2 nodes 0, 1
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,                                // S3 nodes 0, 1
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,                                // S4 nodes 0, 1
    };
    std::vector<uint8_t> cells(entry);
    cells.resize(80 + 2 * 64);
    // Cell 1 starts 64 bytes into S5, and column 7 of row 0 is 7 bytes further, at byte 151. Cell
    // 0 stays all zero, so a wrong turn at any level ends in a 0.
    cells[80 + 64 + 7] = 0xAB;
    battle_file_serve(MAP_FILE, entry_file({{0}, cells}));
    field_map_data[7] = MAP_FILE << 16 | 1;
    // The last four points each lack one x bit and so leave the path at a different level: 119
    // lacks the 8, 111 the 16, 95 the 32 and 63 the 64. (120, 7) and (127, 1) reach the right cell
    // but another pixel, and (0, 127) would read the value if x and y were swapped.
    struct {
        int32_t x, y;
        uint8_t want;
    } cases[] = {{127, 0, 0xAB}, {0, 127, 0}, {127, 127, 0}, {126, 0, 0}, {127, 1, 0}, {120, 7, 0},
                 {119, 0, 0},    {111, 0, 0}, {95, 0, 0},    {63, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(attribute(7, c.x, c.y), c.want) << c.x << ", " << c.y;
}

TEST_F(FieldMap, AMapOneBlockHighReadsNothingBelowIt) {
    // (0, 0)'s value is where a lookup below the map would land without the bounds test.
    serve_map(0, 3, 1, {{0, 0, 9}, {383, 127, 4}});
    EXPECT_EQ(attribute(0, 383, 127), 4);
    EXPECT_EQ(attribute(0, 0, 128), 0);
    EXPECT_EQ(attribute(0, 384, 0), 0);
}

// Two kinds of damage are told apart. Sections that do not fit the entry are refused when the map
// is opened, with a log line and no sections kept. A node or cell number that leads past the end
// leaves the map open and reads as 0 at that point only, without a log line.
TEST_F(FieldMap, ADamagedEntryReadsNothingPastItsEnd) {
    // A one-block map: (0, 0) holds 9 and (8, 0), one level-4 quarter on, holds 6. The entry
    // starts at byte 16 of its file, whose 2,048 bytes it reaches to the end.
    const std::vector<uint8_t> good = map_data_entry_build(1, 1, bitmap(1, 1, {{0, 0, 9}, {8, 0, 6}}));
    const size_t at = 16;
    // Gives the place in the file of a section's first byte, as the offsets in the header count
    // from the start of the entry.
    auto section = [&](int32_t s) { return at + le32(good.data() + 4 * s); };
    auto put16 = [](std::vector<uint8_t>& f, size_t i, uint32_t v) {
        f[i] = (uint8_t)v;
        f[i + 1] = (uint8_t)(v >> 8);
    };
    auto put32 = [&](std::vector<uint8_t>& f, size_t i, uint32_t v) {
        put16(f, i, v);
        put16(f, i + 2, v >> 16);
    };
    struct {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        uint8_t at_0_0, at_8_0;
        bool rejected;
    } cases[] = {
        {"undamaged", [](std::vector<uint8_t>&) {}, 9, 6, false},
        {"a header cut by the file's end",
         [&](std::vector<uint8_t>& f) {
             // Moves the start of entry 1 to 20 bytes before the end of the file, where the
             // 24-byte header no longer fits, and copies the first 20 header bytes there so that
             // what can be read still looks right.
             put32(f, 4, 2048 - 20);
             std::copy(good.begin(), good.begin() + 20, f.end() - 20);
         },
         0, 0, true},
        {"S5 past the end", [&](std::vector<uint8_t>& f) { put32(f, at + 20, 0x10000); }, 0, 0, true},
        {"S1 before the entry", [&](std::vector<uint8_t>& f) { put32(f, at + 4, 0xFFFFFFF0); }, 0, 0, true},
        {"blocks past the end",
         [&](std::vector<uint8_t>& f) {
             // S0 now starts at the last two bytes of the file. Width and height of 2 can still be
             // read there, but the four block numbers would lie past the end.
             put32(f, at, 2048 - 2 - at);
             f[2046] = f[2047] = 2;
         },
         0, 0, true},
        {"an S1 node past the end", [&](std::vector<uint8_t>& f) { f[section(1)] = 255; }, 0, 0, false},
        {"an S2 node past the end", [&](std::vector<uint8_t>& f) { put16(f, section(2), 0x8000); }, 0, 0, false},
        {"an S3 node past the end", [&](std::vector<uint8_t>& f) { put16(f, section(3), 0x8000); }, 0, 0, false},
        // Read signed, 0xFFFF would name the 64 bytes before S5, which hold S4's cell numbers.
        {"an S4 cell of 0xFFFF", [&](std::vector<uint8_t>& f) { put16(f, section(4), 0xFFFF); }, 0, 6, false},
    };
    for (const auto& c : cases) {
        // The cases need a fresh game each, so that an entry opened or refused in one is not
        // remembered in the next.
        SetUp();
        std::vector<uint8_t> file = entry_file({{0, 0, 0, 0}, good});
        ASSERT_EQ(file.size(), 2048u);
        ASSERT_EQ(le32(file.data() + 4), at);
        c.damage(file);
        battle_file_serve(MAP_FILE, file);
        field_map_data[7] = MAP_FILE << 16 | 1;
        port_log("test mark");
        EXPECT_EQ(attribute(7, 0, 0), c.at_0_0) << c.name;
        EXPECT_EQ(attribute(7, 8, 0), c.at_8_0) << c.name;
        EXPECT_EQ(logged_since_mark("field: map data 0x2BC0001: its sections do not fit the entry"), c.rejected)
            << c.name;
        EXPECT_EQ(field_map_data_open.sections[0] == nullptr, c.rejected) << c.name;
        // The second mark separates the first lookup's log line from the next ones: reading again
        // must give the same value without another line, also when the entry was refused.
        port_log("test mark");
        EXPECT_EQ(attribute(7, 0, 0), c.at_0_0) << c.name;
        EXPECT_FALSE(logged_since_mark("field: map data")) << c.name << ": logged once";
        TearDown();
    }
}

// Slot 7 has a map with a value at (10, 10), but it has not been read yet. If slot 0 opened any
// map at all, the sections would no longer be null.
TEST_F(FieldMap, SlotValueZeroGivesZeroAndOpensNothing) {
    serve_map(7, 1, 1, {{10, 10, 3}});
    field_map_data[0] = 0;
    for (int32_t x : {0, 10, 127}) EXPECT_EQ(attribute(0, x, 10), 0);
    EXPECT_EQ(field_map_data_open.sections[0], nullptr);
}

// Each number outside 0 to 7 gets its line the first time it is used and stays quiet after that,
// so three different numbers give three lines. The read of slot 7 at the end shows that the
// refused numbers have not disturbed the real slots.
TEST_F(FieldMap, ASlotPastTheEightReadsZeroAndLogsOnce) {
    serve_map(7, 1, 1, {{10, 10, 3}});
    for (int32_t slot : {8, -1, 0x01000000}) {
        port_log("test mark");
        EXPECT_EQ(attribute(slot, 10, 10), 0) << slot;
        EXPECT_TRUE(logged_since_mark(
            ("field: map-data slot " + std::to_string(slot) + " is not one of the 8: read as 0").c_str()))
            << slot;
        port_log("test mark");
        EXPECT_EQ(attribute(slot, 10, 10), 0) << slot;
        EXPECT_FALSE(logged_since_mark("field: map-data slot")) << slot << ": logged once";
    }
    EXPECT_EQ(attribute(7, 10, 10), 3) << "the slots themselves still read";
}

// Mode 1 steps the frame, modes 2 and 3 step the palette row, and mode 0 leaves both alone. The
// last value is shown before the loop returns to the first: from frame 3 with range 3 to 5 come 4,
// 5, 3. With frames_per_step 2 the first call steps at once and then each value stays for three
// calls, giving rows 1, 1, 1, 0, 0, 0, 1.
TEST_F(FieldMap, PieceAnimationStepsByMode) {
    struct {
        const char* name;
        uint8_t mode, first, last, frames_per_step, frame, row;
        std::vector<int32_t> frames, rows; // after each step
    } cases[] = {
        {"frame loop", 1, 3, 5, 0, 3, 0, {4, 5, 3, 4, 5}, {0, 0, 0, 0, 0}},
        {"palette loop", 2, 1, 3, 0, 9, 1, {9, 9, 9, 9, 9}, {2, 3, 1, 2, 3}},
        {"back and forth", 3, 2, 4, 0, 9, 2, {9, 9, 9, 9, 9, 9, 9}, {3, 4, 3, 2, 3, 4, 3}},
        {"three frames per row", 2, 0, 1, 2, 0, 0, {0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 1}},
        {"still", 0, 0, 5, 0, 2, 1, {2, 2, 2}, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        map_piece p = piece(1, 0, 0);
        p.mode = c.mode;
        p.first = c.first;
        p.last = c.last;
        p.frames_per_step = c.frames_per_step;
        p.frame = c.frame;
        p.palette_row = c.row;
        for (size_t n = 0; n < c.frames.size(); n++) {
            map_piece_step(&p);
            EXPECT_EQ(p.frame, c.frames[n]) << c.name << ", step " << n;
            EXPECT_EQ(p.palette_row, c.rows[n]) << c.name << ", step " << n;
        }
    }
}

// The direction is kept in bit 0x8000 of the counter, so the row alone does not tell which way the
// piece is going. The bit changes on the step that leaves an end, not on the one that arrives
// there: row 2 is reached with the bit clear, and the next call sets it and goes to row 1.
TEST_F(FieldMap, BackAndForthTurnsAtTheLastRowWithTheCounterBit) {
    map_piece p = piece(1, 0, 0);
    p.mode = 3;
    p.first = 0;
    p.last = 2;
    p.palette_row = 1;
    map_piece_step(&p);
    EXPECT_EQ(p.palette_row, 2);
    EXPECT_EQ(p.counter, 0);
    map_piece_step(&p);
    EXPECT_EQ(p.palette_row, 1);
    EXPECT_EQ(p.counter, 0x8000);
    map_piece_step(&p);
    EXPECT_EQ(p.palette_row, 0);
    EXPECT_EQ(p.counter, 0x8000);
    map_piece_step(&p);
    EXPECT_EQ(p.palette_row, 1);
    EXPECT_EQ(p.counter, 0);
}

class FieldPieces : public FieldMap {
protected:
    // The sorted list must exist on the layer before pieces with a depth are run. The bank has one
    // 8 x 8 frame, id 7, so a piece that is meant to be drawn needs frame 7.
    void SetUp() override {
        FieldMap::SetUp();
        gfx_module.gfx_reset();
        gfx_module.gfx_create_buffers(0x6400);
        gfx_module.gfx_init_display(320, 240, 0, 0);
        static vram_rect screen = {0, 0, 320, 240};
        layer = gfx_module.gfx_add_layer(&screen, 4, FIELD_LAYER_MAP);
        layer->list_create(layer, 50);
        const sprite_part part = {0, 0, 8, 8, 0, 0, 0};
        battle_file_serve(SPRITES_FILE, entry_file({sprite_bank_build({part}, {{7, 0, -1, {{0, 0, 0}}}})}));
    }
    gfx_layer* layer = nullptr;
};

// The flat piece is recognised by the changed tag of ordering-table entry 5. The sorted one is not
// drawn yet when the task has run: it waits in the layer's list with its depth 90 as the key and
// its index in the table as the argument.
TEST_F(FieldPieces, SortDepthChoosesTheOrderingTableEntryOrTheSortedList) {
    map_piece flat = piece(1, 50, 60), sorted = piece(2, 70, 80, 90);
    flat.frame = sorted.frame = 7;
    std::vector<uint8_t> table = map_pieces_build({flat, sorted});
    ot_tag* entry = layer->ot_entry(layer, 5);
    ot_tag before;
    memcpy(&before, entry, sizeof before);
    field_stage_info.map_sprites = table.data();
    task_object* pieces = field_map_pieces_new(table.data(), SPRITES_FILE << 16);
    heap_objects.task_run(pieces);
    EXPECT_NE(memcmp(&before, entry, sizeof before), 0) << "the flat piece is linked at its entry";
    ASSERT_EQ(layer->list_count, 2) << "the head and the sorted piece";
    EXPECT_EQ(layer->nodes[1].key, 90);
    EXPECT_EQ(layer->nodes[1].argument, 1) << "the piece's index";
}

// The layer stands at (10, 20), so a piece at (50, 60) is drawn at (40, 40). The fourth tint byte
// is the switch: with it at 0 the colour stays the neutral 0x808080, with it at 1 the bytes 40,
// 50, 60 appear as 0x28, 0x32, 0x3C from the low end of the word.
TEST_F(FieldPieces, AFlatPieceIsDrawnOnTheScrolledMapInItsPaletteRowAndTheTintWhenItIsOn) {
    layer->set_pos(layer, 10 << 8, 20 << 8);
    struct {
        const char* shows;
        uint8_t tint[4];
        uint8_t palette_row;
        uint32_t colour; // the rectangle's first word
    } cases[] = {
        {"no tint: neutral", {0, 0, 0, 0}, 0, 0x64808080u},
        {"a tint that is off: neutral", {40, 50, 60, 0}, 3, 0x64808080u},
        {"a tint that is on: its colour", {40, 50, 60, 1}, 2, 0x643C3228u},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shows);
        memcpy(field_stage_info.tint, k.tint, 4);
        map_piece flat = piece(1, 50, 60);
        flat.frame = 7;
        flat.palette_row = k.palette_row;
        std::vector<uint8_t> table = map_pieces_build({flat});
        field_stage_info.map_sprites = table.data();
        // The cases share one layer, so the rectangle of the previous case has to be taken out of
        // the table first.
        layer->clear_ot(layer);
        task_object* pieces = field_map_pieces_new(table.data(), SPRITES_FILE << 16);
        heap_objects.task_run(pieces);
        std::vector<std::vector<uint32_t>> drawn =
            linked_packets(layer->ot_entry(layer, 5), layer->ot_current(layer), (uint32_t)layer->length);
        const std::vector<uint32_t>* rect = nullptr;
        for (const std::vector<uint32_t>& p : drawn)
            if (p.size() == 4 && p[0] >> 24 == 0x64) rect = &p;
        ASSERT_NE(rect, nullptr) << "a textured rectangle at the piece's entry";
        EXPECT_EQ((*rect)[0], k.colour);
        EXPECT_EQ((*rect)[1], (uint32_t)(40 << 16 | 40)) << "the piece's place less the layer's position";
        // The upper half of this word names the palette: its line is shifted up by 6 and its
        // column is 0, so row 2 gives 498 << 6.
        EXPECT_EQ((*rect)[2] >> 16, (uint32_t)((496 + k.palette_row) << 6)) << "the map's palettes, its row";
        EXPECT_EQ((*rect)[3], (uint32_t)(8 << 16 | 8));
        task_destroy(pieces);
    }
}

// The frame shows whether a piece was stepped, because mode 1 moves it from 0 to 1. The piece at
// (-16, -16) still counts as in view through its margin of 16, and the one at x 600 does not. A
// hidden spot is stepped even at (-50, -100), well beyond its margin.
TEST_F(FieldPieces, OnlyVisiblePiecesInViewAreAnimated) {
    map_piece in_view = piece(1, 100, 100), hidden = piece(1, 100, 100), outside = piece(1, 600, 100),
              edge = piece(1, -16, -16), spot = piece(MAP_PIECE_SPOT, -50, -100);
    hidden.visible = 0;
    for (map_piece* p : {&in_view, &hidden, &outside, &edge, &spot}) {
        p->mode = 1;
        p->last = 9;
    }
    std::vector<uint8_t> table = map_pieces_build({in_view, hidden, outside, edge, spot});
    field_stage_info.map_sprites = table.data();
    task_object* pieces = field_map_pieces_new(table.data(), SPRITES_FILE << 16);
    heap_objects.task_run(pieces);
    const auto* p = (const map_piece*)table.data();
    const int32_t want[] = {1, 0, 0, 1, 1};
    for (int32_t n = 0; n < 5; n++) EXPECT_EQ(p[n].frame, want[n]) << "piece " << n;
}

TEST_F(FieldMap, FindTypeStopsAtTheEndRecord) {
    std::vector<uint8_t> table = map_pieces_build({piece(3, 0, 0), piece(9, 1, 0), piece(9, 2, 0)});
    table.resize(table.size() + sizeof(map_piece));
    // Three pieces and their end record take indexes 0 to 3, so this record of type 4 lies just
    // behind the end. Finding it would mean that the search had run past the end record. Of the
    // two pieces of type 9 the first is returned.
    auto* after_end = (map_piece*)(table.data() + 4 * sizeof(map_piece));
    *after_end = piece(4, 0, 0);
    field_stage_info.map_sprites = table.data();
    EXPECT_EQ(field_find_type(9), table.data() + sizeof(map_piece));
    EXPECT_EQ(field_find_type(3), table.data());
    EXPECT_EQ(field_find_type(4), nullptr);
}

TEST_F(FieldMap, FindEntryScansTheTablesOwnRecords) {
    // Three records, then bytes of whatever follows that hold the key at a fourth record's key.
    std::vector<uint8_t> bytes(30 * MAP_ENTRY_RECORD_BYTES);
    // The key is a 32-bit word at byte 4 of a record; it is copied byte by byte because the
    // vector's bytes are not known to be aligned for it.
    auto key_at = [&](int32_t record, int32_t key) { memcpy(&bytes[record * MAP_ENTRY_RECORD_BYTES + 4], &key, 4); };
    key_at(1, 11);
    key_at(3, 77);
    key_at(29, 55);
    // Registers the bytes as a table of 3 records. The key 77 sits in record 3, the first one
    // outside, and must not be found although the memory there can be read.
    field_entry_tables[0] = {bytes.data(), 3};
    EXPECT_EQ(field_lookup_funcs.field_find_entry(bytes.data(), 77), nullptr);
    EXPECT_EQ(field_lookup_funcs.field_find_entry(bytes.data(), 11), bytes.data() + MAP_ENTRY_RECORD_BYTES);
    // A table of unknown length holds the console's 30 records.
    field_entry_tables[0] = {};
    EXPECT_EQ(field_lookup_funcs.field_find_entry(bytes.data(), 55), bytes.data() + 29 * MAP_ENTRY_RECORD_BYTES);
    EXPECT_EQ(field_lookup_funcs.field_find_entry(bytes.data(), 99), nullptr);
}

bool queued(int32_t file) {
    for (const cdload_slot& slot : cdload_module.slots)
        if (slot.file == file) return true;
    return false;
}

// Runs the map loader to its end on the current stage info, with none of the objects' files
// queued before.
void run_map_loader(const char* shows) {
    // Files queued by the previous case would make queued() true for the next one, since the cases
    // of a test share the same loader slots.
    for (cdload_slot& slot : cdload_module.slots)
        if (slot.file >= MAP_DROP_FILE && slot.file <= MAP_CLIMB_FILE) slot = {};
    task_object* owner = field_owner_new(1);
    field_place(owner, 0) = field_map_loader_new();
    battle_run_frames(owner, 8);
    EXPECT_EQ(field_place(owner, 0), nullptr) << shows << ": the loader has ended";
}

// Imports WSTAG201 with two map-object tables into *two (an import_scope must live): the first
// table holds the two records given and fills its room but for 16 bytes, so no end record
// follows them; the import keeps those two, and the second table follows them directly in the
// stage's pool. False, with the failure added, when it does not.
bool two_tables_import(wstag_desc* two, const std::vector<map_object>& first_records,
                       const std::vector<map_object>& second_records) {
    // Static because two->data still points at it after the return. A second import writes into
    // the same tables, so only the latest one can be used.
    static wstag_tables tables;
    *two = *wstag_desc_named("WSTAG201");
    two->init.tables |= WSTAG_MAP_OBJECTS_TWO;
    two->data = &tables;
    std::vector<uint8_t> image = stage_file::stage_image(stage_file::descriptor_recipe(*two, {}, {}));
    std::vector<uint8_t> first = map_objects_build(first_records);
    // Cuts off the end record that map_objects_build has added, leaving exactly the two records.
    // The first table must therefore be given two.
    first.resize(2 * MAP_OBJECT_BYTES);
    const std::vector<uint8_t> second = map_objects_build(second_records);
    EXPECT_LT(first.size(), (size_t)(stage_file::OBJECTS_2 - stage_file::OBJECTS));
    std::copy(first.begin(), first.end(), image.begin() + (stage_file::OBJECTS - stage_file::BASE));
    std::copy(second.begin(), second.end(), image.begin() + (stage_file::OBJECTS_2 - stage_file::BASE));
    char failure[240] = "";
    // Keeps the import's messages out of the test output; what went wrong is reported through the
    // failure text instead.
    testing::internal::CaptureStderr();
    const bool imported = wstag_import_overlay(*two, image.data(), (uint32_t)image.size(), 0, stage_file::ENTRY,
                                               failure, sizeof failure);
    testing::internal::GetCapturedStderr();
    if (!imported) {
        ADD_FAILURE() << failure;
        return false;
    }
    // The tests that use this rely on the second table lying directly behind the first: only then
    // does a read at index 2 of the first table meet a real object and not some filler.
    if (tables.map_object_choices[1] != tables.map_object_choices[0] + 2 * MAP_OBJECT_BYTES) {
        ADD_FAILURE() << "the second table lies where a third record of the first would";
        return false;
    }
    return true;
}

// Enters the stage as a visit does, its first map-object table chosen as stage_init stores it.
void two_tables_enter(const wstag_desc& two) {
    wstag_tables_enter(two);
    field_stage_info.map_objects = two.data->map_object_choices[0];
}

// A missing image must not stop the loader. The offset 0x10000 is written into the offset word of
// entry 2 (byte 8) in one file and of entry 5 (byte 20) in the other. Both get a log line with the
// file number in hexadecimal, 352 as 0x160 and 703 as 0x2BF, while image 3 of the first file is
// taken without one.
TEST_F(FieldMap, TheLoaderSkipsImagesOutsideTheirFiles) {
    tim_spec spec = {0, true, 4, 4, 16, 1};
    // File 352's entry 2 and the map's texture entry 5 of file 703 point past their files; the
    // image of entry 3 starts on a word, as the disc's entries do.
    std::vector<uint8_t> loader = entry_file({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, tim_build(spec)});
    const uint32_t outside = 0x10000;
    memcpy(&loader[4 * 2], &outside, 4);
    battle_file_serve(MAP_LOADER_FILE, loader);
    std::vector<uint8_t> textures = entry_file({{0}, {0}, {0}, {0}, {0}, {0}});
    memcpy(&textures[4 * 5], &outside, 4);
    battle_file_serve(703, textures);
    field_stage_info.texture_entry = 703 << 16 | 5;
    field_stage_info.text_file = 0;
    port_log("test mark");
    task_object* owner = field_owner_new(1);
    field_place(owner, 0) = field_map_loader_new();
    battle_run_frames(owner, 12);
    EXPECT_EQ(field_place(owner, 0), nullptr) << "the loader has ended";
    EXPECT_TRUE(logged_since_mark("field: file 0x160: image 2 is missing"));
    EXPECT_FALSE(logged_since_mark("field: file 0x160: image 3"));
    EXPECT_TRUE(logged_since_mark("field: file 0x2BF: image 5 is missing"));
}

// Kinds 2 and 3 both ask for the climb file, kind 4 for the drop file and kind 7 for the gauge
// file. A door, kind 1, asks for none of them.
TEST_F(FieldMap, TheLoaderQueuesTheFilesOfTheMapsObjects) {
    tim_spec spec = {0, true, 4, 4, 16, 1};
    battle_file_serve(MAP_LOADER_FILE, entry_file({{0}, {0}, tim_build(spec), tim_build(spec)}));
    struct {
        const char* name;
        std::vector<uint16_t> kinds;
        std::vector<int32_t> files, absent;
    } cases[] = {
        {"climb and drop", {2, 4}, {MAP_CLIMB_FILE, MAP_DROP_FILE}, {MAP_GAUGE_FILE}},
        {"climb down and gauge", {1, 3, 7}, {MAP_CLIMB_FILE, MAP_GAUGE_FILE}, {MAP_DROP_FILE}},
        {"a drop behind the end record", {1}, {}, {MAP_CLIMB_FILE, MAP_DROP_FILE, MAP_GAUGE_FILE}},
    };
    for (const auto& c : cases) {
        std::vector<map_object> records;
        for (uint16_t kind : c.kinds) records.push_back(object(kind));
        std::vector<uint8_t> table = map_objects_build(records);
        // A drop is put behind the end record in each case. In the cases without a drop of their
        // own, the drop file would be queued if the search did not stop at the end record.
        map_object drop = object(4);
        table.insert(table.end(), (uint8_t*)&drop, (uint8_t*)&drop + sizeof drop);
        field_stage_info.map_objects = table.data();
        field_stage_info.text_file = 0;
        run_map_loader(c.name);
        for (int32_t file : c.files) EXPECT_TRUE(queued(file)) << c.name << ": file " << file;
        for (int32_t file : c.absent) EXPECT_FALSE(queued(file)) << c.name << ": file " << file;
    }
}

// A stage whose first map-object table holds a climb and a door, no end record among them, and
// whose second table, a drop and a gauge game, follows them in the stage's pool: the loader
// queues the climbs' file alone, not the files of the other table's objects.
TEST_F(FieldMap, TheLoaderReadsNoObjectPastTheImportedRecords) {
    import_scope scope{{stage_file::FIELD_TABLE_1, stage_file::FIELD_TABLE_3}};
    wstag_desc two;
    ASSERT_TRUE(two_tables_import(&two, {object(2), object(1)}, {object(4), object(7)}));
    SetUp();
    tim_spec spec = {0, true, 4, 4, 16, 1};
    battle_file_serve(MAP_LOADER_FILE, entry_file({{0}, {0}, tim_build(spec), tim_build(spec)}));
    two_tables_enter(two);
    field_stage_info.text_file = 0;
    run_map_loader("two tables");
    const struct {
        int32_t file;
        bool queued;
        const char* shows;
    } files[] = {{MAP_CLIMB_FILE, true, "the first table's climb"},
                 {MAP_DROP_FILE, false, "the second table's drop"},
                 {MAP_GAUGE_FILE, false, "the second table's gauge game"}};
    // The files of both tables are checked, as a loader that read on into index 2 and 3 would
    // queue all three.
    for (const auto& f : files) EXPECT_EQ(queued(f.file), f.queued) << f.shows;
}

// The map objects on a running field: the player stands at (PLAYER_X, PLAYER_Y) facing down, in
// a zone of the map-object map.
class FieldObjects : public FieldMap {
protected:
    // The owner's places have fixed uses in these tests: 0 is the player, 1 the map objects' task,
    // and 2 is free for the hidden spots or a gauge game. The player is found through this tree,
    // so the actor is put there before the map objects start.
    void SetUp() override {
        FieldMap::SetUp();
        main = field_main_running(5);
        owner = field_owner_new(3);
        player = field_actor_put(owner, 0, 2, 0, PLAYER_X, PLAYER_Y);
        player->facing = 0;
        // The window sprites, which the game keeps loaded: the gauge game's stand-in frame.
        battle_file_serve(646, entry_file({window_bank_build()}));
    }
    // Paints the 8 x 8 pixels from (36, 16) to (43, 23) round the player. The low 5 bits of an
    // attribute are the index of the map object and the top 3 the facing class, so 0xC1 is record
    // 1 with class 6.
    void zone(uint8_t attribute) {
        std::vector<pixel> set;
        for (int32_t y = 0; y < 8; y++)
            for (int32_t x = 0; x < 8; x++) set.push_back({PLAYER_X - 4 + x, PLAYER_Y - 4 + y, attribute});
        serve_map(MAP_OBJECT_SLOT, 1, 1, set);
    }
    // The records from index 1 on (attribute 0 names no object).
    void start(std::vector<map_object> records) {
        // Attribute 0 means that there is no object, so index 0 takes a filler and the first
        // record given becomes index 1. The table is kept in a member because the stage info only
        // points at it.
        records.insert(records.begin(), object(5, {0}));
        objects = map_objects_build(records);
        field_stage_info.map_objects = objects.data();
        field_place(owner, 1) = field_map_objects_new(0);
    }
    // One pad word a frame: {CONFIRM, 0} over two frames is a press and its release.
    void run(int32_t frames, const std::vector<uint16_t>& pads = {}) { battle_run_frames(owner, frames, pads); }
    // The mark is the first child of the map objects' task. The same place later holds the gauge
    // game, which is why one test casts it to field_gauge.
    task_object* mark() { return field_place(field_place(owner, 1), 0); }

    field_main* main = nullptr;
    task_object* owner = nullptr;
    field_actor* player = nullptr;
    std::vector<uint8_t> objects;
};

// The parameters of a door are the next map, the entry place in pixels, the entry direction, the
// type of the pieces to hide and the two gate values. The place is stored in 1/256 pixels, 30 as
// 7680. Type 9 hides both pieces of that type and leaves type 3 visible; type 0 hides none.
TEST_F(FieldObjects, ADoorHidesThePiecesOfItsTypeAndLeaves) {
    for (uint16_t type : {0, 9}) {
        SetUp();
        std::vector<uint8_t> pieces = map_pieces_build({piece(9, 0, 0), piece(3, 0, 0), piece(9, 5, 5)});
        field_stage_info.map_sprites = pieces.data();
        zone(1);
        start({object(1, {0x215, 30, 40, 6, type, 7, 8})});
        run(2);
        ASSERT_NE(mark(), nullptr) << "p4 " << type;
        EXPECT_EQ(mark()->id, 6) << "the door's style for facing class 0";
        run(2, {CONFIRM, 0});
        EXPECT_EQ(main->task.state, FIELD_MAIN_LEAVING);
        EXPECT_EQ(main->next_map, 0x215);
        EXPECT_EQ(field_stage_info.entry_x, 30 * 256);
        EXPECT_EQ(field_stage_info.entry_y, 40 * 256);
        EXPECT_EQ(field_stage_info.entry_dir, 6);
        EXPECT_EQ(gamestate_data.gate_a, 7);
        EXPECT_EQ(gamestate_data.gate_b, 8);
        EXPECT_EQ(player->task.substate, ACTOR_DOOR_WALK) << "the player walks out through the door";
        const auto* p = (const map_piece*)pieces.data();
        const uint8_t want_visible = type == 9 ? 0 : 1;
        EXPECT_EQ(p[0].visible, want_visible) << "p4 " << type;
        EXPECT_EQ(p[1].visible, 1) << "p4 " << type;
        EXPECT_EQ(p[2].visible, want_visible) << "p4 " << type;
        TearDown();
    }
}

TEST_F(FieldObjects, ADoorsMarkStyleFollowsItsFacingClass) {
    struct {
        int32_t facing_class, style;
    } cases[] = {{0, 6}, {1, 6}, {2, 7}, {3, 7}, {4, 10}, {5, 8}, {6, 9}, {7, 9}};
    for (const auto& c : cases) {
        SetUp();
        // The player is turned to the same class as the zone. Without that most classes would show
        // no mark at all, as a facing two or more steps off does not count.
        player->facing = c.facing_class;
        zone((uint8_t)(1 | c.facing_class << 5));
        start({object(1, {0x215, 30, 40, 6, 0, 0, 0})});
        run(2);
        ASSERT_NE(mark(), nullptr) << "facing class " << c.facing_class;
        EXPECT_EQ(mark()->id, c.style) << "facing class " << c.facing_class;
        TearDown();
    }
}

struct climb_call {
    const char* method;
    int32_t facing_or_side, x, y, height;
};
// Filled by the two functions below in place of a real climb. Each case sets it to "none" first,
// so a climb that was not called cannot pass on the values of the case before.
climb_call last_climb;
void climb_from_foot(field_actor*, int32_t facing, int32_t x, int32_t y, int32_t height) {
    last_climb = {"from foot", facing, x, y, height};
}
void climb_from_top(field_actor*, int32_t side, int32_t x, int32_t y, int32_t height) {
    last_climb = {"from top", side, x, y, height};
}

// A climb from the foot (kind 2) hands on the facing class as it is. From the top (kind 3) the
// player is given one of two sides instead: 5 for class 1, and 3 for classes 3 and 0. The first
// parameter, 4, arrives as a height of 48, and the next two as the place.
TEST_F(FieldObjects, ClimbsPlaceThePlayerAtTheWallWithItsHeight) {
    struct {
        uint16_t kind;
        int32_t facing_class;
        climb_call want;
    } cases[] = {
        {2, 2, {"from foot", 2, 300, 500, 48}},
        {2, 6, {"from foot", 6, 300, 500, 48}},
        {3, 1, {"from top", 5, 300, 500, 48}},
        {3, 3, {"from top", 3, 300, 500, 48}},
        {3, 0, {"from top", 3, 300, 500, 48}},
    };
    for (const auto& c : cases) {
        SetUp();
        player->facing = c.facing_class;
        // The methods belong to the actor, and SetUp has just made a new one, so they have to be
        // replaced again in each case.
        player->methods.actor_climb_from_foot = climb_from_foot;
        player->methods.actor_climb_from_top = climb_from_top;
        last_climb = {"none", 0, 0, 0, 0};
        zone((uint8_t)(1 | c.facing_class << 5));
        start({object(c.kind, {4, 300, 500})});
        run(2);
        ASSERT_NE(mark(), nullptr) << "kind " << c.kind << ", class " << c.facing_class;
        EXPECT_EQ(mark()->id, 2) << "kind " << c.kind << ", class " << c.facing_class;
        run(2, {CONFIRM, 0});
        const std::string name = "kind " + std::to_string(c.kind) + ", class " + std::to_string(c.facing_class);
        EXPECT_STREQ(last_climb.method, c.want.method) << name;
        EXPECT_EQ(last_climb.facing_or_side, c.want.facing_or_side) << name;
        EXPECT_EQ(last_climb.x, c.want.x) << name;
        EXPECT_EQ(last_climb.y, c.want.y) << name;
        EXPECT_EQ(last_climb.height, c.want.height) << name;
        TearDown();
    }
}

// No confirm is pressed: standing in the zone is enough. The level starts at 4 so that the 7 can
// only come from the record, and the copy in the game state is what carries it to the next map.
TEST_F(FieldObjects, ADrawLevelZoneSetsThePlayersLevelAndKeepsItForTheNextMap) {
    player->draw_level = 4;
    zone(1);
    start({object(5, {7})});
    run(2);
    EXPECT_EQ(player->draw_level, 7);
    EXPECT_EQ(gamestate_data.draw_level, 7);
}

// A mark shown over the player goes when the player walks off the zone or turns away from its
// facing class, and confirming then does nothing; back in the zone and facing, the same mark
// shows again and confirming acts.
TEST_F(FieldObjects, TheMarkGoesWhenThePlayerWalksOffOrTurnsAwayAndComesBack) {
    struct {
        const char* name;
        int32_t dx, facing; // the player moved by dx pixels and turned to facing
    } cases[] = {{"walking off the zone", 20, 0}, {"turning away", 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        zone(1);
        start({object(4, {2})});
        run(2);
        task_object* shown = mark();
        ASSERT_NE(shown, nullptr);
        // Moves the player in both position forms. A dx of 20 puts it at x 60, outside the zone
        // that ends at 43; facing 3 is three steps off class 0.
        auto place = [&](int32_t dx, int32_t facing) {
            player->pixel_x = PLAYER_X + dx;
            player->x = player->pixel_x * 256;
            player->facing = facing;
        };
        place(c.dx, c.facing);
        run(1);
        // The mark is not removed at once but put into its disappearing state and kept. Coming
        // back wakes the same task, which is why the pointer is compared and not just its
        // presence.
        EXPECT_EQ(shown->state, FIELD_MARK_DISAPPEAR);
        run(2, {CONFIRM, 0});
        EXPECT_NE(player->task.substate, ACTOR_DROP) << "confirming off the zone does nothing";
        place(0, 0);
        run(2);
        EXPECT_EQ(mark(), shown) << "the same mark";
        EXPECT_NE(shown->state, FIELD_MARK_DISAPPEAR) << "shown again";
        run(2, {CONFIRM, 0});
        EXPECT_EQ(player->task.substate, ACTOR_DROP);
        TearDown();
    }
}

TEST_F(FieldObjects, ZonesSetTheWalkSlotAndStartAndEndTheSlide) {
    struct {
        const char* name;
        uint8_t attribute; // record 1 and the facing class
        map_object record;
        int32_t substate_before; // sliding (ACTOR_SLIDE, started as a map object starts it) or not (0)
        // A substate of -1 means that it is not checked in that case.
        int32_t walk_slot, substate, facing;
    } cases[] = {
        {"kind 6: the walk slot", 1, object(6, {3}), 0, 3, -1, 0},
        {"kind 11: the slide, the way of the zone's facing class", 1 | 6 << 5, object(11), 0, 0, ACTOR_SLIDE, 6},
        {"kind 12: the slide's end", 1, object(12), ACTOR_SLIDE, 0, ACTOR_SLIDE_END, 0},
        {"kind 12 while not sliding: nothing", 1, object(12), 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        gamestate_data.walk_slot = 0;
        zone(c.attribute);
        start({c.record});
        // The two frames are run one by one because the slide has to begin between them: after the
        // player has been found, but before the zone is read for the first time.
        run(1); // the player found
        if (c.substate_before == ACTOR_SLIDE) player->methods.actor_slide_start(player, 0);
        run(1); // the zone read
        EXPECT_EQ(mark(), nullptr) << "no mark: it acts on entering";
        EXPECT_EQ(gamestate_data.walk_slot, c.walk_slot);
        if (c.substate >= 0) {
            EXPECT_EQ(player->task.substate, c.substate);
        }
        EXPECT_EQ(player->facing, c.facing);
        TearDown();
    }
}

// Confirming does two things at once: the transport starts to carry the player, and the main task
// enters its leaving state with the next map and entry already stored. The map change itself
// waits.
TEST_F(FieldObjects, ARecordedMoveThatLeavesCarriesThePlayerThenLeavesAfter60Ticks) {
    zone(1);
    start({object(14, {0x215, 30, 40, 6, 0, 0, 0})});
    run(2);
    ASSERT_NE(mark(), nullptr) << "it waits for the confirm button";
    run(1, {CONFIRM});
    EXPECT_NE(field_place(&player->task, FIELD_TRANSPORT_PLACE), nullptr) << "the transport carries the player";
    EXPECT_EQ(main->task.state, FIELD_MAIN_LEAVING);
    EXPECT_EQ(main->next_map, 0x215);
    EXPECT_EQ(field_stage_info.entry_x, 30 * 256);
    EXPECT_EQ(field_stage_info.entry_y, 40 * 256);
    EXPECT_EQ(field_stage_info.entry_dir, 6);
    // The field's main task leaves once 60 ticks have passed, one a frame here.
    for (int32_t tick = 1; tick <= 60; tick++) {
        // The main task is called directly with one tick a call, so nothing else moves on and the
        // count is exact: the transition is still off after tick 59 and on after tick 60.
        gfx_module.frame_ticks = 1;
        main->task.main_fn(&main->task, main->task.work);
        EXPECT_EQ(field_stage_info.transition_running, tick == 60 ? 1 : 0) << "after tick " << tick;
    }
}

TEST_F(FieldObjects, AGaugeObjectStartsTheGameAtItsOffsetFromThePlayer) {
    zone(1);
    // The offsets are stored unsigned but read as signed: -10 is kept as 65526 and must still put
    // the game at x 30, with y at 32.
    start({object(7, {(uint16_t)-10, 12})});
    run(2);
    ASSERT_NE(mark(), nullptr);
    EXPECT_EQ(mark()->id, 5);
    run(2, {CONFIRM, 0});
    auto* g = (field_gauge*)mark();
    ASSERT_NE(g, nullptr) << "the game takes the mark's place";
    EXPECT_EQ(g->task.main_fn, field_gauge_task);
    EXPECT_EQ(g->x, PLAYER_X - 10);
    EXPECT_EQ(g->y, PLAYER_Y + 12);
    EXPECT_EQ(field_stage_info.event_running, 1) << "the game runs";
}

int32_t event_ends;
void count_event_end() { event_ends++; }

// The shortest possible event, whose end function counts, so that several runs fit into 12 frames.
// The record with id -1 ends the event table.
TEST_F(FieldObjects, AnEventZoneStartsItsEventAgainWhileThePlayerStaysInIt) {
    static const int16_t script[] = {0x0000};
    static const field_event_record events[] = {
        {1500, 0, script, 0, 0, nullptr, count_event_end},
        {-1, 0, nullptr, 0, 0, nullptr, nullptr},
    };
    field_stage_info.events = events;
    event_ends = 0;
    zone(1);
    start({object(8, {1500})});
    run(12);
    EXPECT_GE(event_ends, 3);
    const int32_t while_in = event_ends;
    player->x = player->y = 100 * 256;
    run(6);
    // An event that was already running when the player left may still come to its end, so one
    // more count is allowed.
    EXPECT_LE(event_ends, while_in + 1) << "no new event once the player has left";
}

// Flag 0x400 is 1, so asking for 0 makes the condition fail, in either of the two places. Facings
// are compared on a circle of 8: facing 7 is one step from class 0 and is accepted, facing 2 is
// two steps away and is not.
TEST_F(FieldObjects, FailedConditionsAndFacingsOffTheClassActAsNoObject) {
    gamestate_flags.gamestate_flag_set(0x400, 1);
    struct {
        const char* name;
        uint8_t attribute;
        uint16_t flag_a, value_a, flag_b, value_b;
        int32_t facing;
        bool marked;
    } cases[] = {
        {"both conditions hold", 1, 0x400, 1, MAP_OBJECT_NO_FLAG, 0, 0, true},
        {"flag A fails", 1, 0x400, 0, MAP_OBJECT_NO_FLAG, 0, 0, false},
        {"flag B fails", 1, MAP_OBJECT_NO_FLAG, 0, 0x400, 0, 0, false},
        {"facing one step off the class", 1, MAP_OBJECT_NO_FLAG, 0, MAP_OBJECT_NO_FLAG, 0, 7, true},
        {"facing two steps off the class", 1, MAP_OBJECT_NO_FLAG, 0, MAP_OBJECT_NO_FLAG, 0, 2, false},
    };
    for (const auto& c : cases) {
        SetUp();
        // SetUp powers the game on again, so the flag has to be set for each case.
        gamestate_flags.gamestate_flag_set(0x400, 1);
        player->facing = c.facing;
        zone(c.attribute);
        map_object drop = object(4, {2});
        drop.flag_a = c.flag_a;
        drop.value_a = c.value_a;
        drop.flag_b = c.flag_b;
        drop.value_b = c.value_b;
        start({drop});
        run(2);
        EXPECT_EQ(mark() != nullptr, c.marked) << c.name;
        run(2, {CONFIRM, 0});
        EXPECT_EQ(player->task.substate == ACTOR_DROP, c.marked) << c.name;
        TearDown();
    }
}

// A record of kind 0 does not cut the table short when an attribute names an index directly: the
// drop at index 3 works although two such records come before it. The map loader's search is
// different and stops at the first one.
TEST_F(FieldObjects, ARecordOfKind0ShowsItsMarkOfStyle0AndConfirmingDoesNothing) {
    struct {
        const char* name;
        uint8_t attribute;
        int32_t facing;
        bool marked;
    } cases[] = {
        {"the table's first record of kind 0", 1, 0, true},
        {"a second record of kind 0", 2, 0, true},
        {"a drop after records of kind 0", 3, 0, true},
        {"kind 0 needs the facing: two steps off the class", 1, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        player->facing = c.facing;
        zone(c.attribute);
        map_object end = object(0);
        start({end, end, object(4, {2})});
        run(2);
        ASSERT_EQ(mark() != nullptr, c.marked);
        if (!c.marked) {
            // The loop has its own SetUp for each case, so this way out needs the matching
            // TearDown as well.
            TearDown();
            continue;
        }
        EXPECT_EQ(mark()->id, c.attribute == 3 ? 4 : 0) << "its style";
        run(2, {CONFIRM, 0});
        EXPECT_EQ(player->task.substate == ACTOR_DROP, c.attribute == 3) << "only the drop acts";
        EXPECT_EQ(main->task.state, 1) << "nobody leaves";
        TearDown();
    }
}

// A stage whose first map-object table holds two records before its second table begins: the
// import keeps those two, and the second table's door follows them in the stage's pool. An
// attribute naming index 2 reads past the first table's records: no object, so no mark, no
// sound and a confirm does nothing; index 1 still names the first table's drop. The built-in
// stage of map 0x210 keeps its table's imported records the same way.
TEST_F(FieldObjects, AnIndexPastTheImportedRecordsNamesNoObject) {
    import_scope scope{{stage_file::FIELD_TABLE_1, stage_file::FIELD_TABLE_3}};
    const map_object door = object(1, {0x215, 30, 40, 6, 0, 0, 0});
    const std::vector<map_object> first = {object(5, {0}), object(4, {2})};
    wstag_desc two;
    ASSERT_TRUE(two_tables_import(&two, first, {door}));
    // The built-in stage's table as its import gives it: two records, then the next table's door.
    std::vector<map_object> builtin = first;
    // The door is a complete, working record at index 2. If the record count were not respected,
    // the player would get a mark, a sound and a way out to map 0x215, and the checks below would
    // see it.
    builtin.push_back(door);
    const std::vector<uint8_t> builtin_objects = map_objects_build(builtin);
    struct {
        const char* shows;
        bool builtin;
        uint8_t attribute;
        bool marked;
    } cases[] = {
        {"index 1, the first table's drop", false, 1, true},
        {"index 2, past the first table's two records", false, 2, false},
        {"map 0x210, index 1, the drop", true, 1, true},
        {"map 0x210, index 2, past the table's two records", true, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        SetUp();
        if (c.builtin) {
            field_builtin_data.map_objects = builtin_objects.data();
            // The count, not an end record, is what limits the table here: the two records are
            // followed by the door, and the end record comes only after that.
            field_builtin_data.map_object_records = 2;
            field_builtin_stage_init();
            field_map_data[0] = field_map_data[1] = 0; // no walk maps, as the other stage has
        } else {
            two_tables_enter(two);
        }
        zone(c.attribute);
        field_place(owner, 1) = field_map_objects_new(0);
        sound_recorder_install();
        run(2);
        EXPECT_EQ(mark() != nullptr, c.marked);
        EXPECT_EQ(recorded_sounds().empty(), !c.marked) << "the mark's sound";
        // Empties the record of the mark's sound, so that what is found after the confirm was made
        // by the confirm alone.
        recorded_sounds().clear();
        run(2, {CONFIRM, 0});
        EXPECT_EQ(player->task.substate == ACTOR_DROP, c.marked);
        EXPECT_EQ(main->task.state, 1) << "nobody leaves";
        EXPECT_NE(player->task.substate, ACTOR_DOOR_WALK);
        if (!c.marked) {
            EXPECT_TRUE(recorded_sounds().empty());
        }
        TearDown();
    }
}

// Stands in for the start of a battle: the number asked for is noted and nothing else happens, so
// a test can go on with the field afterwards.
std::vector<int32_t> battles;
void record_battle(int32_t n) { battles.push_back(n); }

// Three hidden spots among other pieces, the player standing at the second one.
class FieldSpots : public FieldObjects {
protected:
    void SetUp() override {
        FieldObjects::SetUp();
        battles.clear();
        field_encounter_funcs.field_battle_start = record_battle;
        // The spots are at indexes 0, 2 and 3 of the table but are numbered 0, 1 and 2 among
        // themselves. hidden_spot and investigated use the second numbering, while a spot's piece
        // member holds the first.
        table = map_pieces_build({piece(MAP_PIECE_SPOT, 100, 100), piece(1, 0, 0), piece(MAP_PIECE_SPOT, 300, 100),
                                  piece(MAP_PIECE_SPOT, 100, 400)});
        field_stage_info.map_sprites = table.data();
    }
    // The first frame collects the spots and settles which one is chosen. A test must therefore
    // set new_map, hidden_spot, the random table and its own piece table before calling this.
    field_spots* start_spots() {
        auto* s = (field_spots*)field_spots_new();
        field_place(owner, 2) = &s->task;
        run(1);
        return s;
    }
    std::vector<uint8_t> table;
};

// The spot that counts is the one at the point 16 pixels ahead of the player, here (100, 100) from
// (100, 84) facing down. The empty 4 x 4 map in walk slot 3 gives the player ground to run on when
// the pose is left.
TEST_F(FieldSpots, OwningItem4ConfirmFacingASpotTakesTheDigPoseUntilThePlayerWalksOff) {
    gamestate_data.bag[4] = 1; // flag 0x8004: item 4 owned
    ASSERT_EQ(gamestate_flags.gamestate_flag_test(0x8004, 1), 1);
    start_spots();
    serve_map(3, 4, 4, {});
    gamestate_data.walk_slot = 3;
    player->x = 100 * 256;
    player->y = 84 * 256; // 16 pixels above the spot at (100, 100), facing it
    player->pixel_x = 100;
    player->pixel_y = 84;
    player->facing = 0;
    field_spots* s = (field_spots*)field_place(owner, 2);
    run(1, {CONFIRM});
    EXPECT_EQ(player->task.substate, ACTOR_DIG);
    EXPECT_EQ(field_stage_info.special_move, 1);
    EXPECT_EQ(s->task.state, 2) << "the spot is dug";
    EXPECT_EQ(s->investigated, 0);
    run(1, {0x0020});
    EXPECT_EQ(player->task.substate, ACTOR_RUN);
    EXPECT_EQ(field_stage_info.special_move, 0);
}

// A drawn spot is the random value modulo the three spots: 7 gives 1, 5 gives 2 and 4 gives 1. The
// kept spot 2 stays because the map is not new, while 5 names no spot here and is replaced.
TEST_F(FieldSpots, TheChosenSpotIsDrawnAnewOnANewMapOrWhenItIsNotAmongTheSpots) {
    struct {
        const char* name;
        int32_t new_map, kept, random, want;
    } cases[] = {
        {"a new map draws", 1, 0, 7, 1},
        {"a new map draws again", 1, 2, 5, 2},
        {"the same map keeps its spot", 0, 2, 7, 2},
        {"a kept spot beyond the map's spots is drawn anew", 0, 5, 4, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        gamestate_data.new_map = c.new_map;
        gamestate_data.hidden_spot = c.kept;
        battle_random_table({(uint16_t)c.random});
        field_spots* s = start_spots();
        ASSERT_EQ(s->count, 3) << c.name;
        EXPECT_EQ(gamestate_data.hidden_spot, c.want) << c.name;
        for (int32_t n = 0; n < 3; n++) EXPECT_EQ(s->spots[n].chosen, n == c.want ? 1 : 0) << c.name << ", spot " << n;
        EXPECT_EQ(s->spots[1].piece, 2) << c.name;
        TearDown();
    }
}

// One random value decides both results. Its low 7 bits choose the battle: 101 and 0 (from 128)
// give 3, while 102 and 127 (from 255) give 6. Modulo 3 it chooses the next spot: 101 and 128 give
// 2, 102 and 255 give 0.
TEST_F(FieldSpots, DiggingTheChosenSpotStartsABattleAndDrawsANewOne) {
    struct {
        uint16_t random;
        int32_t battle, spot; // the spot drawn anew from the same random value
    } cases[] = {{101, 3, 2}, {102, 6, 0}, {127 + 128, 6, 0}, {128, 3, 2}};
    for (const auto& c : cases) {
        SetUp();
        gamestate_data.new_map = 0;
        gamestate_data.hidden_spot = 0;
        battle_random_table({c.random});
        gamestate_data.bag[4] = 1; // flag 0x8004: item 4 owned
        field_spots* s = start_spots();
        player->x = 104 * 256;
        player->y = 77 * 256;
        player->pixel_x = 104;
        player->pixel_y = 77; // facing down: the point (104, 93) is within reach of (100, 100)
        player->facing = 0;
        run(2, {CONFIRM, 0});
        EXPECT_EQ(s->task.state, 2) << "digging";
        EXPECT_EQ(player->task.substate, 73) << "the player's dig pose";
        // Long enough for the dig to finish. The battle is asked for only then, and the spot goes
        // back to its resting state and frame.
        run(60);
        EXPECT_EQ(battles, std::vector<int32_t>{c.battle}) << c.random;
        EXPECT_EQ(gamestate_data.hidden_spot, c.spot) << "drawn anew";
        EXPECT_EQ(s->task.state, 1) << "resting again";
        EXPECT_EQ(((const map_piece*)table.data())[0].frame, FIELD_SPOT_REST_FRAME);
        TearDown();
    }
}

// The point ahead is (300, 110), ten pixels below spot 1, which is still near enough. Since spot 2
// is the chosen one, the dig ends with a sign in the second place of the spots' task, and the
// chosen spot stays where it is.
TEST_F(FieldSpots, DiggingAnotherSpotShowsAHintAndNoBattle) {
    gamestate_data.new_map = 0;
    gamestate_data.hidden_spot = 2;
    battle_random_table({0});
    gamestate_data.bag[4] = 1;
    field_spots* s = start_spots();
    player->x = 300 * 256;
    player->y = 94 * 256;
    player->pixel_x = 300;
    player->pixel_y = 94; // facing down at (300, 110)
    player->facing = 0;
    run(2, {CONFIRM, 0});
    EXPECT_EQ(s->task.state, 2) << "digging";
    EXPECT_EQ(s->investigated, 1);
    run(30);
    EXPECT_TRUE(battles.empty());
    EXPECT_NE(field_place(&s->task, 1), nullptr) << "the hint sign";
    EXPECT_EQ(gamestate_data.hidden_spot, 2);
}

// The tick count has to be larger after the second confirm, as a restart would have set it back.
// The sound and the battle are counted too, since a second dig could also show itself in only one
// of those.
TEST_F(FieldSpots, OneConfirmDigsOnceAndAConfirmDuringTheDigDoesNotStartItAgain) {
    gamestate_data.new_map = 0;
    gamestate_data.hidden_spot = 0;
    gamestate_data.bag[4] = 1;
    battle_random_table({0});
    sound_recorder_install();
    field_spots* s = start_spots();
    player->x = 100 * 256;
    player->y = 84 * 256;
    player->pixel_x = 100;
    player->pixel_y = 84;
    player->facing = 0;
    run(2, {CONFIRM, 0});
    ASSERT_EQ(s->task.state, 2);
    const int32_t ticks_after_first = s->ticks;
    run(2, {CONFIRM, 0});
    EXPECT_EQ(s->task.state, 2);
    EXPECT_GT(s->ticks, ticks_after_first) << "the dig goes on, not from its start";
    EXPECT_EQ(player->task.substate, 73);
    const auto& sounds = recorded_sounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), FIELD_SPOT_DIG_SOUND), 1) << "one dig effect";
    run(60);
    EXPECT_EQ(battles, std::vector<int32_t>{3}) << "one battle for the one dig";
}

// Stands for the digger's own drawing in the sorted list: one marker word in its entry.
enum : uint32_t { DIGGER_MARK = 0x00D1661E };
// Builds a packet by hand: the tag with a length of one word, then the marker. The packet pointer
// must be moved past both words, or the next primitive would overwrite them.
void draw_digger_mark(void*, gfx_layer* layer, int32_t level) {
    auto* p = (uint32_t*)gfx_module.gfx_packet_ptr();
    p[0] = 1u << 24;
    p[1] = DIGGER_MARK;
    ot_add_prim(layer->ot_entry(layer, level), p);
    gfx_module.gfx_set_packet_ptr((uint8_t*)(p + 2));
}

// What is linked into one ordering-table entry is drawn in the order of the list, and what comes
// later covers what came before. So the positions of the dust and of the marker in that list tell
// which of them is in front.
TEST_F(FieldSpots, TheDigEffectShowsInFrontOfADiggerFacingDownAndBehindOneFacingUp) {
    const sprite_part part = {0, 0, 8, 8, 0, 0, 0};
    struct {
        const char* name;
        int32_t facing;
        bool in_front;
    } cases[] = {{"facing down: in front", 0, true}, {"facing up: behind", 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        gfx_layer* layer = stage_script_map_layer(50);
        // The first frames of facings 0 and 4.
        battle_file_serve(MAP_LOADER_FILE, entry_file({sprite_bank_build({part}, {{91, 0, -1, {{0, 0, 0}}},
                                                                                   {71, 0, -1, {{0, 0, 0}}}})}));
        field_spots* s = start_spots();
        player->facing = c.facing;
        player->draw_level = 6;
        player->pixel_x = 100;
        player->pixel_y = 84;
        const int32_t point[2] = {100, 100};
        ASSERT_EQ(field_spots_investigate(player, point), 1);
        gfx_module.frame_ticks = 3;
        for (int32_t frame = 0; frame < 4; frame++) heap_objects.task_run(&s->task); // 9 ticks: the first frame shows
        layer->clear_ot(layer);
        // The marker takes the digger's line as its key and the digger's draw level as its entry,
        // just as the digger's own drawing would. Entry 0 has to stay empty, which shows that the
        // dust has followed the digger's level.
        layer->list_insert(layer, draw_digger_mark, nullptr, player->pixel_y, player->draw_level);
        layer->list_run(layer);
        EXPECT_TRUE(linked_packets(layer->ot_entry(layer, 0), layer->ot_current(layer), (uint32_t)layer->length).empty());
        std::vector<std::vector<uint32_t>> drawn =
            linked_packets(layer->ot_entry(layer, 6), layer->ot_current(layer), (uint32_t)layer->length);
        int32_t mark = -1, dust = -1;
        for (int32_t n = 0; n < (int32_t)drawn.size(); n++) {
            if (drawn[n].size() == 1 && drawn[n][0] == DIGGER_MARK) mark = n;
            if (drawn[n].size() == 4 && drawn[n][0] >> 24 == 0x64) dust = n;
        }
        ASSERT_GE(mark, 0) << "the digger";
        ASSERT_GE(dust, 0) << "the dig effect, in the digger's entry";
        EXPECT_EQ(dust > mark, c.in_front) << "drawn after the digger is drawn in front of it";
        TearDown();
    }
}

// The dug spot is at (100, 100), so the chosen ones lie (100, 50), (200, 0) and (0, 300) away. The
// larger of the two distances decides the image. The palette row is the sign's 14 ticks divided by
// the step: 14 / 3 = 4, 14 / 6 = 2 and 14 / 12 = 1.
TEST_F(FieldSpots, TheHintSignShowsHowFarTheChosenSpotLiesOnTheScreensCorner) {
    // Images 79 to 82 told apart by their widths 8 to 11.
    std::vector<sprite_part> parts;
    std::vector<sprite_frame> frames;
    for (int16_t k = 0; k < 4; k++) {
        parts.push_back({0, 0, (int16_t)(8 + k), 8, 0, 0, 0});
        frames.push_back({(uint8_t)(79 + k), 0, -1, {{k, 0, 0}}});
    }
    struct {
        const char* name;
        int16_t chosen_x, chosen_y;
        int32_t image_width; // of the distance image
        int32_t palette_row; // after 14 ticks of the sign
    } cases[] = {
        {"within 127 pixels on both axes: image 82, a row every 3 ticks", 200, 150, 11, 4},
        {"within 255: image 81, every 6", 300, 100, 10, 2},
        {"farther: image 80, every 12", 100, 400, 9, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        table = map_pieces_build({piece(MAP_PIECE_SPOT, 100, 100), piece(MAP_PIECE_SPOT, c.chosen_x, c.chosen_y)});
        field_stage_info.map_sprites = table.data();
        gfx_layer* layer = stage_script_map_layer(50);
        // The map is scrolled to (30, 40) so that a sign drawn in map coordinates would land
        // somewhere other than (248, 168).
        layer->set_pos(layer, 30 << 8, 40 << 8);
        battle_file_serve(MAP_LOADER_FILE, entry_file({sprite_bank_build({parts[0]}, {{91, 0, -1, {{0, 0, 0}}}}),
                                                       sprite_bank_build(parts, frames)}));
        gamestate_data.new_map = 0;
        gamestate_data.hidden_spot = 1;
        field_spots* s = start_spots();
        const int32_t point[2] = {100, 100};
        ASSERT_EQ(field_spots_investigate(player, point), 1);
        gfx_module.frame_ticks = 5;
        for (int32_t frame = 0; frame < 4; frame++) heap_objects.task_run(&s->task); // the result at 20 ticks
        ASSERT_NE(field_place(&s->task, 1), nullptr) << "the sign, after its first 5 ticks";
        // The sign has already had 5 ticks; 9 more make the 14 that the expected palette rows are
        // worked out from.
        gfx_module.frame_ticks = 9;
        layer->clear_ot(layer);
        heap_objects.task_run(&s->task);
        std::vector<int32_t> widths;
        for (const std::vector<uint32_t>& p :
             linked_packets(layer->ot_entry(layer, 0), layer->ot_current(layer), (uint32_t)layer->length)) {
            // Leaves only the textured rectangles, known by their four words and the code 0x64 in
            // the top byte. The low half of the last word is the width, which identifies the
            // image.
            if (p.size() != 4 || p[0] >> 24 != 0x64) continue;
            widths.push_back((int32_t)(p[3] & 0xFFFF));
            EXPECT_EQ(p[1], (uint32_t)(168 << 16 | 248)) << "fixed on the screen, whatever the map's scroll";
            EXPECT_EQ(p[2] >> 22, (uint32_t)(256 + c.palette_row)) << "its palette row";
        }
        std::sort(widths.begin(), widths.end());
        EXPECT_EQ(widths, (std::vector<int32_t>{8, c.image_width})) << "image 79 and the distance's image";
        TearDown();
    }
}

// Both banks hold the same frames, so only the texture page and palette can differ. A sign that
// used the first picture would come out red instead of green.
TEST_F(FieldSpots, TheHintSignShowsThePictureOfItsBankWhereTheLoaderPutIt) {
    // The loader's two pictures side by side: at (512, 256) every texel red, at (576, 256) green,
    // each with its palettes on the picture's rows.
    enum : uint16_t { RED = 0x001F, GREEN = 0x03E0 };
    const struct {
        int32_t x;
        uint16_t colour;
    } pictures[] = {{512, RED}, {576, GREEN}};
    for (const auto& p : pictures) {
        // Four units of four 4-bit texels make 16 texels a line, all of palette index 1. The
        // colour therefore goes into the second entry of each palette row, and ten rows are filled
        // so that the animated row does not matter.
        for (int32_t line = 16; line < 32; line++)
            for (int32_t unit = 0; unit < 4; unit++) gpu_vram[(256 + line) * 1024 + p.x + unit] = 0x1111;
        for (int32_t row = 0; row < 10; row++) gpu_vram[(256 + row) * 1024 + p.x + 1] = p.colour;
    }
    stage_script_map_layer(50);
    const sprite_part part = {0, 16, 16, 16, 0, 0, 0};
    std::vector<sprite_frame> frames;
    for (uint8_t id = 79; id <= 82; id++) frames.push_back({id, 0, -1, {{0, 0, 0}}});
    battle_file_serve(MAP_LOADER_FILE, entry_file({sprite_bank_build({part}, frames), sprite_bank_build({part}, frames)}));
    gamestate_data.new_map = 0;
    gamestate_data.hidden_spot = 2;
    field_spots* s = start_spots();
    const int32_t point[2] = {100, 100};
    ASSERT_EQ(field_spots_investigate(player, point), 1);
    gfx_module.frame_ticks = 5;
    for (int32_t frame = 0; frame < 4; frame++) heap_objects.task_run(&s->task);
    ASSERT_NE(field_place(&s->task, 1), nullptr) << "the sign";
    // Both drawing buffers are cleared and then two frames are run, one into each, so the sign
    // must appear in both of them and leftovers cannot be counted.
    for (int16_t top : {0, 256}) {
        const vram_rect buffer = {0, top, 320, 240};
        ClearImage(&buffer, 0, 0, 0);
    }
    battle_run_frames(owner, 2);
    for (int32_t top : {0, 256}) {
        int32_t green = 0, red = 0;
        for (int32_t y = 168; y < 184; y++)
            for (int32_t x = 248; x < 264; x++) {
                // The top bit of a pixel is no part of its colour and is masked out before
                // comparing.
                green += (gpu_vram[(top + y) * 1024 + x] & 0x7FFF) == GREEN;
                red += (gpu_vram[(top + y) * 1024 + x] & 0x7FFF) == RED;
            }
        EXPECT_EQ(green, 16 * 16) << "the sign's square at (248, 168) in the buffer at line " << top;
        EXPECT_EQ(red, 0) << "nothing of the picture at (512, 256), in the buffer at line " << top;
    }
    EXPECT_TRUE(gpu_vram_picture_write(0, 0, 320, 240, make_scratch_dir() + "/hint_sign.ppm"));
}

// Here the dig is set off by command 886 of the map effects and not by the confirm button. The
// digger is the actor of kind 283, found in another part of the task tree than the player. Its
// place, facing and draw level must show in the dust.
TEST_F(FieldSpots, TheMapEffectsDigIsPlayedByTheActorOfKind283AtItsPlaceAndFacing) {
    // Frame 91 (facing 0) is 8 pixels wide, frame 71 (facing 4) 12.
    const std::vector<sprite_part> parts = {{0, 0, 8, 8, 0, 0, 0}, {0, 0, 12, 8, 0, 0, 0}};
    struct {
        const char* name;
        bool digger_there;
    } cases[] = {{"the actor of kind 283 digs", true}, {"without one nothing is dug", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        gfx_layer* layer = stage_script_map_layer(50);
        battle_file_serve(MAP_LOADER_FILE,
                          entry_file({sprite_bank_build(parts, {{91, 0, -1, {{0, 0, 0}}}, {71, 0, -1, {{1, 0, 0}}}})}));
        // The second spot is beyond x 999 and is the one to be dug. It is also made the chosen
        // spot, so a dig by the player there would start a battle; this one must not.
        table = map_pieces_build({piece(MAP_PIECE_SPOT, 100, 100), piece(MAP_PIECE_SPOT, 1200, 300)});
        field_stage_info.map_sprites = table.data();
        gamestate_data.new_map = 0;
        gamestate_data.hidden_spot = 1;
        field_spots* s = start_spots();
        task_object* others = field_owner_new(1);
        field_actor* digger = nullptr;
        if (c.digger_there) {
            digger = field_actor_put(others, 0, 283, ACTOR_ID_CHARACTER, 150, 90);
            digger->pixel_x = 150;
            digger->pixel_y = 90;
            digger->facing = 4;
            digger->draw_level = 6;
        }
        sound_recorder_install();
        task_object* effects = field_effects_new(813);
        field_effects_command(effects, 886, 0);
        if (!c.digger_there) {
            EXPECT_EQ(s->task.state, 1) << "resting";
            EXPECT_TRUE(recorded_sounds().empty());
            TearDown();
            continue;
        }
        ASSERT_EQ(s->task.state, 2) << "digging";
        EXPECT_EQ(s->investigated, 1) << "the spot beyond x 999";
        gfx_module.frame_ticks = 3;
        for (int32_t frame = 0; frame < 4; frame++) heap_objects.task_run(&s->task); // 9 ticks: the first frame shows
        layer->clear_ot(layer);
        layer->list_run(layer);
        std::vector<std::vector<uint32_t>> dust;
        for (const auto& p : linked_packets(layer->ot_entry(layer, 6), layer->ot_current(layer), (uint32_t)layer->length))
            if (p.size() == 4 && p[0] >> 24 == 0x64) dust.push_back(p);
        ASSERT_EQ(dust.size(), 1u) << "the dust, in the digger's entry";
        EXPECT_EQ(dust[0][1], (uint32_t)(90 << 16 | 150)) << "at the digger's place, not the player's (40, 20)";
        EXPECT_EQ(dust[0][3] & 0xFFFF, 12u) << "frame 71: the digger faces up";
        EXPECT_EQ(std::count(recorded_sounds().begin(), recorded_sounds().end(), FIELD_SPOT_DIG_SOUND), 1);
        // 20 frames of 4 ticks bring the dig to its end. The battle list and the sign's place are
        // looked at only then, because either would come at the end.
        gfx_module.frame_ticks = 4;
        for (int32_t frame = 0; frame < 20; frame++) heap_objects.task_run(&s->task);
        EXPECT_TRUE(battles.empty()) << "the spot is the chosen one, but this dig has no battle";
        EXPECT_EQ(field_place(&s->task, 1), nullptr) << "and no hint";
        EXPECT_EQ(s->task.state, 1) << "resting again";
        TearDown();
    }
}

// In the first case the point ahead is (111, 100), 11 pixels beside the spot and out of reach. In
// the second the player stands on the spot itself but faces up, so the point ahead is (100, 84):
// it is this point that counts, not the player's own place.
TEST_F(FieldSpots, AConfirmOutOfReachDigsNothing) {
    gamestate_data.new_map = 0;
    gamestate_data.hidden_spot = 0;
    gamestate_data.bag[4] = 1;
    field_spots* s = start_spots();
    struct {
        const char* name;
        int32_t x, y, facing;
    } cases[] = {
        {"the facing point 11 pixels right of the spot", 111, 84, 0},
        {"standing on the spot, facing away from it", 100, 100, 4},
    };
    for (const auto& c : cases) {
        player->x = c.x * 256;
        player->y = c.y * 256;
        player->pixel_x = c.x;
        player->pixel_y = c.y;
        player->facing = c.facing;
        run(2, {CONFIRM, 0});
        EXPECT_EQ(s->task.state, 1) << c.name;
        EXPECT_NE(player->task.substate, 73) << c.name;
        EXPECT_EQ(field_stage_info.special_move, 0) << c.name;
    }
}

// The player stands and faces just as in the tests where the dig works, so the missing item is the
// only reason left for nothing being dug.
TEST_F(FieldSpots, WithoutItem4AConfirmAtASpotTalksAndDigsNothing) {
    gamestate_data.new_map = 0;
    gamestate_data.hidden_spot = 0;
    ASSERT_EQ(gamestate_flags.gamestate_flag_test(0x8004, 1), 0);
    field_spots* s = start_spots();
    player->x = 100 * 256;
    player->y = 84 * 256;
    player->pixel_x = 100;
    player->pixel_y = 84;
    player->facing = 0;
    run(2, {CONFIRM, 0});
    EXPECT_EQ(s->task.state, 1);
    EXPECT_NE(player->task.substate, 73);
}

// One gauge game stopped at once; the rows' cells all hold 1 (battle 4) or 2 (battle 7).
int32_t gauge_game(task_object* owner, int32_t* row) {
    // Plays one game through: 100 frames bring it to running, where the row is already chosen,
    // then a confirm stops it and 200 frames cover the stopping and the end wait. The row has to
    // be read before that, since the task is gone afterwards. Returns whether the place is empty
    // again.
    auto* g = (field_gauge*)field_gauge_new(0, 0);
    field_place(owner, 2) = &g->task;
    battle_run_frames(owner, 100);
    *row = g->row;
    battle_run_frames(owner, 2, {CONFIRM, 0});
    battle_run_frames(owner, 200);
    return field_place(owner, 2) == nullptr;
}

TEST_F(FieldSpots, TheSeventeenthGaugeGameOfAMapReadsRowEightAndStartsNoBattle) {
    // 0x55 puts 1 into each two-bit cell of rows 0 to 7, so a game on any of them starts battle 4
    // wherever the gauge stops. Row 8 is not filled here.
    memset(field_gauge_rows, 0x55, 8 * FIELD_GAUGE_ROW_BYTES);
    battle_random_table({3});
    // The counter gives the games left with a random row. It falls from 16 to 0 over the first 16
    // games, which read row 3 from the random value; the next game finds it at 0 and takes row 8,
    // and the counter stays at 0.
    gamestate_data.gauge_counter = 16;
    for (int32_t game = 1; game <= 17; game++) {
        int32_t row = -1;
        ASSERT_TRUE(gauge_game(owner, &row)) << "game " << game << " has ended";
        EXPECT_EQ(row, game <= 16 ? 3 : 8) << "game " << game;
        EXPECT_EQ(battles.size(), (size_t)std::min(game, 16)) << "game " << game;
        EXPECT_EQ(field_stage_info.event_running, 0);
    }
    EXPECT_EQ(gamestate_data.gauge_counter, 0);
    for (int32_t b : battles) EXPECT_EQ(b, 4);
}

// The four byte values fill the rows with cells of 0, 1, 2 and 3. Only 1 and 2 start a battle, 4
// and 7. With uniform rows neither the row nor the stopping point matters.
TEST_F(FieldSpots, TheGaugesCellChoosesTheBattle) {
    struct {
        uint8_t cells;
        std::vector<int32_t> battles;
    } cases[] = {{0x00, {}}, {0x55, {4}}, {0xAA, {7}}, {0xFF, {}}};
    for (const auto& c : cases) {
        SetUp();
        memset(field_gauge_rows, c.cells, 8 * FIELD_GAUGE_ROW_BYTES);
        gamestate_data.gauge_counter = 5;
        int32_t row = -1;
        ASSERT_TRUE(gauge_game(owner, &row));
        EXPECT_EQ(battles, c.battles) << (int)c.cells;
        TearDown();
    }
}

TEST_F(FieldSpots, TheGaugeStopsOnTheCellOfItsValue) {
    // Row 3: byte 0 holds cells 0 to 3 as 0, 1, 2, 3 (lowest bits first), byte 5 cells 20 to 23
    // as 3, 2, 1, 0, byte 12 cell 48 as 2; every other cell is 0.
    uint8_t row[FIELD_GAUGE_ROW_BYTES] = {};
    // The value's upper byte is the cell, four cells to a byte, lowest bits first. 0x1500 is cell
    // 21: byte 5, second pair of 0x1B, which is 2 and gives battle 7. 0x2FFF is still cell 47 and
    // reads 0, while 0x3000 is cell 48 in byte 12.
    row[0] = 0xE4;
    row[5] = 0x1B;
    row[12] = 0x02;
    struct {
        int32_t value, result;
        std::vector<int32_t> battles;
    } cases[] = {
        {0x0000, 0, {}},  {0x0100, 1, {4}}, {0x01FF, 1, {4}}, {0x0200, 2, {7}},  {0x0300, 3, {}},
        {0x0400, 0, {}},  {0x1400, 3, {}},  {0x1500, 2, {7}}, {0x16FF, 1, {4}},  {0x1700, 0, {}},
        {0x2FFF, 0, {}},  {0x3000, 2, {7}},
    };
    for (const auto& c : cases) {
        SetUp();
        memcpy(field_gauge_rows[3], row, sizeof row);
        battle_random_table({3}); // row 3; the stopping step shrinks by 16
        gamestate_data.gauge_counter = 5;
        auto* g = (field_gauge*)field_gauge_new(0, 0);
        field_place(owner, 2) = &g->task;
        run(100);
        ASSERT_EQ(g->row, 3);
        run(1, {CONFIRM});
        ASSERT_EQ(g->task.substate, 2) << "stopping";
        // The last stopping frame: the step reaches 0 where the gauge stands.
        g->value = c.value;
        // With a step of 16 the next shrink brings it to 0, so the gauge stops without moving and
        // the value set above is the one that is read.
        g->step = 16;
        run(2);
        EXPECT_EQ(g->value, c.value) << std::hex << c.value;
        EXPECT_EQ(g->result, c.result) << std::hex << c.value;
        // The result is known as soon as the gauge stands, but the battle comes only after the end
        // wait, so the list is checked both before and after it.
        EXPECT_TRUE(battles.empty()) << std::hex << c.value << ": none before the end wait";
        run(100);
        EXPECT_EQ(field_place(owner, 2), nullptr) << std::hex << c.value << ": the game has ended";
        EXPECT_EQ(battles, c.battles) << std::hex << c.value;
        TearDown();
    }
}

// The gauge game's stand-in picture: the message cursor stands where the value lies along the box
// round the gauge's place (100, 50), 96 x 24: 8 pixels in from its left at 0, 8 in from its right
// at the top value, 5 below its top; the cursor stands on the screen, the box on the scrolled map.
TEST_F(FieldSpots, TheGaugesCursorStandsAtItsValueAlongItsBox) {
    // The box runs from x 52 to 148, so 8 pixels in from each side gives 60 and 140, with 100
    // halfway. The map is scrolled by (20, 10), which is taken off for the screen: x 40, 80 and
    // 120, and y 50 - 12 + 5 - 10 = 33.
    struct {
        int32_t value, x;
    } cases[] = {{0, 60}, {FIELD_GAUGE_TOP / 2, 100}, {FIELD_GAUGE_TOP, 140}};
    for (const auto& c : cases) {
        SetUp();
        gfx_module.gfx_reset();
        gfx_module.gfx_create_buffers(32768);
        gfx_module.gfx_set_packet_ptr(gfx_module.buffers[gfx_module.drawing_index]);
        const vram_rect screen = {0, 0, 320, 240};
        gfx_layer* map = gfx_module.gfx_add_layer(&screen, 4, FIELD_LAYER_MAP);
        ASSERT_NE(map, nullptr);
        map->set_pos(map, 20 << 8, 10 << 8);
        auto* g = (field_gauge*)field_gauge_new(100, 50);
        field_place(owner, 2) = &g->task;
        // The first frame lets the game set itself up; the value is written after it and shows in
        // the cursor on the next one.
        run(1);
        g->value = c.value;
        run(1);
        auto* cursor = (message_cursor*)field_place(&g->task, 0);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->x, c.x - 20) << c.value;
        EXPECT_EQ(cursor->y, 50 - 12 + 5 - 10) << c.value;
        EXPECT_EQ(cursor->visible, 1) << c.value;
        TearDown();
    }
}

TEST_F(FieldSpots, TheHintSignGoesAfter120Ticks) {
    gamestate_data.new_map = 0;
    gamestate_data.hidden_spot = 2;
    battle_random_table({0});
    field_spots* s = start_spots();
    const int32_t point[2] = {100, 100};
    ASSERT_EQ(field_spots_investigate(player, point), 1);
    gfx_module.frame_ticks = 1;
    int32_t frames = 0;
    // Both loops have an upper limit, so a sign that never comes or never goes fails the test
    // instead of hanging it.
    while (!field_place(&s->task, 1) && frames < 60) {
        heap_objects.task_run(&s->task);
        frames++;
    }
    ASSERT_NE(field_place(&s->task, 1), nullptr) << "the hint sign";
    frames = 0;
    while (field_place(&s->task, 1) && frames < 200) {
        heap_objects.task_run(&s->task);
        frames++;
    }
    EXPECT_EQ(frames, 120) << "frames of one tick";
}

// The gauge moves by 0x100 a frame, so it needs 48 frames from 0 to 0x3000 and 48 back, a round of
// 96. Frames 47 to 49 show that the top is held for a single frame, and frames 95 to 97 show the
// same at zero.
TEST_F(FieldSpots, TheGaugeRunsUpToItsTopBackDownToZeroAndUpAgain) {
    gamestate_data.gauge_counter = 0;
    auto* g = (field_gauge*)field_gauge_new(0, 0);
    field_place(owner, 2) = &g->task;
    int32_t frames = 0;
    // The count starts at the first running frame, however many frames the opening takes, and that
    // frame's value is stored as values[0].
    while (g->task.substate != 1 && frames < 200) {
        run(1);
        frames++;
    }
    ASSERT_EQ(g->task.substate, 1) << "running";
    std::vector<int32_t> values{g->value};
    for (int32_t n = 0; n < 100; n++) {
        run(1);
        values.push_back(g->value);
    }
    const struct {
        int32_t frame, value;
    } want[] = {{0, 0}, {1, 0x100}, {47, 0x2F00}, {48, 0x3000}, {49, 0x2F00}, {95, 0x100}, {96, 0}, {97, 0x100}};
    for (const auto& w : want) EXPECT_EQ(values[(size_t)w.frame], w.value) << "frame " << w.frame;
}

}} // namespace
