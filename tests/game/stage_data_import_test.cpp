// The stage overlays' data and routines from the disc: synthetic overlay files whose
// stage_entry and stage_init stubs store a map's values and pointers into field_stage_info and
// call the field's function tables; the import reads them, checks them against the overlay's
// descriptor, converts the tables into the overlay's pool and binds its routines, and leaves an
// overlay that does not match unusable while every other map works.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "game/import_scope.h"
#include "game/stage_script_fixtures.h"
#include "runtime/core/arena.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "runtime/core/state_stream.h"
#include "runtime/core/tick.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_encounters.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/records.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_frame_list.h"
#include "src/wstag/wstag_import.h"
#include "support/game_disc.h"
#include "support/mips_assembler.h"
#include "support/game_data_report.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

using namespace stage_file;

stage_recipe wstag201_recipe() {
    stage_recipe r{};
    r.tiles = 1313, r.sprites = 0x5220000, r.texture = 1315, r.text_base = 218, r.start_x = 363, r.start_y = 645;
    r.tint[0] = r.tint[1] = r.tint[2] = 128;
    r.bank = 4, r.music = 0x60100000;
    r.second_pairs = {{31, 0x607C0000}};
    r.slots = {{0, 0x5220001}, {7, 0x5220002}};
    return r;
}

// Reads the recipe's stage_entry and stage_init as the import does.
::testing::AssertionResult read_stage(const stage_recipe& r, wstag_stage_code* stage) {
    std::vector<uint8_t> image = stage_image(r);
    char text[240] = "";
    if (wstag_stage_code_read(image.data(), IMAGE_BYTES, 0, ENTRY, {FIELD_TABLE_1, FIELD_TABLE_3}, stage, text,
                              sizeof text))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text;
}

// The values stage_init stores at offset of field_stage_info, in code order.
std::vector<uint32_t> stored_at(const wstag_stage_code& stage, uint32_t offset) {
    std::vector<uint32_t> values;
    for (const wstag_stage_store& s : stage.stores)
        if (s.offset == offset) values.push_back(s.value);
    return values;
}

class StageDataImport : public ::testing::Test {
protected:
    void SetUp() override { field_power_on(); }
    void TearDown() override { images.clear(); }
    bool import(const char* name, const stage_recipe& r, std::string* failure) {
        std::vector<uint8_t> image = stage_image(r);
        char text[240] = "";
        bool ok = wstag_import_overlay(*wstag_desc_named(name), image.data(), (uint32_t)image.size(), 0, r.entry, text,
                                       sizeof text);
        *failure = text;
        return ok;
    }
    static const uint8_t* image_of(uint32_t file_id, uint32_t* size) {
        auto it = images.find(file_id);
        if (it == images.end()) return nullptr;
        *size = (uint32_t)it->second.size();
        return it->second.data();
    }
    import_scope scope{{FIELD_TABLE_1, FIELD_TABLE_3}};
    std::string failure_;
    static std::map<uint32_t, std::vector<uint8_t>> images;
};
std::map<uint32_t, std::vector<uint8_t>> StageDataImport::images;

std::vector<uint16_t> list_of(const uint16_t* list) {
    std::vector<uint16_t> out;
    if (!list) return out;
    for (size_t i = 0;; i += 2) {
        out.push_back(list[i]);
        if (list[i] == 0xFFFF) return out;
        out.push_back(list[i + 1]);
    }
}

TEST_F(StageDataImport, Wstag200IsConvertedAndBound) {
    const struct {
        const char* shows;
        bool through_table, wide;
    } cases[] = {
        {"stage_init called directly, packed records", false, false},
        {"stage_init through the overlay's table, packed records", true, false},
        {"stage_init called directly, wide records", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        field_power_on();
        stage_recipe r = wstag200_recipe();
        r.init_through_table = c.through_table;
        r.wide = c.wide;
        std::string failure;
        // Loading restores the overlay's data as at start-up: the import comes after it here.
        overlay_load(2, 466, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
        ASSERT_TRUE(import("WSTAG200", r, &failure)) << failure;
        EXPECT_EQ(overlay_resolve(2, ENTRY), (void (*)())stage_entry);
        EXPECT_EQ(overlay_resolve(2, INIT), stage_init);
        EXPECT_EQ(overlay_resolve(2, STAGE_TASK), (void (*)())stage_task);
        gamestate_data.game_mode = 3;
        overlay_resolve(2, HANDLER_50)();
        EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x400D, 1), 1);
        EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x7401, 1), 1);
        overlay_resolve(2, HANDLER_52)();
        EXPECT_EQ(gamestate_data.game_mode, 4);

        // stage_init hands the field the converted tables.
        fake_field field;
        stage_init();
        const field_event_record* events = field_stage_info.events;
        ASSERT_NE(events, nullptr);
        EXPECT_EQ(events[0].id, 50);
        EXPECT_EQ(events[0].text_entry, 274u << 16 | 0x21);
        EXPECT_EQ(std::vector<int16_t>(events[0].script, events[0].script + 8),
                  std::vector<int16_t>(script_a.begin(), script_a.end()));
        EXPECT_EQ(events[1].id, 52);
        // A map change ends the copy: the event idles after it.
        EXPECT_EQ(std::vector<int16_t>(events[1].script, events[1].script + 7),
                  std::vector<int16_t>(script_b.begin(), script_b.begin() + 7));
        EXPECT_EQ(events[2].id, -1);
        const uint8_t* pieces = field_stage_info.map_sprites;
        ASSERT_NE(pieces, nullptr);
        EXPECT_EQ(pieces[2], 8);
        EXPECT_EQ(pieces[18 + 2], 9);
        EXPECT_EQ(pieces[36 + 2], 0) << "the end record is kept";
        EXPECT_EQ(pieces[18 + 10], 0x10 + 11);
        ASSERT_NE(field_stage_info.map_objects, nullptr);
        EXPECT_EQ(field_stage_info.map_objects[0], 0x5A);
        EXPECT_EQ(field_stage_info.map_objects[5 * 24 - 1], (5 * 24 - 1) ^ 0x5A) << "five records before the sheets";
        ASSERT_NE(field_stage_info.sprite_sheets, nullptr);
        EXPECT_EQ(field_stage_info.sprite_sheets[63], 0x80 + 63);
        const field_actor_placement* const* actors = field_stage_info.actors;
        ASSERT_NE(actors, nullptr);
        ASSERT_NE(actors[0], nullptr);
        EXPECT_EQ(actors[1], nullptr);
        EXPECT_EQ(actors[0]->kind, 77);
        EXPECT_EQ(actors[0]->sheet, 1);
        EXPECT_EQ(actors[0]->x, 120);
        EXPECT_EQ(actors[0]->y, 130);
        EXPECT_EQ(actors[0]->facing, 2);
        EXPECT_EQ(list_of(actors[0]->conditions), (std::vector<uint16_t>{0x400D, 0, 0xFFFF}));
        const field_talk_entry* talk = actors[0]->talk;
        ASSERT_NE(talk, nullptr);
        EXPECT_EQ(list_of(talk[0].conditions), (std::vector<uint16_t>{0x1234, 1, 0xFFFF}));
        EXPECT_EQ(list_of(talk[0].flags), (std::vector<uint16_t>{0x4001, 1, 0xFFFF}));
        EXPECT_EQ(talk[0].message, 7);
        EXPECT_EQ(talk[1].conditions, nullptr) << "the entry that ends the list";
        EXPECT_EQ(talk[1].message, 9);
        EXPECT_EQ(field_stage_info.tiles_file, 406);
    }
}

