// The import of the special maps' own tables from synthetic overlay files: map 0x2D7's floor
// (quads, textures and the channels' byte-pair lists) through object 801's task and its flames'
// table and flame pieces' lists through the tasks of the stage task's flame container, map 0x2DC's
// piece table and the mechanism's data list through the stage task's tasks, and the sprite
// records and flame of maps 0x2DD to 0x2DF, and the lists of map 0x26D's prop (the stage task's
// second task) and of map 0x2DB's two-piece animation (the task object 807's constructor
// creates); each converted, or the overlay failed by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "game/import_scope.h"
#include "game/stage_script_fixtures.h"
#include "runtime/core/overlay.h"
#include "src/fieldstg/field.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_flames.h"
#include "src/wstag/wstag_import.h"
#include "src/wstag/wstag_list_forms.h"
#include "src/wstag/wstag_mechanism.h"
#include "src/wstag/wstag_piece_objects.h"

namespace { namespace QLM_UNIT {

using namespace stage_file;

enum : uint32_t {
    OWN_STAGE_TASK = 0x800A6A00,
    TASK_1 = 0x800A6A80, // the tasks the stage task (or object 801's constructor) creates
    TASK_2 = 0x800A6B00,
    CONSTRUCTOR_801 = 0x800A6B80,
    CONSTRUCTOR_A = 0x800A6BC0, // events 9000 and 9001
    CONSTRUCTOR_B = 0x800A6BE0,
    FLAME_CONTAINER = 0x800A6C00, // map 0x2D7's, the stage task's second task, and the two it creates
    FLAME_TASK = 0x800A6C40,
    PIECE_ANIMATOR = 0x800A6C80,
    MANY_EVENTS = 0x800A6D00, // room for seven packed event records in the stub image
    TABLES = 0x800A7000,
    HANDLERS = TABLES + 0x3DC, // a word each: right after the floor's last list, and past the other tables
    LARGE_IMAGE = 0x2000,
};

// The file of an overlay whose stage task loads `stage_tables` and creates `tasks`, each task
// loading its tables; its event table at `events_at`.
std::vector<uint8_t> overlay_file(const char* name, const std::vector<uint32_t>& stage_tables,
                                  const std::vector<routine_recipe>& tasks, uint32_t events_at) {
    return routines_file({name, OWN_STAGE_TASK, stage_tables, tasks,
                          {HANDLERS, HANDLERS + 8, HANDLERS + 16, HANDLERS + 24, HANDLERS + 32},
                          {CONSTRUCTOR_A, CONSTRUCTOR_B}, events_at, LARGE_IMAGE});
}

class SpecialMapsImport : public ::testing::Test {
protected:
    void SetUp() override { field_power_on(); }
    import_scope scope{{FIELD_TABLE_1, FIELD_TABLE_3}};
};

// --- map 0x2D7: the floor -------------------------------------------------------------------

// Where the floor's tables lie: the sequences' pointers, 40 quads, 12 textures, then the lists
// one after the other, and the first handler right after the last list.
enum : uint32_t {
    SEQUENCES = TABLES,
    QUADS = TABLES + 0x20,
    TEXTURES = TABLES + 0x300,
    LIST_1 = TEXTURES + 12 * 16,
    LIST_2 = LIST_1 + 8,
    LIST_4 = LIST_2 + 6,
    LIST_5 = LIST_4 + 6,
};
static_assert(LIST_5 + 8 == HANDLERS);

// Where the flames' tables lie, after the floor's: the flame table (six records), the two lists
// its records share, the piece animator's two pointers and its lists.
enum : uint32_t {
    FLAMES = TABLES + 0x400,
    NEAR_FLAME = TABLES + 0x480,
    FAR_FLAME = TABLES + 0x4A0,
    PIECE_LISTS = TABLES + 0x4C0,
    TYPE_1_LIST = TABLES + 0x4E0,
    TYPE_2_LIST = TABLES + 0x500,
};

// The flames as the map's data gives them, in packed records (a pointer, x and y).
struct flames_file {
    std::vector<std::pair<uint32_t, int32_t>> records = {{NEAR_FLAME, 20 | 130 << 16}, {NEAR_FLAME, 80 | 180 << 16},
                                                         {NEAR_FLAME, 120 | 230 << 16}, {NEAR_FLAME, 170 | 280 << 16},
                                                         {FAR_FLAME, 350 | 210 << 16}, {FAR_FLAME, 300 | 240 << 16}};
    std::vector<uint32_t> piece_lists = {TYPE_1_LIST, TYPE_2_LIST};
    std::vector<uint32_t> far_flame = {50 | 4u << 16, 51 | 4u << 16, 255};
    std::vector<uint32_t> type_2_list = {9 | 3u << 16, 255};
    std::vector<uint32_t> container_tasks = {FLAME_TASK, PIECE_ANIMATOR}; // what the container creates
    std::vector<uint32_t> flame_task_tables = {FLAMES};
    uint32_t table = FLAMES; // where the records are written
};

// The stage task's tasks on map 0x2D7: the floor's task, then the flame container.
std::vector<routine_recipe> wstag780_tasks(const flames_file& f) {
    return {{TASK_1, {SEQUENCES, QUADS, TEXTURES}, {}}, {FLAME_CONTAINER, {}, f.container_tasks}};
}

// The flame task's and the piece animator's routines and tables.
void put_flames(std::vector<uint8_t>& image, const flames_file& f) {
    put_routine(image, {FLAME_TASK, f.flame_task_tables, {}});
    put_routine(image, {PIECE_ANIMATOR, {PIECE_LISTS}, {}});
    for (size_t n = 0; n < f.records.size(); n++)
        put_words(image, f.table + 8 * (uint32_t)n, {f.records[n].first, (uint32_t)f.records[n].second});
    put_words(image, PIECE_LISTS, f.piece_lists);
    put_words(image, NEAR_FLAME, {53 | 4u << 16, 54 | 4u << 16, 255});
    put_words(image, FAR_FLAME, f.far_flame);
    put_words(image, TYPE_1_LIST, {7 | 2u << 16, 8 | 2u << 16, 255});
    put_words(image, TYPE_2_LIST, f.type_2_list);
}

struct floor_file {
    std::vector<uint32_t> sequences = {0, LIST_1, LIST_2, 0, LIST_4, LIST_5};
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> bytes; // written last
    flames_file flames = {};
    std::vector<int32_t> more_music = {}; // music stores after the base's, each behind a branch
};

std::vector<uint8_t> floor_image(const floor_file& f) {
    std::vector<uint8_t> image = routines_file({"WSTAG780", OWN_STAGE_TASK, {}, wstag780_tasks(f.flames),
                                                {HANDLERS, HANDLERS + 8, HANDLERS + 16, HANDLERS + 24, HANDLERS + 32},
                                                {}, MANY_EVENTS, LARGE_IMAGE, false, f.more_music});
    put_flames(image, f.flames);
    put_routine(image, {CONSTRUCTOR_801, {}, {TASK_1}});
    put_words(image, SEQUENCES, f.sequences);
    // Quad n: corners (n, 2n) (n + 40, 2n) (n, 2n + 40) (n + 40, 2n + 40), kind n % 12.
    for (uint32_t n = 0; n < 40; n++) {
        const uint16_t x = (uint16_t)n, y = (uint16_t)(2 * n);
        put16(image, QUADS + 18 * n, {x, y, (uint16_t)(x + 40), y, x, (uint16_t)(y + 40), (uint16_t)(x + 40),
                                      (uint16_t)(y + 40), (uint16_t)(n % 12)});
    }
    // Texture n: image (64n, 256), corner (n, 2n), palette (16n, 480).
    for (uint32_t n = 0; n < 12; n++)
        put16(image, TEXTURES + 16 * n, {(uint16_t)(64 * n), 256, 0, 0, (uint16_t)n, (uint16_t)(2 * n),
                                         (uint16_t)(16 * n), 480});
    const std::pair<uint32_t, std::vector<uint8_t>> lists[] = {
        {LIST_1, {9, 9, 3, 2, 4, 2, 1, 0}}, {LIST_2, {9, 9, 8, 3, 1, 0}}, {LIST_4, {9, 9, 6, 5, 1, 0}},
        {LIST_5, {9, 9, 4, 3, 5, 3, 1, 0}}};
    for (const auto& [at, b] : lists) std::copy(b.begin(), b.end(), image.begin() + (at - BASE));
    for (const auto& [at, b] : f.bytes) std::copy(b.begin(), b.end(), image.begin() + (at - BASE));
    return image;
}

// Object 801's constructor at its table's address in the overlay.
void name_object_801() {
    for (field_script_object& o : field_script_objects)
        if (o.id == 801 || o.id == 0) {
            const bool end = o.id == 0;
            o = {801, 0, CONSTRUCTOR_801, 0};
            if (end && &o + 1 < std::end(field_script_objects)) *(&o + 1) = {};
            return;
        }
}

std::vector<int32_t> pairs_of(const frame_list_pair* list, int32_t count) {
    std::vector<int32_t> out;
    for (int32_t n = 0; list && n < count; n++) {
        out.push_back(list[n].frame);
        out.push_back(list[n].duration);
    }
    return out;
}

TEST_F(SpecialMapsImport, TheFloorsQuadsTexturesAndListsAreItsTasksTables) {
    name_object_801();
    ASSERT_EQ(import_image("WSTAG780", floor_image({})), "");
    const wstag_tables& t = *wstag_desc_named("WSTAG780")->data;
    ASSERT_EQ(t.floor_quad_count, 40);
    const struct {
        int32_t quad, x0, y0, x3, y3, kind;
    } quads[] = {{0, 0, 0, 40, 40, 0}, {13, 13, 26, 53, 66, 1}, {39, 39, 78, 79, 118, 3}};
    for (const auto& q : quads) {
        const wstag_floor_quad& got = t.floor_quads[q.quad];
        EXPECT_EQ(got.corners[0][0], q.x0) << q.quad;
        EXPECT_EQ(got.corners[0][1], q.y0) << q.quad;
        EXPECT_EQ(got.corners[3][0], q.x3) << q.quad;
        EXPECT_EQ(got.corners[3][1], q.y3) << q.quad;
        EXPECT_EQ(got.kind, q.kind) << q.quad;
    }
    EXPECT_EQ(t.floor_texture_count, 12) << "up to the first list";
    EXPECT_EQ(t.floor_textures[11].image_x, 704);
    EXPECT_EQ(t.floor_textures[11].u, 11);
    EXPECT_EQ(t.floor_textures[11].v, 22);
    EXPECT_EQ(t.floor_textures[11].palette_x, 176);
    EXPECT_EQ(t.floor_textures[11].palette_y, 480);
    const std::vector<int32_t> lists[6] = {{}, {9, 9, 3, 2, 4, 2, 1, 0}, {9, 9, 8, 3, 1, 0}, {},
                                           {9, 9, 6, 5, 1, 0}, {9, 9, 4, 3, 5, 3, 1, 0}};
    for (int32_t k = 0; k < 6; k++) {
        EXPECT_EQ(pairs_of(t.pair_lists[k], t.pair_list_counts[k]), lists[k]) << "sequence " << k;
        EXPECT_EQ(t.pair_lists[k] == nullptr, lists[k].empty()) << "sequence " << k;
    }
}

// A list has no end mark: the pairs after those its walk reaches (here a jump far past the list
// and a texture the table lacks) are not its own and are neither checked nor kept.
TEST_F(SpecialMapsImport, AListsPairsAreThoseItsWalkReaches) {
    name_object_801();
    floor_file f;
    f.bytes = {{LIST_1 + 2, {0, 0, 200, 0, 77, 5}}};
    ASSERT_EQ(import_image("WSTAG780", floor_image(f)), "");
    const wstag_tables& t = *wstag_desc_named("WSTAG780")->data;
    EXPECT_EQ(pairs_of(t.pair_lists[1], t.pair_list_counts[1]), (std::vector<int32_t>{9, 9, 0, 0}));
    // A jump over pairs keeps the list up to the last pair reached.
    f.bytes = {{LIST_1, {9, 9, 3, 0, 200, 0, 4, 3, 0, 0, 5, 4, 0, 0}}};
    f.sequences = {0, LIST_1, 0, 0, LIST_1 + 10, 0};
    ASSERT_EQ(import_image("WSTAG780", floor_image(f)), "");
    EXPECT_EQ(pairs_of(t.pair_lists[1], t.pair_list_counts[1]),
              (std::vector<int32_t>{9, 9, 3, 0, 200, 0, 4, 3, 0, 0}));
    EXPECT_EQ(pairs_of(t.pair_lists[4], t.pair_list_counts[4]), (std::vector<int32_t>{5, 4, 0, 0}));
}

// Quads of kinds 0 and 1 show their channel's frame: with one texture they still import.
TEST_F(SpecialMapsImport, AChannelsQuadNeedsNoTextureOfItsKind) {
    name_object_801();
    floor_file f;
    f.sequences = {0, TEXTURES + 16, 0, 0, 0, 0};
    f.bytes = {{TEXTURES + 16, {0, 5, 0, 0}}};
    for (uint32_t n = 0; n < 40; n++) f.bytes.push_back({QUADS + 18 * n + 16, {(uint8_t)(n % 2), 0}});
    ASSERT_EQ(import_image("WSTAG780", floor_image(f)), "");
    const wstag_tables& t = *wstag_desc_named("WSTAG780")->data;
    EXPECT_EQ(t.floor_texture_count, 1);
    EXPECT_EQ(t.floor_quads[1].kind, 1);
    // A record kind of 2 names a texture the table lacks.
    f.bytes.push_back({QUADS + 18 * 7 + 16, {2, 0}});
    EXPECT_EQ(import_image("WSTAG780", floor_image(f)), "floor_quads: quad 7's kind 2 is not one of the 1 textures");
}

// Map 0x2D7's init stores its music as the base or, by game mode, the base with 1, 2 or 3.
TEST_F(SpecialMapsImport, Map2D7sMusicIsItsBaseOrTheBaseWithAGameModesNumber) {
    name_object_801();
    const struct {
        const char* shows;
        std::vector<int32_t> music;
        const char* failure;
    } cases[] = {
        {"the base with 1, 2 and 3", {0x60A40001, 0x60A40002, 0x60A40003}, ""},
        {"the base alone", {}, ""},
        {"the base with 4", {0x60A40002, 0x60A40004}, "stage_init: music is 0x60A40004, not one chosen by game_mode"},
        {"another bank's music with 1", {0x60A80001}, "stage_init: music is 0x60A80001, not one chosen by game_mode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        floor_file f;
        f.more_music = c.music;
        EXPECT_EQ(import_image("WSTAG780", floor_image(f)), c.failure);
    }
}

TEST_F(SpecialMapsImport, AFloorWhoseIndexesLeaveItsTablesFailsByName) {
    name_object_801();
    const uint32_t file_end = (uint32_t)WSTAG_SLOT_ADDRESS + LARGE_IMAGE;
    const struct {
        const char* shows;
        floor_file file;
        const char* failure;
    } cases[] = {
        {"a quad of kind 12", {{0, LIST_1, LIST_2, 0, LIST_4, LIST_5}, {{QUADS + 18 * 5 + 16, {12, 0}}}},
         "floor_quads: quad 5's kind 12 is not one of the 12 textures"},
        {"a quad of a negative kind", {{0, LIST_1, LIST_2, 0, LIST_4, LIST_5}, {{QUADS + 16, {0xFF, 0xFF}}}},
         "floor_quads: quad 0's kind -1 is not one of the 12 textures"},
        {"a pair showing texture 12", {{0, LIST_1, LIST_2, 0, LIST_4, LIST_5}, {{LIST_2 + 2, {12, 3}}}},
         "pair_lists: list 2's pair 1 shows texture 12, not one of the 12"},
        {"a jump past its list", {{0, LIST_1, LIST_2, 0, LIST_4, LIST_5}, {{LIST_4 + 4, {3, 0}}}},
         "pair_lists: list 4's pair 2 jumps to pair 3 of its 3"},
        {"a list outside the file", {{0, LIST_1, 0x80001000, 0, LIST_4, LIST_5}, {}},
         "pair_lists: list 2 at 0x80001000 is not in the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(import_image("WSTAG780", floor_image(c.file)), c.failure);
    }
    // The sequences' pointers lie at the file's end.
    std::vector<routine_recipe> tasks = wstag780_tasks({});
    tasks[0].tables[0] = file_end - 8;
    std::vector<uint8_t> image = overlay_file("WSTAG780", {}, tasks, MANY_EVENTS);
    put_flames(image, {});
    put_routine(image, {CONSTRUCTOR_801, {}, {TASK_1}});
    EXPECT_EQ(import_image("WSTAG780", image), "pair_lists: the file ends within the 6 pointers at 0x800A7DD8");
}

// The flames' table and the piece animator's lists lie in the code of the tasks the flame
// container (the stage task's second task) creates: each flame's list, x and y, and the two
// looping lists of piece types 1 and 2.
TEST_F(SpecialMapsImport, TheFlamesAndThePieceListsAreTheFlameContainersTasksTables) {
    name_object_801();
    ASSERT_EQ(import_image("WSTAG780", floor_image({})), "");
    const wstag_tables& t = *wstag_desc_named("WSTAG780")->data;
    ASSERT_EQ(t.flame_record_count, 6);
    const struct {
        int32_t x, y;
        std::vector<int16_t> list;
    } flames[6] = {{20, 130, {53, 4, 54, 4, 255, 0}},  {80, 180, {53, 4, 54, 4, 255, 0}},
                   {120, 230, {53, 4, 54, 4, 255, 0}}, {170, 280, {53, 4, 54, 4, 255, 0}},
                   {350, 210, {50, 4, 51, 4, 255, 0}}, {300, 240, {50, 4, 51, 4, 255, 0}}};
    for (int32_t n = 0; n < 6; n++) {
        EXPECT_EQ(t.flame_records[n].x, flames[n].x) << n;
        EXPECT_EQ(t.flame_records[n].y, flames[n].y) << n;
        EXPECT_EQ(stage_list_entries(t.flame_records[n].list), flames[n].list) << n;
    }
    EXPECT_EQ(t.flame_records[0].list, t.flame_records[3].list) << "a shared list is converted once";
    EXPECT_EQ(stage_list_entries(t.frame_lists[WSTAG780_LIST_PIECE_TYPE_1]), (std::vector<int16_t>{7, 2, 8, 2, 255, 0}));
    EXPECT_EQ(stage_list_entries(t.frame_lists[WSTAG780_LIST_PIECE_TYPE_2]), (std::vector<int16_t>{9, 3, 255, 0}));
}

// In wide records a flame is 16 bytes: its pointer of 8, x and y, then 4 bytes of padding; the
// piece animator's list pointers are 8 bytes each.
TEST_F(SpecialMapsImport, WideFlameRecordsAndPieceListPointersLieTheirWidthApart) {
    static const wstag_item flames_and_pieces[] = {
        {WSTAG_ITEM_FLAME_RECORDS, "stage_task", 2, 0, 0, 6, 1},
        {WSTAG_ITEM_LIST_POINTERS, "stage_task", 2, 0, WSTAG780_LIST_PIECE_TYPE_1, 2, 2}};
    wstag_desc d = *wstag_desc_named("WSTAG780");
    d.items = flames_and_pieces;
    d.item_count = 2;
    std::vector<uint8_t> image = routines_file(
        {"WSTAG780", OWN_STAGE_TASK, {}, {{TASK_1, {}, {}}, {FLAME_CONTAINER, {}, {FLAME_TASK, PIECE_ANIMATOR}}},
         {HANDLERS, HANDLERS + 8, HANDLERS + 16, HANDLERS + 24, HANDLERS + 32}, {}, MANY_EVENTS, LARGE_IMAGE, true});
    put_routine(image, {FLAME_TASK, {FLAMES}, {}});
    put_routine(image, {PIECE_ANIMATOR, {PIECE_LISTS}, {}});
    put_words(image, PIECE_LISTS, {TYPE_2_LIST, 0, TYPE_1_LIST, 0}); // swapped: each type shows its pointer
    put_words(image, TYPE_1_LIST, {7 | 2u << 16, 255});
    put_words(image, TYPE_2_LIST, {9 | 3u << 16, 255});
    for (uint32_t n = 0; n < 6; n++)
        put_words(image, FLAMES + 16 * n, {n % 2 ? NEAR_FLAME : FAR_FLAME, 0, (10 * n + 1) | (10 * n + 2) << 16, 0xFFFF});
    put_words(image, NEAR_FLAME, {53 | 4u << 16, 255});
    put_words(image, FAR_FLAME, {50 | 4u << 16, 255});
    char failure[240] = "";
    ASSERT_TRUE(wstag_import_overlay(d, image.data(), (uint32_t)image.size(), 0, ENTRY, failure, sizeof failure))
        << failure;
    const wstag_tables& t = *d.data;
    ASSERT_EQ(t.flame_record_count, 6);
    const struct {
        int32_t x, y;
        std::vector<int16_t> list;
    } flames[] = {{1, 2, {50, 4, 255, 0}}, {11, 12, {53, 4, 255, 0}}, {51, 52, {53, 4, 255, 0}}};
    for (int32_t n : {0, 1, 5}) {
        const auto& want = flames[n == 5 ? 2 : n];
        EXPECT_EQ(t.flame_records[n].x, want.x) << n;
        EXPECT_EQ(t.flame_records[n].y, want.y) << n;
        EXPECT_EQ(stage_list_entries(t.flame_records[n].list), want.list) << n;
    }
    EXPECT_EQ(stage_list_entries(t.frame_lists[WSTAG780_LIST_PIECE_TYPE_1]), (std::vector<int16_t>{9, 3, 255, 0}));
    EXPECT_EQ(stage_list_entries(t.frame_lists[WSTAG780_LIST_PIECE_TYPE_2]), (std::vector<int16_t>{7, 2, 255, 0}));
}

TEST_F(SpecialMapsImport, FlamesOrPieceListsThatAreNoLoopingListsFailByName) {
    name_object_801();
    const uint32_t file_end = (uint32_t)WSTAG_SLOT_ADDRESS + LARGE_IMAGE;
    flames_file one_shot_flame, list_without_end, list_outside, record_outside, one_shot_piece, null_piece,
        piece_outside, one_created, none_created, no_table;
    one_shot_flame.far_flame = {50 | 4u << 16, 51 | 4u << 16, 255 | 999u << 16};
    list_without_end.records[5].first = file_end - 8;
    list_outside.records[2].first = 0x80001000;
    record_outside.table = file_end - 40;
    record_outside.flame_task_tables = {file_end - 40};
    one_shot_piece.type_2_list = {9 | 3u << 16, 255 | 999u << 16};
    null_piece.piece_lists = {TYPE_1_LIST, 0};
    piece_outside.piece_lists = {TYPE_1_LIST, 0x80001000};
    one_created.container_tasks = {FLAME_TASK};
    none_created.container_tasks = {};
    no_table.flame_task_tables = {};
    const struct {
        const char* shows;
        const flames_file& flames;
        const char* failure;
    } cases[] = {
        {"a flame's list ending as a one-shot one", one_shot_flame,
         "flame_records: the list at 0x800A74A0 ends with (255, 999), not (255, 0)"},
        {"a flame's list without its end", list_without_end,
         "flame_records: the list at 0x800A7DD8 has no end (255) in the file"},
        {"a flame's list outside the file", list_outside,
         "flame_records: record 2's list at 0x80001000 is not in the file"},
        {"a flame table the file ends within", record_outside,
         "flame_records: the file ends within the 6 record(s) at 0x800A7DB8"},
        {"a piece list ending as a one-shot one", one_shot_piece,
         "list pointers 3: the list at 0x800A7500 ends with (255, 999), not (255, 0)"},
        {"a null piece list", null_piece, "list pointers 3: record 1's list at 0x00000000 is not in the file"},
        {"a piece list outside the file", piece_outside,
         "list pointers 3: record 1's list at 0x80001000 is not in the file"},
        {"a container creating the flames alone", one_created,
         "list pointers 3: stage_task's task 2 passes 1 routine(s) of the overlay, not 2"},
        {"a container creating nothing", none_created,
         "flame_records: stage_task's task 2 passes 0 routine(s) of the overlay, not 1"},
        {"a flame task addressing no table", no_table,
         "flame_records: stage_task's task 2's task 1 addresses 0 table(s) of the file, not one at place 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        floor_file f;
        f.flames = c.flames;
        std::vector<uint8_t> image = floor_image(f);
        if (&c.flames == &list_without_end) put_words(image, file_end - 8, {1 | 4u << 16, 2 | 4u << 16});
        EXPECT_EQ(import_image("WSTAG780", image), c.failure);
    }
}

// --- map 0x2DC: the conductor's pieces and the mechanism's list ------------------------------

enum : uint32_t {
    PIECE_TABLE = TABLES,
    TIMETABLE = TABLES + 27 * 12,
    OPENING = TABLES + 0x200,
    SECOND_ROWS = TABLES + 0x240,
    THIRD_ROWS = TABLES + 0x280,
    FOURTH_ROWS = TABLES + 0x2C0,
};

std::vector<uint8_t> mechanism_image(uint32_t pieces, const std::vector<uint32_t>& third_rows) {
    std::vector<uint8_t> image = overlay_file(
        "WSTAG805", {},
        {{TASK_1, {pieces, TIMETABLE}, {}}, {TASK_2, {OPENING, SECOND_ROWS, THIRD_ROWS, FOURTH_ROWS}, {}}}, EVENTS);
    for (uint32_t n = 0; n < 27 && pieces + 12 * n + 12 <= (uint32_t)WSTAG_SLOT_ADDRESS + LARGE_IMAGE; n++)
        put_words(image, pieces + 12 * n, {8 + 20 * n, n % 3 ? 300u : 140u, n % 3 ? 1u : 0u});
    put_words(image, THIRD_ROWS, third_rows);
    return image;
}

// Rows: nothing (300) for 4 units, rows 0 and 1 at 5, back to entry 1.
const std::vector<uint32_t> third_rows = {300 | 4u << 16, 0 | 5u << 16, 1 | 5u << 16, 255 | 1u << 24};

TEST_F(SpecialMapsImport, ThePieceTableAndTheMechanismsListAreTheStageTasksTasksTables) {
    ASSERT_EQ(import_image("WSTAG805", mechanism_image(PIECE_TABLE, third_rows)), "");
    const wstag_tables& t = *wstag_desc_named("WSTAG805")->data;
    ASSERT_EQ(t.placed_record_count, 27);
    const struct {
        int32_t n, x, y, kind;
    } pieces[] = {{0, 8, 140, 0}, {1, 28, 300, 1}, {3, 68, 140, 0}, {26, 528, 300, 1}};
    for (const auto& p : pieces) {
        EXPECT_EQ(t.placed_records[p.n].x, p.x) << p.n;
        EXPECT_EQ(t.placed_records[p.n].y, p.y) << p.n;
        EXPECT_EQ(t.placed_records[p.n].kind, p.kind) << p.n;
    }
    const frame_list_entry* rows = t.frame_lists[WSTAG805_LIST_MECHANISM_ROWS];
    ASSERT_NE(rows, nullptr);
    const auto* loop = (const frame_list_loop_entry*)rows;
    EXPECT_EQ(loop[0].frame, 300);
    EXPECT_EQ(loop[0].duration, 4);
    EXPECT_EQ(loop[2].frame, 1);
    EXPECT_EQ(loop[3].frame, 255);
    EXPECT_EQ(loop[3].loop_to, 1);
}

TEST_F(SpecialMapsImport, APieceTableOrMechanismListThatLeavesTheFileFailsByName) {
    const uint32_t file_end = (uint32_t)WSTAG_SLOT_ADDRESS + LARGE_IMAGE;
    const struct {
        const char* shows;
        uint32_t pieces;
        std::vector<uint32_t> rows;
        const char* failure;
    } cases[] = {
        {"a list looping to its end entry", PIECE_TABLE, {300 | 4u << 16, 0 | 5u << 16, 255 | 2u << 24},
         "frame list 1: the list at 0x800A7280 loops to entry 2, not one of its 2 before its end"},
        {"a list looping to entry 0", PIECE_TABLE, {300 | 4u << 16, 0 | 5u << 16, 255}, nullptr},
        {"a piece table the file ends within", file_end - 26 * 12, third_rows,
         "placed_records: the file ends within the 27 record(s) at 0x800A7CA8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(import_image("WSTAG805", mechanism_image(c.pieces, c.rows)), c.failure ? c.failure : "");
    }
}

// --- maps 0x2DD to 0x2DF: sprite records and the flame ----------------------------------------

enum : uint32_t { RECORDS = TABLES, PALETTE = TABLES + 0x400, FLAME = TABLES + 0x440 };

TEST_F(SpecialMapsImport, EachGateMapsSpriteRecordsAndFlameAreItsStageTasksTables) {
    const struct {
        const char* overlay;
        int32_t records;
        std::vector<routine_recipe> tasks; // the sprite task (TASK_1) and the other one, in creation order
    } cases[] = {
        {"WSTAG810", 62, {{TASK_1, {PALETTE, FLAME}, {}}, {TASK_2, {}, {}}}},
        {"WSTAG815", 5, {{TASK_2, {}, {}}, {TASK_1, {PALETTE, FLAME}, {}}}}, // the backdrop first
        {"WSTAG820", 4, {{TASK_1, {PALETTE, FLAME}, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overlay);
        const std::vector<routine_recipe>& tasks = c.tasks;
        std::vector<uint8_t> image = overlay_file(c.overlay, {RECORDS}, tasks, MANY_EVENTS);
        for (uint32_t n = 0; n < (uint32_t)c.records + 1; n++)
            put_words(image, RECORDS + 12 * n, {(uint32_t)(60 - n % 2 * 16) | (n == 1 ? 2u << 16 : 0u), 100 + n, 200 + 2 * n});
        put_words(image, PALETTE, {0 | 6u << 16, 1 | 6u << 16, 2 | 68u << 16, 1 | 4u << 16, 0 | 4u << 16, 255});
        put_words(image, FLAME, {300 | 18u << 16, 1 | 6u << 16, 255 | 999u << 16});
        ASSERT_EQ(import_image(c.overlay, image), "");
        const wstag_tables& t = *wstag_desc_named(c.overlay)->data;
        ASSERT_EQ(t.sprite_record_count, c.records);
        EXPECT_EQ(t.sprite_records[0].base_image, 60);
        EXPECT_EQ(t.sprite_records[1].base_image, 44);
        EXPECT_EQ(t.sprite_records[1].presence, 2);
        EXPECT_EQ(t.sprite_records[c.records - 1].x, 100 + c.records - 1);
        EXPECT_EQ(t.sprite_records[c.records - 1].y, 200 + 2 * (c.records - 1));
        const frame_list_entry* flame = t.frame_lists[WSTAG_LIST_FLAME];
        ASSERT_NE(flame, nullptr);
        EXPECT_EQ(flame[1].frame, 1);
        EXPECT_EQ(flame[2].duration, 999);
    }
}

// --- maps 0x26D and 0x2DB: the prop's and the two-piece animation's lists -------------------

// Where the lists lie: the prop's three (then its positions), or the animation's two; the routines
// of the prop and of the animation take the place of map 0x2D7's flame routines.
enum : uint32_t {
    PROP_TASK = FLAME_CONTAINER,
    PROP_LIST_0 = TABLES + 0x100,
    PROP_LIST_1 = TABLES + 0x120,
    PROP_LIST_2 = TABLES + 0x140,
    PROP_POSITIONS = TABLES + 0x160,
    PROP_HANDLERS = TABLES + 0x200,
    PAIR_CONSTRUCTOR = FLAME_TASK,
    PAIR_TASK = PIECE_ANIMATOR,
    PAIR_IMAGES = TABLES + 0x100,
    PAIR_ROWS = TABLES + 0x140,
};

// The sprite records (base image 28) and the sprite task's palette cycle and flame.
void put_sprites(std::vector<uint8_t>& image, uint32_t records) {
    for (uint32_t n = 0; n < records + 1; n++) put_words(image, RECORDS + 12 * n, {28, 108 + n, 324 + n});
    put_words(image, PALETTE, {0 | 6u << 16, 1 | 6u << 16, 2 | 68u << 16, 1 | 4u << 16, 0 | 4u << 16, 255});
    put_words(image, FLAME, {300 | 18u << 16, 1 | 6u << 16, 255 | 999u << 16});
}

struct prop_file {
    bool prop_created = true; // the stage task creates the prop after the sprite task
    std::vector<uint32_t> list_0 = {300 | 16u << 16, 72 | 4u << 16, 73 | 114u << 16, 255 | 999u << 16};
    uint32_t list_2 = PROP_LIST_2;
    std::vector<uint32_t> list_2_words = {76 | 6u << 16, 255 | 999u << 16};
    std::vector<uint32_t> list_1 = {300 | 16u << 16, 74 | 4u << 16, 75 | 14u << 16, 255 | 999u << 16};
};

std::vector<uint8_t> prop_image(const prop_file& f) {
    std::vector<routine_recipe> tasks = {{TASK_1, {PALETTE, FLAME}, {}}};
    if (f.prop_created) tasks.push_back({PROP_TASK, {PROP_LIST_0, PROP_LIST_1, f.list_2, PROP_POSITIONS}, {}});
    // Six events, each with its completion handler.
    std::vector<uint32_t> handlers;
    for (uint32_t n = 0; n < 6; n++) handlers.push_back(PROP_HANDLERS + 8 * n);
    std::vector<uint8_t> image =
        routines_file({"WSTAG750", OWN_STAGE_TASK, {RECORDS}, tasks, handlers, {}, MANY_EVENTS, LARGE_IMAGE});
    put_sprites(image, 1);
    put_words(image, PROP_LIST_0, f.list_0);
    put_words(image, PROP_LIST_1, f.list_1);
    put_words(image, f.list_2, f.list_2_words);
    put_words(image, PROP_POSITIONS, {320 | 186u << 16});
    return image;
}

struct pair_file {
    std::vector<uint32_t> constructor_tasks = {PAIR_TASK};
    std::vector<uint32_t> images = {52 | 6u << 16, 53 | 6u << 16, 54 | 6u << 16, 255 | 999u << 16};
    uint32_t rows_at = PAIR_ROWS;
    std::vector<uint32_t> rows = {0 | 6u << 16, 1 | 6u << 16, 2 | 6u << 16, 255 | 999u << 16};
};

std::vector<uint8_t> pair_image(const pair_file& f) {
    name_objects({{807, 0, PAIR_CONSTRUCTOR, 0}, {839, 0, PAIR_CONSTRUCTOR, 0}});
    // The countdown first, then the sprite task.
    std::vector<uint8_t> image =
        overlay_file("WSTAG800", {RECORDS}, {{TASK_2, {}, {}}, {TASK_1, {PALETTE, FLAME}, {}}}, MANY_EVENTS);
    put_sprites(image, 4);
    put_routine(image, {PAIR_CONSTRUCTOR, {}, f.constructor_tasks});
    put_routine(image, {PAIR_TASK, {PAIR_IMAGES, f.rows_at}, {}});
    put_words(image, PAIR_IMAGES, f.images);
    put_words(image, f.rows_at, f.rows);
    return image;
}

TEST_F(SpecialMapsImport, ThePropsListsAreTheStageTasksSecondTasksTables) {
    ASSERT_EQ(import_image("WSTAG750", prop_image({})), "");
    const wstag_tables& t = *wstag_desc_named("WSTAG750")->data;
    const std::vector<int16_t> lists[3] = {
        {300, 16, 72, 4, 73, 114, 255, 999}, {300, 16, 74, 4, 75, 14, 255, 999}, {76, 6, 255, 999}};
    for (int32_t n = 0; n < 3; n++)
        EXPECT_EQ(stage_list_entries(t.frame_lists[WSTAG_LIST_PROP_PIECES + n]), lists[n]) << "slot " << n;
    EXPECT_EQ(stage_list_entries(t.frame_lists[WSTAG_LIST_FLAME]), (std::vector<int16_t>{300, 18, 1, 6, 255, 999}));
}

TEST_F(SpecialMapsImport, TheTwoPieceAnimationsListsAreItsTasksTables) {
    ASSERT_EQ(import_image("WSTAG800", pair_image({})), "");
    const wstag_tables& t = *wstag_desc_named("WSTAG800")->data;
    EXPECT_EQ(stage_list_entries(t.frame_lists[WSTAG800_LIST_PAIR_IMAGES]),
              (std::vector<int16_t>{52, 6, 53, 6, 54, 6, 255, 999}));
    EXPECT_EQ(stage_list_entries(t.frame_lists[WSTAG800_LIST_PAIR_ROWS]),
              (std::vector<int16_t>{0, 6, 1, 6, 2, 6, 255, 999}));
    EXPECT_EQ(stage_list_entries(t.frame_lists[WSTAG_LIST_FLAME]), (std::vector<int16_t>{300, 18, 1, 6, 255, 999}));
}

TEST_F(SpecialMapsImport, PropOrAnimationListsOutOfPlaceOrFormFailByName) {
    prop_file no_prop, looping_first_prop, looping_prop, endless_prop;
    no_prop.prop_created = false;
    looping_first_prop.list_0 = {72 | 4u << 16, 73 | 114u << 16, 255};
    looping_prop.list_1 = {74 | 4u << 16, 255};
    endless_prop.list_2 = (uint32_t)WSTAG_SLOT_ADDRESS + LARGE_IMAGE - 8;
    endless_prop.list_2_words = {76 | 6u << 16, 77 | 6u << 16}; // the file ends before its end
    pair_file no_pair_task, looping_images, looping_rows, endless_rows;
    no_pair_task.constructor_tasks = {};
    looping_images.images = {52 | 6u << 16, 53 | 6u << 16, 255};
    looping_rows.rows = {0 | 6u << 16, 255};
    endless_rows.rows_at = (uint32_t)WSTAG_SLOT_ADDRESS + LARGE_IMAGE - 8;
    endless_rows.rows = {0 | 6u << 16, 1 | 6u << 16}; // the file ends before its end
    const struct {
        const char* shows;
        const char* overlay;
        std::vector<uint8_t> image;
        const char* failure;
    } cases[] = {
        {"a stage task creating no prop", "WSTAG750", prop_image(no_prop),
         "frame list 21: stage_task passes 1 routine(s) of the overlay, not 2"},
        {"the prop's first list ending as a looping one", "WSTAG750", prop_image(looping_first_prop),
         "frame list 21: the list at 0x800A7100 ends with (255, 0), not (255, 999)"},
        {"a prop list ending as a looping one", "WSTAG750", prop_image(looping_prop),
         "frame list 22: the list at 0x800A7120 ends with (255, 0), not (255, 999)"},
        {"a prop list without its end", "WSTAG750", prop_image(endless_prop),
         "frame list 23: the list at 0x800A7DD8 has no end (255) in the file"},
        {"a constructor creating no task", "WSTAG800", pair_image(no_pair_task),
         "frame list 1: object 807 constructor passes 0 routine(s) of the overlay, not 1"},
        {"a row list ending as a looping one", "WSTAG800", pair_image(looping_rows),
         "frame list 2: the list at 0x800A7140 ends with (255, 0), not (255, 999)"},
        {"an image list ending as a looping one", "WSTAG800", pair_image(looping_images),
         "frame list 1: the list at 0x800A7100 ends with (255, 0), not (255, 999)"},
        {"a row list without its end", "WSTAG800", pair_image(endless_rows),
         "frame list 2: the list at 0x800A7DD8 has no end (255) in the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(import_image(c.overlay, c.image), c.failure);
    }
}

}} // namespace