// Without events the first placement tells the form: a wide one has 0 where a packed one has
// its talk list and its position.
// A map_sprites table that the file ends before lies in the overlay's zero-filled part: the map
// opens with the end record alone; past the stage slot it is no table.
TEST_F(StageDataImport, MapSpritesPastTheFilesEndAreTheZeroFilledEndRecord) {
    overlay_load(2, 466, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    stage_recipe r = wstag200_recipe();
    r.pieces = BASE + IMAGE_BYTES + 0x10;
    std::string failure;
    ASSERT_TRUE(import("WSTAG200", r, &failure)) << failure;
    {
        fake_field field;
        stage_init();
        ASSERT_NE(field_stage_info.map_sprites, nullptr);
        const uint8_t* end = (const uint8_t*)field_stage_info.map_sprites;
        EXPECT_TRUE(std::all_of(end, end + 18, [](uint8_t b) { return b == 0; }));
        ASSERT_NE(field_stage_info.events, nullptr) << "the other tables are the file's";
        EXPECT_EQ(field_stage_info.events[0].id, 50);
    }
    r.pieces = ARENA_TIER2_SLOT + ARENA_TIER2_SLOT_SIZE - 16;
    EXPECT_FALSE(import("WSTAG200", r, &failure));
    EXPECT_EQ(failure, "stage_init: map_sprites is 0x800AB7F0, not an address in the file");
}

TEST_F(StageDataImport, AnOverlayWithoutEventsReadsItsActorsInTheirForm) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide records" : "packed records");
        stage_recipe r = wstag201_recipe();
        r.wide = wide;
        std::string failure;
        ASSERT_TRUE(import("WSTAG201", r, &failure)) << failure;
        const field_actor_placement* const* actors = wstag_desc_named("WSTAG201")->data->actors;
        ASSERT_NE(actors, nullptr);
        ASSERT_NE(actors[0], nullptr);
        EXPECT_EQ(actors[1], nullptr);
        EXPECT_EQ(actors[0]->kind, 77);
        EXPECT_EQ(actors[0]->x, 120);
        EXPECT_EQ(actors[0]->facing, 2);
        EXPECT_EQ(list_of(actors[0]->conditions), (std::vector<uint16_t>{0x400D, 0, 0xFFFF}));
        ASSERT_NE(actors[0]->talk, nullptr);
        EXPECT_EQ(actors[0]->talk[0].message, 7);
        EXPECT_EQ(list_of(actors[0]->talk[0].flags), (std::vector<uint16_t>{0x4001, 1, 0xFFFF}));
        EXPECT_EQ(actors[0]->talk[1].conditions, nullptr);
    }
}

// Without events the form is the one in which the whole actor list reads: its end, and every
// placement, list and talk pointer in the file. An actor at (0, 0) without a talk list, read
// packed, has zero words where a wide placement has its pointers' high halves.
TEST_F(StageDataImport, AnOverlayWithoutEventsTakesTheFormItsActorListReadsIn) {
    const struct {
        const char* shows;
        bool wide;
        uint16_t kind, sheet;
        uint32_t placement;
        const char* failure; // null: imported
    } cases[] = {
        {"packed, at (0, 0) without a talk list", false, 77, 1, PLACEMENT, nullptr},
        {"wide, at (0, 0) without a talk list", true, 77, 1, PLACEMENT, nullptr},
        {"packed, kind 0 on sheet 0 at (0, 0): both forms read", false, 0, 0, PLACEMENT,
         "actors: the list at 0x800A6600 reads whole both as packed and as wide records"},
        {"a placement outside the file: neither form reads", false, 77, 1, 0x800A7000,
         "actors: the list at 0x800A6600 reads whole neither as packed nor as wide records"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        stage_recipe r = wstag201_recipe();
        r.wide = c.wide;
        r.actor_x = r.actor_y = 0;
        r.actor_talks = false;
        r.actor_kind = c.kind;
        r.actor_sheet = c.sheet;
        r.placement = c.placement;
        std::string failure;
        EXPECT_EQ(import("WSTAG201", r, &failure), c.failure == nullptr) << failure;
        if (c.failure) {
            EXPECT_EQ(failure, c.failure);
            continue;
        }
        const field_actor_placement* const* actors = wstag_desc_named("WSTAG201")->data->actors;
        ASSERT_NE(actors, nullptr);
        ASSERT_NE(actors[0], nullptr);
        EXPECT_EQ(actors[1], nullptr);
        EXPECT_EQ(actors[0]->kind, 77);
        EXPECT_EQ(actors[0]->sheet, 1);
        EXPECT_EQ(actors[0]->x, 0);
        EXPECT_EQ(actors[0]->y, 0);
        EXPECT_EQ(actors[0]->facing, 2);
        EXPECT_EQ(actors[0]->talk, nullptr);
        EXPECT_EQ(list_of(actors[0]->conditions), (std::vector<uint16_t>{0x400D, 0, 0xFFFF}));
    }
}

// A table without an end runs to the next address the import knows of: every table's start
// and every script, routine, placement and list the conversion follows; the sprite sheets hold
// every record up to the next table, and at least the shadow's, the curtain's and those of the
// sheets the field creates actors with (the party's 0 to 3, the placed actors').
TEST_F(StageDataImport, TablesSizedByTheirRoomStopAtEveryAddressFollowed) {
    const struct {
        const char* shows;
        uint32_t sheets, script_b;
        uint16_t actor_sheet;
        ptrdiff_t object_bytes, sheet_bytes; // of the pool, up to the next table
    } cases[] = {
        // Four records before the encounters, the party's sheets reaching two past them.
        {"the sheets before the encounters", SHEETS, SCRIPT_B, 1, 5 * 24, 6 * 16},
        {"a script after the first three object records", SHEETS, OBJECTS + 3 * 24, 1, 3 * 24, 6 * 16},
        {"the sheets before the encounters, sheet 5 placed", SHEETS, SCRIPT_B, 5, 5 * 24, 8 * 16},
        // The map objects then run to the encounters, the sheets to the end of the file.
        {"the sheets the highest table", 0x800A6D00, SCRIPT_B, 1, 8 * 24, 14 * 16},
        {"the sheets the highest table, sheet 5 placed", 0x800A6D00, SCRIPT_B, 5, 8 * 24, 14 * 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        stage_recipe r = wstag200_recipe();
        r.sheets = c.sheets;
        r.script_b_at = r.events[1].script = c.script_b;
        r.actor_sheet = c.actor_sheet;
        std::string failure;
        ASSERT_TRUE(import("WSTAG200", r, &failure)) << failure;
        const wstag_tables& t = *wstag_desc_named("WSTAG200")->data;
        // The pool holds the pieces, the map objects, the actors, the sheets, then the scripts.
        EXPECT_EQ((const uint8_t*)t.actors - t.map_objects, c.object_bytes);
        EXPECT_EQ((const uint8_t*)t.scripts[0] - t.sprite_sheets, c.sheet_bytes);
        EXPECT_EQ(t.sprite_sheets[0], 0x80);
        EXPECT_EQ(t.sprite_sheet_records * 16, (uint32_t)c.sheet_bytes);
    }
}

// The field bounds the sheet numbers of the actors it creates by the imported table's records:
// one past them gives no sheet, with a line in the log.
TEST_F(StageDataImport, ActorsTakeOnlyTheImportedSheets) {
    stage_recipe r = wstag200_recipe();
    r.sheets = 0x800A6D00; // fourteen records to the end of the file
    std::string failure;
    overlay_load(2, 466, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    ASSERT_TRUE(import("WSTAG200", r, &failure)) << failure;
    fake_field field;
    stage_init();
    const auto* sheets = (const field_sprite_sheet*)field_stage_info.sprite_sheets;
    ASSERT_NE(sheets, nullptr);
    const struct {
        int32_t sheet;
        const field_sprite_sheet* want;
        bool logged;
    } cases[] = {{0, sheets + 2, false}, {3, sheets + 5, false}, {11, sheets + 13, false}, {12, nullptr, true},
                 {40, nullptr, true},    {-1, nullptr, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        testing::internal::CaptureStderr();
        field_actor* a = field_player_new(90, ACTOR_ID_CHARACTER, c.sheet, nullptr);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(a->sheet, c.want);
        EXPECT_EQ(log.find("is not in the sheet table: not drawn") != std::string::npos, c.logged) << log;
    }
}

// The talk list's end entry is taken for its message alone.
TEST_F(StageDataImport, TheTalkListsEndEntryKeepsOnlyItsMessage) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide records" : "packed records");
        stage_recipe r = wstag200_recipe();
        r.wide = wide;
        r.talk_end_flags = 0x12345678; // no list: nothing follows it
        std::string failure;
        ASSERT_TRUE(import("WSTAG200", r, &failure)) << failure;
        const field_talk_entry* talk = wstag_desc_named("WSTAG200")->data->actors[0]->talk;
        EXPECT_EQ(talk[1].conditions, nullptr);
        EXPECT_EQ(talk[1].flags, nullptr);
        EXPECT_EQ(talk[1].message, 9);
    }
}

TEST_F(StageDataImport, AlternativesAreFoundInCodeOrder) {
    std::string failure;
    ASSERT_TRUE(import("WSTAG201", wstag201_recipe(), &failure)) << failure;

    // A descriptor that lists three encounter tables chosen by game_mode.
    wstag_desc three = *wstag_desc_named("WSTAG201");
    three.init.tables |= WSTAG_ENCOUNTERS_THREE;
    stage_recipe r = wstag201_recipe();
    r.encounters = {ENCOUNTERS, ENCOUNTERS_2, ENCOUNTERS_3};
    wstag_stage_code stage;
    ASSERT_TRUE(read_stage(r, &stage));
    EXPECT_EQ(stored_at(stage, 0x20), (std::vector<uint32_t>{ENCOUNTERS, ENCOUNTERS_2, ENCOUNTERS_3}));
    EXPECT_EQ(stored_at(stage, 0x3C), (std::vector<uint32_t>{4, 31}));
    EXPECT_EQ(stage.stage_init, (uint32_t)INIT);
    EXPECT_EQ(stage.stage_task, (uint32_t)STAGE_TASK);
    char text[240] = "";
    EXPECT_TRUE(wstag_stage_code_check(three, stage, text, sizeof text)) << text;
    EXPECT_FALSE(wstag_stage_code_check(*wstag_desc_named("WSTAG201"), stage, text, sizeof text));
    EXPECT_STREQ(text, "stage_init: encounter_areas is set 3 time(s), not 1");
}

// An encounter table is converted with its areas, battle lists and battle entries, in either
// form of the overlay's records; a battle entry named twice is converted once.
TEST_F(StageDataImport, EncounterTablesAreConvertedWithTheirAreasAndBattleLists) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "packed");
        stage_recipe r = wstag200_recipe();
        r.wide = wide;
        std::string failure;
        ASSERT_TRUE(import("WSTAG200", r, &failure)) << failure;
        const wstag_tables& t = *wstag_desc_named("WSTAG200")->data;
        ASSERT_NE(t.encounter_areas, nullptr);
        EXPECT_EQ(t.encounter_areas, t.encounter_choices[0]);
        EXPECT_EQ(t.encounter_records[0], 1);
        const auto* e = (const field_encounter_record*)t.encounter_areas;
        EXPECT_EQ(e->key, 7);
        EXPECT_EQ(e->areas[1], nullptr);
        EXPECT_EQ(e->areas[2], nullptr);
        const field_encounter_area* area = e->areas[0];
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->rate_class, 2);
        ASSERT_NE(e->battle_list, nullptr);
        // The list runs up to the battle entries that follow it; its words after the two are holes.
        EXPECT_EQ(e->battle_list->count, wide ? 7 : 14);
        for (int32_t n = 2; n < e->battle_list->count; n++) EXPECT_EQ(e->battle_list->entries[n], nullptr) << n;
        const struct {
            const field_battle_entry* entry;
            int32_t battle, a, b;
        } entries[] = {
            {area->entries[0], 12, 3, 4}, {area->entries[1], 300, 5, 6}, {area->entries[6], 12, 3, 4},
            {area->entries[7], 300, 5, 6}, {e->battle_list->entries[0], 300, 5, 6}, {e->battle_list->entries[1], 12, 3, 4},
        };
        for (const auto& c : entries) {
            ASSERT_NE(c.entry, nullptr);
            EXPECT_EQ(c.entry->battle_id, c.battle);
            EXPECT_EQ(c.entry->params[0], c.a);
            EXPECT_EQ(c.entry->params[1], c.b);
        }
        EXPECT_EQ(area->entries[0], e->battle_list->entries[1]);
        // The tables lie in the live pool.
        EXPECT_GE((const uint8_t*)area, wstag_live_pool);
        EXPECT_LT((const uint8_t*)area, wstag_live_pool + WSTAG_POOL_BYTES);
    }
}

// Three tables chosen by game_mode keep their own record counts, and on entering the overlay
// field_find_entry reads each no further than them: a table of two records never yields what
// lies after it.
TEST_F(StageDataImport, EncounterTablesKeepTheirRecordCounts) {
    wstag_desc three = *wstag_desc_named("WSTAG200");
    three.init.tables |= WSTAG_ENCOUNTERS_THREE;
    stage_recipe r = wstag200_recipe();
    r.encounters = {0x800A6900, 0x800A6960, 0x800A6990};
    r.encounter_keys = {{7, 8}, {9}, {10}};
    std::vector<uint8_t> image = stage_image(r);
    char text[240] = "";
    ASSERT_TRUE(wstag_import_overlay(three, image.data(), IMAGE_BYTES, 0, ENTRY, text, sizeof text)) << text;
    const wstag_tables& t = *three.data;
    const int32_t counts[3] = {2, 1, 1};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(t.encounter_records[i], counts[i]) << "table " << i + 1;
        ASSERT_NE(t.encounter_choices[i], nullptr) << "table " << i + 1;
    }
    wstag_tables_enter(three);
    const struct {
        int table;
        int32_t key;
        int record; // -1: none
    } cases[] = {{0, 7, 0}, {0, 8, 1}, {0, 9, -1}, {0, 10, -1}, {1, 9, 0}, {1, 7, -1}, {2, 10, 0}};
    // What follows the first table in the pool, as a third record would lie, holds key 9.
    uint8_t* after = (uint8_t*)t.encounter_choices[0] + 2 * 48;
    ASSERT_LE(after + 48, wstag_live_pool + WSTAG_POOL_BYTES);
    const int32_t nine = 9;
    memcpy(after + 4, &nine, 4);
    for (const auto& c : cases) {
        const uint8_t* found = field_lookup_funcs.field_find_entry(t.encounter_choices[c.table], c.key);
        EXPECT_EQ(found, c.record < 0 ? nullptr : t.encounter_choices[c.table] + 48 * c.record)
            << "table " << c.table + 1 << ", key " << c.key;
    }
}

// An encounter table that breaks a bound makes its overlay unusable by name.
TEST_F(StageDataImport, AnEncounterTableOutOfBoundsFailsByName) {
    const struct {
        const char* shows;
        void (*change)(stage_recipe&);
        const char* failure;
    } cases[] = {
        {"an area outside the file", [](stage_recipe& r) { r.area = 0x80001000; },
         "encounter_areas (table 1): no whole record at 0x800A65C0, its pointers in the file"},
        {"an area's battle entry outside the file", [](stage_recipe& r) { r.area_entry_1 = 0x80002000; },
         "encounter_areas (table 1): the area at 0x800A6800 names 0x80002000, no battle entry in the file"},
        {"a record running into the actors",
         [](stage_recipe& r) {
             r.encounters = {ACTORS - 16};
             r.encounter_keys = {{}};
         },
         "encounter_areas (table 1): the record at 0x800A65F0 runs into the table at 0x800A6600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        stage_recipe r = wstag200_recipe();
        c.change(r);
        std::string failure;
        EXPECT_FALSE(import("WSTAG200", r, &failure));
        EXPECT_EQ(failure, c.failure);
    }
}

// The tables only an overlay's own routines read: a stage task that addresses its sprite records
// and creates two tasks, the first addressing a looping list, the second (a sprite task) its
// palette cycle and then its flame.
enum : uint32_t {
    ITEM_STAGE_TASK = 0x800A6A00,
    ITEM_TASK_1 = 0x800A6A80,
    ITEM_TASK_2 = 0x800A6AC0,
    ITEM_RECORDS = 0x800A6B00,
    ITEM_TILES = 0x800A6B20,
    ITEM_PALETTE = 0x800A6B40,
    ITEM_FLAME = 0x800A6B60,
};
struct item_fixture {
    int16_t tiles_end = 0, flame_end = 999;
    int16_t palette_third = 68; // the cycle's third duration
    bool task_1_addresses = true;
    int32_t start_x_fraction = 0; // of stage_init's start_x store
};

std::vector<uint8_t> item_image(const item_fixture& f) {
    stage_recipe r = wstag200_recipe();
    r.stage_task = ITEM_STAGE_TASK;
    r.start_x_fraction = f.start_x_fraction;
    std::vector<uint8_t> image = stage_image(r);
    code task;
    task.li(v0, ITEM_RECORDS);
    task.w.push_back(lw(v1, 0, v0));
    for (uint32_t routine : {ITEM_TASK_1, ITEM_TASK_2}) {
        task.li(a0, routine);
        task.w.push_back(lui(t0, hi(TASK_CREATE_SLOT)));
        task.w.push_back(lw(t0, lo(TASK_CREATE_SLOT), t0));
        task.w.push_back(jalr(ra, t0));
        task.w.push_back(nop());
    }
    task.w.push_back(jr(ra));
    task.w.push_back(nop());
    put_words(image, ITEM_STAGE_TASK, task.w);
    code one;
    if (f.task_1_addresses) one.li(a1, ITEM_TILES);
    one.w.push_back(jr(ra));
    one.w.push_back(nop());
    put_words(image, ITEM_TASK_1, one.w);
    code two;
    two.li(a1, ITEM_PALETTE);
    two.li(a1, ITEM_FLAME);
    two.w.push_back(jr(ra));
    two.w.push_back(nop());
    put_words(image, ITEM_TASK_2, two.w);
    put_words(image, ITEM_RECORDS, {0x00020000 | 40, 1000, 500, 0x00000000 | 41, 20, 30});
    put16(image, ITEM_TILES, {56, 60, 47, 6, 255, (uint16_t)f.tiles_end});
    put16(image, ITEM_PALETTE, {0, 6, 1, 6, 2, (uint16_t)f.palette_third, 1, 4, 0, 4, 255, 0});
    put16(image, ITEM_FLAME, {3, 4, 4, 4, 255, (uint16_t)f.flame_end});
    return image;
}

const wstag_item fixture_items[] = {
    {WSTAG_ITEM_SPRITE_RECORDS, "stage_task", 0, 0, 0, 2},
    {WSTAG_ITEM_LOOPING_LIST, "stage_task", 1, 0, WSTAG_LIST_TILES, 0},
    {WSTAG_ITEM_ONE_SHOT_LIST, "stage_task", 2, 1, WSTAG_LIST_FLAME, 0},
    {WSTAG_ITEM_START, "stage_init", 0, 0, 0, 0},
};

// Each item is found through the code of its routine or the task it creates, its end entry
// checked against its form and the sprite task's first table against the palette cycle; the
// start point is stage_init's (here the descriptor's own values, taken rather than checked),
// a coordinate that is no whole pixel failing.
TEST_F(StageDataImport, ItemsAreFoundThroughTheirRoutinesCode) {
    const struct {
        const char* shows;
        item_fixture fixture;
        const char* failure; // null: imported
        std::vector<wstag_item> items = {std::begin(fixture_items), std::end(fixture_items)};
    } cases[] = {
        {"found", {}, nullptr},
        {"a one-shot list ending as a looping one", {0, 0, 68, true},
         "frame list 0: the list at 0x800A6B60 ends with (255, 0), not (255, 999)"},
        {"a looping list ending as a one-shot one", {999, 999, 68, true},
         "frame list 3: the list at 0x800A6B20 ends with (255, 999), not (255, 0)"},
        {"the sprite task's first table not the palette cycle", {0, 999, 67, true},
         "frame list 0: the sprite task's first table at 0x800A6B40 is not its palette cycle"},
        {"the task addressing no table", {0, 999, 68, false},
         "frame list 3: stage_task task 1 addresses 0 table(s) of the file, not one at place 0"},
        {"a start x between two of the field's pixels", {0, 999, 68, true, 0x80},
         "start: stage_init writes start_x 256128, not a multiple of 256"},
        {"a created task's task named without its task", {},
         "frame list 3: stage_task names task 1 of a task but no task",
         {{WSTAG_ITEM_LOOPING_LIST, "stage_task", 0, 0, WSTAG_LIST_TILES, 0, 1}}},
    };
    wstag_desc d = *wstag_desc_named("WSTAG200");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        d.items = c.items.data();
        d.item_count = (int32_t)c.items.size();
        std::vector<uint8_t> image = item_image(c.fixture);
        char text[240] = "";
        const bool ok = wstag_import_overlay(d, image.data(), IMAGE_BYTES, 0, ENTRY, text, sizeof text);
        if (c.failure) {
            EXPECT_FALSE(ok);
            EXPECT_STREQ(text, c.failure);
            continue;
        }
        ASSERT_TRUE(ok) << text;
        const wstag_tables& t = *d.data;
        ASSERT_EQ(t.sprite_record_count, 2);
        ASSERT_NE(t.sprite_records, nullptr);
        const wstag_sprite_record want[2] = {{40, 2, 1000, 500}, {41, 0, 20, 30}};
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(t.sprite_records[i].base_image, want[i].base_image) << i;
            EXPECT_EQ(t.sprite_records[i].presence, want[i].presence) << i;
            EXPECT_EQ(t.sprite_records[i].x, want[i].x) << i;
            EXPECT_EQ(t.sprite_records[i].y, want[i].y) << i;
        }
        EXPECT_EQ(stage_list_entries(t.frame_lists[WSTAG_LIST_TILES]), (std::vector<int16_t>{56, 60, 47, 6, 255, 0}));
        EXPECT_EQ(stage_list_entries(t.frame_lists[WSTAG_LIST_FLAME]), (std::vector<int16_t>{3, 4, 4, 4, 255, 999}));
        EXPECT_EQ(t.frame_lists[WSTAG_LIST_BURST_PALETTE], nullptr);
        EXPECT_TRUE(t.start_known);
        EXPECT_EQ(t.start[0], 1000);
        EXPECT_EQ(t.start[1], 236);
        EXPECT_EQ(t.start[2], 1);
    }
}

// A start item takes what stage_init stores, where the descriptor's own start would fail.
TEST_F(StageDataImport, AStartItemTakesTheInitsStores) {
    static const wstag_item start_only[] = {{WSTAG_ITEM_START, "stage_init", 0, 0, 0, 0}};
    wstag_desc d = *wstag_desc_named("WSTAG200");
    stage_recipe r = wstag200_recipe();
    r.start_x = 640, r.start_y = 320, r.dir = 3;
    std::vector<uint8_t> image = stage_image(r);
    char text[240] = "";
    EXPECT_FALSE(wstag_import_overlay(d, image.data(), IMAGE_BYTES, 0, ENTRY, text, sizeof text));
    EXPECT_STREQ(text, "stage_init: start_x is 163840, not 256000");
    d.items = start_only;
    d.item_count = 1;
    ASSERT_TRUE(wstag_import_overlay(d, image.data(), IMAGE_BYTES, 0, ENTRY, text, sizeof text)) << text;
    EXPECT_TRUE(d.data->start_known);
    EXPECT_EQ(d.data->start[0], 640);
    EXPECT_EQ(d.data->start[1], 320);
    EXPECT_EQ(d.data->start[2], 3);
}

// The second sound pair in each shape stage_init may give it: both values of each field are
// found, in code order, and match the descriptor's pair whichever side comes first.
TEST_F(StageDataImport, TheSecondSoundPairIsFoundInEveryBranchShape) {
    const struct {
        const char* shows;
        decltype(stage_recipe::sound_shape) shape;
        std::vector<uint32_t> banks, music; // as found, in code order
        const char* wrong_bank;             // the failure with a second bank of 32
    } cases[] = {
        {"the second pair stored behind a branch", stage_recipe::SOUND_SECOND_BEHIND_BRANCH, {4, 31},
         {0x60100000, 0x607C0000}, "stage_init: sound_bank (its second value) is 32, not 31"},
        {"each value chosen by a branch before its one store", stage_recipe::SOUND_VALUE_BY_BRANCH, {4, 31},
         {0x60100000, 0x607C0000}, "stage_init: sound_bank (its second value) is 32, not 31"},
        {"a store in each side, the first pair's side first", stage_recipe::SOUND_STORE_IN_EACH_SIDE, {4, 31},
         {0x60100000, 0x607C0000}, "stage_init: sound_bank (its second value) is 32, not 31"},
        {"a store in each side, the second pair's side first", stage_recipe::SOUND_STORE_IN_EACH_SIDE_SECOND_FIRST,
         {31, 4}, {0x607C0000, 0x60100000}, "stage_init: sound_bank is 32, not 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        stage_recipe r = wstag200_recipe();
        r.sound_shape = c.shape;
        wstag_stage_code stage;
        ASSERT_TRUE(read_stage(r, &stage));
        EXPECT_EQ(stored_at(stage, 0x3C), c.banks);
        EXPECT_EQ(stored_at(stage, 0x40), c.music);
        char text[240] = "";
        EXPECT_TRUE(wstag_stage_code_check(*wstag_desc_named("WSTAG200"), stage, text, sizeof text)) << text;
        std::string failure;
        EXPECT_TRUE(import("WSTAG200", r, &failure)) << failure;

        // A second value that is not the descriptor's fails in every shape.
        r.second_pairs = {{32, 0x607C0000}};
        EXPECT_FALSE(import("WSTAG200", r, &failure));
        EXPECT_EQ(failure, c.wrong_bank);
    }
}

// Two map-object tables chosen by game_mode: each is converted up to the table after it.
TEST_F(StageDataImport, BothMapObjectTablesAreConverted) {
    static wstag_tables tables;
    wstag_desc two = *wstag_desc_named("WSTAG201");
    two.init.tables |= WSTAG_MAP_OBJECTS_TWO;
    two.data = &tables;
    stage_recipe r = wstag201_recipe();
    r.map_objects = {OBJECTS, OBJECTS_2};
    std::vector<uint8_t> image = stage_image(r);
    char failure[240] = "";
    testing::internal::CaptureStderr();
    bool ok = wstag_import_overlay(two, image.data(), IMAGE_BYTES, 0, ENTRY, failure, sizeof failure);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << failure;
    ASSERT_NE(tables.map_object_choices[0], nullptr);
    ASSERT_NE(tables.map_object_choices[1], nullptr);
    EXPECT_EQ(tables.map_objects, tables.map_object_choices[0]);
    EXPECT_EQ(tables.map_object_choices[0][0], 0x5A);
    EXPECT_EQ(tables.map_object_choices[1][0], 0x40 ^ 0x5A);
    // Two records fit before the second table, and two before the sprite sheets.
    EXPECT_EQ(tables.map_object_choices[0][47], 47 ^ 0x5A);
    EXPECT_EQ(tables.map_object_choices[1][47], (0x40 + 47) ^ 0x5A);
    EXPECT_EQ(tables.map_object_choices[1] - tables.map_object_choices[0], 48) << "the first holds two records";

    EXPECT_FALSE(import("WSTAG201", r, &failure_));
    EXPECT_EQ(failure_, "stage_init: map_objects is set 2 time(s), not 1");
}

TEST_F(StageDataImport, AnOverlayThatDiffersFromItsDescriptorFailsByName) {
    const struct {
        const char* name;
        void (*change)(stage_recipe& r);
        const char* failure;
    } cases[] = {
        {"tiles_file", [](stage_recipe& r) { r.tiles = 407; }, "stage_init: tiles_file is 407, not 406"},
        {"start", [](stage_recipe& r) { r.start_y = 237; }, "stage_init: start_y is 60672, not 60416"},
        {"tint", [](stage_recipe& r) { r.tint[3] = 1; }, "stage_init: tint is 84, 103, 150, 1, not 84, 103, 150, 0"},
        {"no second pair", [](stage_recipe& r) { r.second_pairs.clear(); },
         "stage_init: sound_bank is written 1 time(s), not 2"},
        {"second music", [](stage_recipe& r) { r.second_pairs = {{31, 0x60800000}}; },
         "stage_init: music (its second value) is 1619001344, not 1618739200"},
        {"slot", [](stage_recipe& r) { r.slots[1].second = 0x1970003; },
         "stage_init: field_set_map_data call 1 sets slot 7 to 0x1970003, not slot 7 to 0x1970002"},
        {"missing slot", [](stage_recipe& r) { r.slots.pop_back(); },
         "stage_init: slot 7 is not set (field_set_map_data is called 1 time(s))"},
        {"no new-map test", [](stage_recipe& r) { r.map_is_new = false; },
         "stage_init: field_map_is_new(0) is not called after the map-data slots"},
        {"two encounter tables", [](stage_recipe& r) { r.encounters = {ENCOUNTERS, ENCOUNTERS_2}; },
         "stage_init: encounter_areas is set 2 time(s), not 1"},
        {"null handler", [](stage_recipe& r) { r.events[0].handler = 0; },
         "events: event 50 has no completion handler, where one is listed"},
        {"event id", [](stage_recipe& r) { r.events[1].id = 53; }, "events: record 1 is event 53, not 52"},
        {"text file", [](stage_recipe& r) { r.events[0].text = 275u << 16 | 0x21; },
         "events: event 50's texts are in file 275, not 274"},
        {"constructor", [](stage_recipe& r) { r.events[1].constructor = 0x800A6200; },
         "events: event 52 has a constructor, where none is listed"},
        {"the file ends within the sheets", [](stage_recipe& r) { r.sheets = 0x800A6DA0; },
         "sprite_sheets: the file ends within 6 record(s) at 0x800A6DA0, which the actors use"},
        {"the file ends within a placed actor's sheet", [](stage_recipe& r) { r.sheets = 0x800A6D80, r.actor_sheet = 4; },
         "sprite_sheets: the file ends within 7 record(s) at 0x800A6D80, which the actors use"},
        {"entry outside the file", [](stage_recipe& r) { r.entry = 0x800A7600; },
         "stage_entry: 0x800A7600 is not in the file (0x800A5DE0..0x800A6DE0)"},
        {"a handler off a word", [](stage_recipe& r) { r.events[1].handler = HANDLER_52 + 2; },
         "roles: event 52 handler at 0x800A6172 is not a word of the file"},
        {"a handler outside the file", [](stage_recipe& r) { r.events[1].handler = 0x800A7000; },
         "roles: event 52 handler at 0x800A7000 is not a word of the file"},
        {"one address for two handlers", [](stage_recipe& r) { r.events[1].handler = HANDLER_50; },
         "roles: 0x800A6124 is both event 50 handler and event 52 handler"},
        {"the stage task the entry's init", [](stage_recipe& r) { r.stage_task = INIT; },
         "roles: 0x800A5F00 is both stage_init and stage_task"},
        {"no stage task", [](stage_recipe& r) { r.stage_task = 0; }, "roles: no address for stage_task"},
        {"events of neither form", [](stage_recipe& r) { r.event_stride = 28; },
         "events: the table at 0x800A6700 holds 2 event(s) and the end (id -1) in neither packed (20-byte) nor wide "
         "(40-byte) records"},
        {"an event more than listed", [](stage_recipe& r) { r.events.push_back({54, SCRIPT_A, 274u << 16, 0, 0}); },
         "events: the table at 0x800A6700 holds 2 event(s) and the end (id -1) in neither packed (20-byte) nor wide "
         "(40-byte) records"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stage_recipe r = wstag200_recipe();
        c.change(r);
        std::string failure;
        EXPECT_FALSE(import("WSTAG200", r, &failure));
        EXPECT_EQ(failure, c.failure);
    }
}

TEST_F(StageDataImport, OnlyTheFailingOverlaysMapIsUnusable) {
    stage_recipe broken = wstag200_recipe();
    broken.tiles = 407;
    images[466] = stage_image(broken);
    images[523] = stage_image(wstag202_recipe());
    field_map_table[0] = {0x200, 466, ENTRY};
    field_map_table[1] = {0x201, 523, 0x800A5E90};
    field_map_table[2] = {};
    overlay_load(2, 523, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    testing::internal::CaptureStderr();
    wstag_import_all(0, image_of);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("game data: 1 of 2 stage overlays are unusable: WSTAG200 (entering one of their maps stops the "
                       "game; --print-game-data or --trace tells what failed)\n"),
              std::string::npos)
        << log;
    ASSERT_EQ(wstag_unusable_count(), 1u);
    EXPECT_STREQ(wstag_unusable_name(0), "WSTAG200");
    EXPECT_STREQ(wstag_unusable_reason(0), "stage_init: tiles_file is 407, not 406");
    EXPECT_EQ(wstag_stages_usable(), 1u);

    // Map 0x201's overlay works.
    EXPECT_EQ(overlay_resolve(2, 0x800A5E90), (void (*)())stage_entry);
    {
        fake_field field;
        stage_init();
        EXPECT_EQ(field_stage_info.tiles_file, 824);
        ASSERT_NE(field_stage_info.events, nullptr);
        EXPECT_EQ(field_stage_info.events[0].id, 220);
        EXPECT_EQ(field_stage_info.events[0].completion, nullptr);
    }
    // Entering map 0x200 ends the game with what failed.
    overlay_load(2, 466, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    auto enter = (task_object * (*)(task_object*)) overlay_resolve(2, ENTRY);
    EXPECT_EXIT(enter(nullptr), ::testing::ExitedWithCode(PORT_EXIT_FATAL),
                "game data: WSTAG200 is unusable: stage_init: tiles_file is 407, not 406");
}

// However many overlays are unusable, the import logs one line with how many of those tried
// and the first three names; --trace adds a line each with what failed.
TEST_F(StageDataImport, OneLineNamesTheFirstUnusableOverlaysAndTraceTellsEach) {
    // The stage overlays of the game in the order of their rows, none with its file on the disc.
    std::vector<const overlay_desc*> overlays;
    for (uint32_t o = 0; o < game_overlay_count; o++)
        if (game_overlays[o].tier == 2 && wstag_desc_named(game_overlays[o].name)) overlays.push_back(&game_overlays[o]);
    ASSERT_GE(overlays.size(), 5u);
    const std::string end = " (entering one of their maps stops the game; --print-game-data or --trace tells what failed)\n";
    auto names = [&](size_t from, size_t to) {
        std::string text;
        for (size_t i = from; i < to; i++) text += std::string(i > from ? ", " : "") + overlays[i]->name;
        return text;
    };
    const struct {
        size_t unusable;
        bool trace;
        std::string line;
    } cases[] = {
        {0, false, ""},
        {1, false, "game data: 1 of 1 stage overlays are unusable: " + names(0, 1) + end},
        {3, false, "game data: 3 of 3 stage overlays are unusable: " + names(0, 3) + end},
        {5, false, "game data: 5 of 5 stage overlays are unusable: " + names(0, 3) + " and 2 more" + end},
        {5, true, "game data: 5 of 5 stage overlays are unusable: " + names(0, 3) + " and 2 more" + end},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.unusable) + (c.trace ? " traced" : ""));
        for (size_t i = 0; i < c.unusable; i++)
            field_map_table[i] = {(int32_t)(0x200 + i), (int32_t)overlays[i]->file_id, ENTRY};
        field_map_table[c.unusable] = {};
        port_trace = c.trace;
        testing::internal::CaptureStderr();
        wstag_import_all(0, image_of);
        const std::string log = testing::internal::GetCapturedStderr();
        port_trace = 0;
        ASSERT_EQ(wstag_unusable_count(), c.unusable);
        EXPECT_EQ(count_lines_containing(log, "stage overlays are unusable"), c.line.empty() ? 0 : 1) << log;
        if (!c.line.empty()) {
            EXPECT_NE(log.find("port: " + c.line), std::string::npos) << log;
        }
        for (size_t i = 0; i < c.unusable; i++) {
            char file[16];
            snprintf(file, sizeof file, "%u", overlays[i]->file_id);
            const std::string each = std::string("port: game data: ") + overlays[i]->name +
                                     " is unusable: file: file " + file + " was not read from the disc\n";
            EXPECT_EQ(log.find(each) != std::string::npos, c.trace) << each << log;
        }
    }
}

// The live pool holds one overlay's tables: entering an overlay gives it that overlay's.
TEST_F(StageDataImport, EnteringAnOverlayGivesTheLivePoolItsTables) {
    // Loading restores the overlays' data as at start-up: the imports come after it here, the
    // second leaving its own tables in the live pool.
    overlay_load(2, 466, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    std::string failure;
    ASSERT_TRUE(import("WSTAG200", wstag200_recipe(), &failure)) << failure;
    ASSERT_TRUE(import("WSTAG202", wstag202_recipe(), &failure)) << failure;
    memset(wstag_live_pool, 0xEE, WSTAG_POOL_BYTES); // what a visit of another map left there
    fake_field field;
    records_language = 0;
    gamestate_data.game_mode = 3;
    ASSERT_NE(stage_entry(field_owner_new(1)), nullptr);
    const field_event_record* events = field_stage_info.events;
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events[0].id, 50);
    ASSERT_NE(events[0].script, nullptr);
    EXPECT_EQ(std::vector<int16_t>(events[0].script, events[0].script + 8),
              std::vector<int16_t>(script_a.begin(), script_a.end()));
    ASSERT_NE(field_stage_info.map_sprites, nullptr);
    EXPECT_EQ(field_stage_info.map_sprites[2], 8);
    EXPECT_EQ(field_stage_info.actors[0]->kind, 77);
    EXPECT_EQ(list_of(field_stage_info.actors[0]->talk[0].flags), (std::vector<uint16_t>{0x4001, 1, 0xFFFF}));
}

// Entering an overlay without imported tables after one with them leaves nothing of the first:
// the pool is cleared, and the field's actors no longer go by the first one's sheet count.
TEST_F(StageDataImport, AnOverlayWithoutImportedTablesSeesNothingOfThePrevious) {
    overlay_load(2, 466, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    std::string failure;
    ASSERT_TRUE(import("WSTAG200", wstag200_recipe(), &failure)) << failure;
    fake_field field;
    records_language = 0;
    gamestate_data.game_mode = 3;
    ASSERT_NE(stage_entry(field_owner_new(1)), nullptr);
    ASSERT_NE(field_counted_sheets.records, 0u);
    const std::vector<uint8_t> cleared(WSTAG_POOL_BYTES, 0);
    ASSERT_NE(std::vector<uint8_t>(wstag_live_pool, wstag_live_pool + WSTAG_POOL_BYTES), cleared);

    overlay_load(2, 523, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0); // WSTAG202, not imported
    ASSERT_NE(stage_entry(field_owner_new(1)), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(wstag_live_pool, wstag_live_pool + WSTAG_POOL_BYTES), cleared);
    EXPECT_EQ(field_counted_sheets.sheets, nullptr);
    EXPECT_EQ(field_counted_sheets.records, 0u);
    EXPECT_EQ(field_stage_info.tiles_file, 824);
}

// Two descriptors that share one tables record cannot both be imported: the second fails by
// name and the first keeps its tables; importing the first again replaces its own.
TEST_F(StageDataImport, TwoOverlaysSharingOneTablesRecordFailByName) {
    overlay_load(2, 523, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    std::string failure;
    ASSERT_TRUE(import("WSTAG201", wstag201_recipe(), &failure)) << failure;
    const wstag_desc& wstag201 = *wstag_desc_named("WSTAG201");
    const field_actor_placement* const* actors = wstag201.data->actors;
    wstag_desc sharing = wstag201;
    sharing.name = "WSTAG202";
    stage_recipe other = wstag201_recipe();
    other.actor_kind = 78;
    std::vector<uint8_t> image = stage_image(other);
    char text[240] = "";
    EXPECT_FALSE(wstag_import_overlay(sharing, image.data(), IMAGE_BYTES, 0, ENTRY, text, sizeof text));
    EXPECT_STREQ(text, "tables: WSTAG202's tables record holds WSTAG201's imported tables");
    EXPECT_EQ(wstag201.data->actors, actors);
    memset(wstag_live_pool, 0xEE, WSTAG_POOL_BYTES);
    wstag_tables_enter(wstag201);
    ASSERT_NE(wstag201.data->actors[0], nullptr);
    EXPECT_EQ(wstag201.data->actors[0]->kind, 77);

    stage_recipe again = wstag201_recipe();
    again.actor_kind = 79;
    ASSERT_TRUE(import("WSTAG201", again, &failure)) << failure;
    wstag_tables_enter(wstag201);
    EXPECT_EQ(wstag201.data->actors[0]->kind, 79);
}

// A new import starts from the overlays' function tables as they were before the marks.
TEST_F(StageDataImport, ClearingTheMarksGivesBackTheOverlaysFunctionTables) {
    overlay_desc* wstag200 = overlay_named("WSTAG200");
    const host_fn* before = wstag200->functions;
    uint64_t count = wstag200->function_count;
    stage_recipe broken = wstag200_recipe();
    broken.tiles = 407;
    images[466] = stage_image(broken);
    field_map_table[0] = {0x200, 466, ENTRY};
    field_map_table[1] = {};
    testing::internal::CaptureStderr();
    wstag_import_all(0, image_of);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(wstag_unusable_count(), 1u);
    EXPECT_NE(wstag200->functions, before) << "the mark's entry";
    wstag_unusable_clear();
    EXPECT_EQ(wstag_unusable_count(), 0u);
    EXPECT_EQ(wstag200->functions, before);
    EXPECT_EQ(wstag200->function_count, count);
}

// Script objects whose routines no overlay implements: one line counts them, naming the first
// three; --trace adds a line each.
TEST_F(StageDataImport, ScriptObjectsNoOverlayImplementsAreCountedInOneLine) {
    images[466] = stage_image(wstag200_recipe());
    field_map_table[0] = {0x200, 466, ENTRY};
    field_map_table[1] = {};
    // Objects 897 to 899 are no overlay's (the ids end at 855); WSTAG310 implements both routines
    // of 831 and 832; 803's routine is the field's own.
    field_script_objects[0] = {899, 0, 0x800A6300, 0x800A6340};
    field_script_objects[1] = {831, 0, 0x800A6380, 0x800A63C0};
    field_script_objects[2] = {832, 0, 0x800A6380, 0};
    field_script_objects[3] = {803, 0, 0x87654321, 0};
    field_script_objects[4] = {898, 0, 0x800A6400, 0};
    field_script_objects[5] = {897, 0, 0, 0x800A6440};
    field_script_objects[6] = {};
    const std::string each[] = {
        "game data: script object 899: its constructor at 0x800A6300 is no stage script's routine",
        "game data: script object 899: its command at 0x800A6340 is no stage script's routine",
        "game data: script object 898: its constructor at 0x800A6400 is no stage script's routine",
        "game data: script object 897: its command at 0x800A6440 is no stage script's routine",
    };
    const std::string counted =
        "port: game data: 4 script-object routines in the stage slot are no stage script's routine: object 899's "
        "constructor at 0x800A6300, object 899's command at 0x800A6340, object 898's constructor at 0x800A6400 and "
        "1 more (--trace names each)\n";
    for (int traced : {0, 1}) {
        SCOPED_TRACE(traced ? "traced" : "not traced");
        port_trace = traced;
        testing::internal::CaptureStderr();
        wstag_import_all(0, image_of);
        std::string log = testing::internal::GetCapturedStderr();
        port_trace = 0;
        EXPECT_EQ(wstag_unusable_count(), 0u) << log;
        EXPECT_EQ(count_lines_containing(log, "script-object routines"), 1) << log;
        EXPECT_NE(log.find(counted), std::string::npos) << log;
        for (const std::string& line : each) EXPECT_EQ(count_lines_containing(log, line), traced) << line << "\n" << log;
        for (const char* id : {"object 831", "object 832", "object 803"})
            EXPECT_EQ(count_lines_containing(log, id), 0) << id << "\n" << log;
    }
}


// The field's transport calls event 8000's constructor of WSTAG745 and WSTAG746 at 0x800A6024:
// their event records must put it there.
TEST_F(StageDataImport, TheTransportsConstructorIsAtItsFixedAddress) {
    static wstag_tables tables[5]; // one per case: a tables record serves one overlay
    static const wstag_event transport_event = {8000, 0, true, false, {}, {}, WSTAG_NO_MODE};
    const struct {
        const char* overlay;
        uint32_t constructor;
        const char* failure; // null: imported
    } cases[] = {
        {"WSTAG745", 0x800A6024, nullptr},
        {"WSTAG746", 0x800A6024, nullptr},
        {"WSTAG745", 0x800A6028,
         "events: event 8000's constructor is at 0x800A6028, not at 0x800A6024 where the field's transport calls it"},
        {"WSTAG746", 0x800A6200,
         "events: event 8000's constructor is at 0x800A6200, not at 0x800A6024 where the field's transport calls it"},
        {"WSTAG201", 0x800A6200, nullptr}, // another overlay keeps its constructors anywhere
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.overlay) + " " + std::to_string(c.constructor));
        wstag_desc d = *wstag_desc_named("WSTAG201");
        d.name = c.overlay;
        d.events = &transport_event;
        d.event_count = 1;
        d.data = &tables[&c - cases];
        stage_recipe r = wstag201_recipe();
        r.events = {{8000, 0, 0, c.constructor, 0}};
        std::vector<uint8_t> image = stage_image(r);
        char failure[240] = "";
        testing::internal::CaptureStderr();
        bool ok = wstag_import_overlay(d, image.data(), IMAGE_BYTES, 0, ENTRY, failure, sizeof failure);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.failure == nullptr) << failure;
        if (c.failure) EXPECT_STREQ(failure, c.failure);
        else EXPECT_EQ(d.data->scripts[0], nullptr) << "a constructed event has no script";
    }
}

// --print-game-data lists the overlays the start-up's import left unusable with what failed:
// WSTAG200's stub stores another tiles_file, WSTAG202 matches, the other overlays' files are
// no stage scripts at all.
TEST_F(StageDataImport, ThePrintedReportListsTheUnusableOverlays) {
    stage_recipe broken = wstag200_recipe();
    broken.tiles = 407;
    stage_recipe wstag202 = wstag202_recipe();
    wstag202.entry = 0x800A5E30; // the disc's map table's entry of map 0x201
    game_disc_recipe recipe;
    recipe.files = game_disc_overlay_files(1, 1);
    for (game_disc_file& f : recipe.files) {
        if (f.id == 466) f.data = stage_image(broken);
        if (f.id == 523) f.data = stage_image(wstag202);
    }
    game_disc disc = game_disc_build_bootable(recipe);
    game_power_on();
    game_disc_insert(disc);
    wstag_field_table_addresses = {}; // the disc's field_funcs item gives them
    std::string report, log;
    EXPECT_EQ(printed_game_data(&report, &log), 0) << "an unusable overlay does not fail the report";
    game_data_report doc(report);
    // The one overlay imported is counted; every other is listed with what failed, and the
    // log's one line counts them all.
    const json_node* overlays = port_json_get(doc.root, "stage_overlays");
    EXPECT_EQ(number_of(overlays, "usable"), 1);
    const json_node* unusable = port_json_get(overlays, "unusable");
    ASSERT_NE(unusable, nullptr) << report;
    std::map<std::string, std::string> reasons;
    for (size_t i = 0; i < unusable->count; i++)
        reasons[text_of(&unusable->children[i], "name")] = text_of(&unusable->children[i], "reason");
    EXPECT_EQ(reasons.size(), unusable->count) << "each overlay once";
    EXPECT_EQ(reasons["WSTAG200"], "stage_init: tiles_file is 407, not 406");
    EXPECT_EQ(reasons["WSTAG201"].substr(0, 6), "stage_") << reasons["WSTAG201"];
    EXPECT_EQ(reasons.count("WSTAG202"), 0u);
    const std::string counted = "game data: " + std::to_string(unusable->count) + " of " +
                                std::to_string(unusable->count + 1) + " stage overlays are unusable: ";
    EXPECT_EQ(count_lines_containing(log, counted), 1) << log;
    EXPECT_EQ(count_lines_containing(log, " is unusable: "), 0) << "what failed is in the report\n" << log;
    // The overlay imported is listed with the addresses its routines were bound to; one left
    // unusable is not.
    const json_node* stages = port_json_get(doc.root, "stages");
    ASSERT_NE(stages, nullptr) << report;
    const json_node* wstag202_stage = nullptr;
    for (size_t i = 0; i < stages->count; i++) {
        EXPECT_NE(text_of(&stages->children[i], "name"), "WSTAG200");
        if (text_of(&stages->children[i], "name") == "WSTAG202") wstag202_stage = &stages->children[i];
    }
    ASSERT_NE(wstag202_stage, nullptr) << report;
    const json_node* roles = port_json_get(wstag202_stage, "roles");
    EXPECT_EQ(text_of(roles, "stage_entry"), "0x800A5E30");
    EXPECT_EQ(text_of(roles, "stage_init").substr(0, 6), "0x800A") << "a routine of the stage slot";
}

// In a process of its own, as the program does it: the import before the start-up snapshot,
// then visits of the map. A piece moved during one visit is back at its imported place on the
// next, and on the next after loading a state saved during the visit, since every load
// restores the overlay's data as the snapshot holds it.
TEST(StageDataImportSnapshot, AMovedPieceIsBackOnTheNextVisit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, whose snapshot is not taken yet
    auto visits = [] {
        wstag_field_table_addresses = {FIELD_TABLE_1, FIELD_TABLE_3};
        std::vector<uint8_t> image = stage_image(wstag200_recipe());
        char failure[240] = "";
        if (!wstag_import_overlay(*wstag_desc_named("WSTAG200"), image.data(), IMAGE_BYTES, 0, ENTRY, failure,
                                  sizeof failure)) {
            fprintf(stderr, "import: %s\n", failure);
            exit(1);
        }
        field_power_on(); // takes the snapshot
        const wstag_desc& d = *wstag_desc_named("WSTAG200");
        // A visit loads the overlay, and stage_entry gives the live pool its imported tables.
        auto visit = [&d] {
            overlay_load(2, 466, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
            wstag_tables_enter(d);
        };
        visit();
        auto* piece = const_cast<uint8_t*>(wstag_desc_named("WSTAG200")->data->map_sprites);
        int16_t x = (int16_t)(piece[10] | piece[11] << 8);
        piece[10] = 0x34, piece[11] = 0x12; // the piece moves to x 0x1234
        overlay_load(2, 523, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
        visit();
        piece = const_cast<uint8_t*>(wstag_desc_named("WSTAG200")->data->map_sprites);
        int16_t back = (int16_t)(piece[10] | piece[11] << 8);

        // A state saved while the piece is moved, loaded during another map's visit.
        piece[10] = 0x78, piece[11] = 0x06;
        state_stream saved{};
        overlay_state(&saved);
        overlay_load(2, 523, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
        memset(wstag_live_pool, 0, WSTAG_POOL_BYTES); // another overlay's tables
        saved.loading = 1;
        overlay_state(&saved);
        free(saved.data);
        piece = const_cast<uint8_t*>(wstag_desc_named("WSTAG200")->data->map_sprites);
        int16_t in_state = (int16_t)(piece[10] | piece[11] << 8);
        overlay_load(2, 523, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
        visit();
        piece = const_cast<uint8_t*>(wstag_desc_named("WSTAG200")->data->map_sprites);
        int16_t after_state = (int16_t)(piece[10] | piece[11] << 8);
        fprintf(stderr, "piece x %d imported, %d on the next visit, %d in the loaded state, %d on the visit after\n", x,
                back, in_state, after_state);
        exit(0);
    };
    EXPECT_EXIT(visits(), ::testing::ExitedWithCode(0),
                "piece x 3083 imported, 3083 on the next visit, 1656 in the loaded state, 3083 on the visit after");
}

}} // namespace
