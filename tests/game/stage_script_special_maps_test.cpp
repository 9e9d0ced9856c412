// The stage scripts of maps 0x2D7, 0x2DC and 0x2DD to 0x2DF, checked against their tables as they
// are written: what each init writes (the music by game mode, the map variant's slot), the events
// and what their completions do, the events each stage task starts, and the map variant's switch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "game/stage_script_fixtures.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_encounters.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/records.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_registry.h"

namespace { namespace QLM_UNIT {

// Each overlay's init: start (x, y) or -1 for "the overlay's data"; slots (slot, entry) in call order.
struct init_row {
    const char* overlay;
    int32_t map, disc_file;
    int32_t tiles_file, sprites_entry, texture_file, text_base;
    int32_t start_x, start_y;
    uint8_t tint[4];
    int32_t sound_bank, music;
    bool map_objects, encounters;
    std::vector<std::pair<int32_t, int32_t>> slots;
    int32_t places;
};
const init_row init_table[] = {
    {"WSTAG780", 0x2d7, 489, 0x1c4, 0x1c50000, 0x320, 246, -1, -1, {0, 0, 0, 0}, 41, 0x60a40000, false, false,
     {{0, 0x1c50001}}, 3},
    {"WSTAG805", 0x2dc, 1639, 0x671, 0x6720000, 0x670, 246, -1, -1, {128, 128, 128, 0}, 13, 0x60340000, false, true,
     {{0, 0x6720001}}, 3},
    // A visit in variant 0: slot 7 follows field_map_is_new.
    {"WSTAG810", 0x2dd, 1643, 0x6ec, 0x6ed0000, 0x6eb, 0xf6, 784, 504, {0, 0, 0, 0}, 28, 0x60700000, true, true,
     {{0, 0x6ed0001}, {4, 0x6ed0002}}, 65},
    {"WSTAG815", 0x2de, 1647, 0, 0x7760000, 0x774, 0xf6, 980, 827, {0, 0, 0, 0}, 28, 0x60700000, true, true,
     {{0, 0x7760001}, {7, 0x7760004}}, 7},
    {"WSTAG820", 0x2df, 1651, 0x714, 0x7150000, 0x713, 0xf6, 583, 396, {0, 0, 0, 0}, 68, 0x61100001, true, true,
     {{0, 0x7150001}, {7, 0x7150002}}, 5},
};

// Each overlay's events in table order: id, text file (0: none), the flags its completion sets,
// the game_mode it stores (-1: none), and whether a routine constructs it instead of a script.
struct event_row {
    int32_t id, text_file;
    std::vector<int32_t> flags;
    int32_t game_mode;
    bool constructed;
};
struct overlay_events {
    const char* overlay;
    std::vector<event_row> events;
};
const overlay_events event_table[] = {
    {"WSTAG780",
     {{0, 0x14a, {}, 0, false}, {684, 0x14a, {}, -1, false}, {742, 0x14a, {}, -1, false},
      {885, 0x14a, {0x4066}, -1, false}, {971, 0x14a, {}, -1, false}, {1500, 0x14a, {}, 45, false}}},
    {"WSTAG805", {{880, 0x151, {0x4046, 0x7400}, -1, false}, {881, 0x151, {0x8af0}, -1, false}, {882, 0x151, {0x4065}, -1, false}}},
    {"WSTAG810",
     {{990, 0x151, {0x406d, 0x1c3a}, -1, false}, {1000, 0x151, {0x406e, 0x1c3b}, -1, false},
      {1010, 0x151, {0x406f, 0x1c3c}, -1, false}, {1035, 0x151, {}, 41, false}, {9000, 0, {}, -1, true},
      {9001, 0, {}, -1, true}}},
    {"WSTAG815",
     {{1020, 0x151, {0x4070, 0x7400}, -1, false}, {1030, 0x151, {0x4071, 0x7400}, -1, false},
      {1040, 0x151, {0x4072}, -1, false}, {1041, 0x151, {0x40a9}, -1, false}, {1050, 0x151, {0x4073, 0x7401}, -1, false}}},
    {"WSTAG820", {{1060, 0x151, {0x4074, 0x7400}, -1, false}, {1070, 0x151, {0x4075}, -1, false}, {1080, 0x151, {0x7401}, 43, false}}},
};

// The stage task's first frame: in that game mode with those flags set (all others clear), the
// event it starts into its place (-1: none).
const stage_start_case start_cases[] = {
    {"WSTAG780", 0, {}, 0, 0},
    {"WSTAG780", 23, {}, 684, 0},
    {"WSTAG780", 27, {}, 742, 0},
    {"WSTAG780", 32, {}, 885, 0},
    {"WSTAG780", 39, {}, 971, 0},
    {"WSTAG780", 43, {}, 1500, 0},
    {"WSTAG780", 1, {}, -1, 0},
    {"WSTAG780", 22, {}, -1, 0},
    {"WSTAG780", 28, {}, -1, 0},
    {"WSTAG780", 44, {}, -1, 0},
    {"WSTAG805", 0, {}, 880, 2},
    {"WSTAG805", 0, {0x4064, 0x4065}, 880, 2},
    {"WSTAG805", 0, {0x4046}, 881, 2},
    {"WSTAG805", 0, {0x4046, 0x4065}, 881, 2},
    {"WSTAG805", 0, {0x4046, 0x4064}, -1, 2},
    {"WSTAG805", 0, {0x4048}, 882, 2},
    {"WSTAG805", 0, {0x4048, 0x4064}, 882, 2},
    {"WSTAG805", 0, {0x4048, 0x4065}, -1, 2},
    {"WSTAG805", 0, {0x4048, 0x4046}, -1, 2},
    {"WSTAG805", 0, {0x4048, 0x4046, 0x4064}, -1, 2},
    {"WSTAG805", 0, {0x4048, 0x4046, 0x4065}, -1, 2},
    {"WSTAG805", 0, {0x4048, 0x4046, 0x4064, 0x4065}, -1, 2},
    {"WSTAG810", 0, {}, -1, 0},
    {"WSTAG810", 40, {0x6028}, -1, 0},
    {"WSTAG810", 41, {}, -1, 0},
    {"WSTAG815", 0, {0x4072}, 1041, 6},
    {"WSTAG815", 0, {0x4072, 0x40a9}, -1, 6},
    {"WSTAG815", 0, {0x40a9}, -1, 6},
    {"WSTAG815", 0, {}, -1, 6},
    {"WSTAG820", 41, {}, 1060, 0},
    {"WSTAG820", 41, {0x4075}, 1060, 0},
    {"WSTAG820", 41, {0x4074}, 1070, 0},
    {"WSTAG820", 41, {0x4074, 0x4075}, -1, 0},
    {"WSTAG820", 40, {}, -1, 0},
    {"WSTAG820", 42, {}, -1, 0},
    {"WSTAG820", 0, {}, -1, 0},
};

// WSTAG780's music in a game mode, as its table gives it: 0x60a40000 | n.
const struct {
    int32_t game_mode, music;
} music_cases[] = {
    {0, 0x60a40000},  {26, 0x60a40000}, {27, 0x60a40001}, {28, 0x60a40000}, {31, 0x60a40000}, {32, 0x60a40002},
    {33, 0x60a40000}, {38, 0x60a40000}, {39, 0x60a40003}, {40, 0x60a40000}, {45, 0x60a40000},
};

// Marker tables for WSTAG810's two map-object tables.
const uint8_t first_objects[1] = {0x31}, second_objects[1] = {0x32};

class SpecialMapTables : public ::testing::Test {
protected:
    void SetUp() override { field_power_on(); }
    void TearDown() override { field_power_on(); }
};

// Gives the loaded overlay the two marker map-object tables.
void put_marker_objects(const wstag_desc* d) {
    d->data->map_object_choices[0] = first_objects;
    d->data->map_object_choices[1] = second_objects;
}

task_object* enter(const char* overlay, int32_t game_mode) {
    return stage_script_enter(overlay, game_mode, 0, put_marker_objects);
}

const field_event_record* event_record(int32_t id) {
    for (const field_event_record* e = field_stage_info.events; e && e->id != -1; e++)
        if (e->id == id) return e;
    return nullptr;
}

TEST_F(SpecialMapTables, EachOverlayIsItsMapsOverlayAndHasItsDiscFile) {
    for (const init_row& r : init_table) {
        expect_stage_script_of_map(r.overlay, r.disc_file, r.map);
    }
}

TEST_F(SpecialMapTables, EachInitWritesItsTableForEveryLanguage) {
    for (const init_row& r : init_table) {
        for (int32_t language : {0, 3, 6}) {
            const bool from_data = r.start_x < 0;
            const bool variant = std::string(r.overlay) == "WSTAG810";
            stage_init_expectation want{r.places,
                                        r.tiles_file,
                                        r.sprites_entry,
                                        r.texture_file,
                                        r.text_base,
                                        from_data ? STAGE_SCRIPT_START_X : r.start_x,
                                        from_data ? STAGE_SCRIPT_START_Y : r.start_y,
                                        from_data ? STAGE_SCRIPT_START_DIR : 0};
            memcpy(want.tint, r.tint, 4);
            stage_init_tables_of(want, r);
            if (variant) want.map_objects = first_objects;
            want.calls = stage_map_data_calls(r.slots);
            if (variant) want.calls.push_back({"field_set_map_data", 7, 0x6ed0003});
            expect_stage_init(r.overlay, language, want, put_marker_objects);
        }
    }
}

TEST_F(SpecialMapTables, TheFloorMapsMusicByGameMode) {
    for (const auto& c : music_cases) {
        field_power_on();
        fake_field field;
        ASSERT_NE(enter("WSTAG780", c.game_mode), nullptr);
        EXPECT_EQ(field_stage_info.music, c.music) << "game mode " << c.game_mode;
    }
}

TEST_F(SpecialMapTables, EachEventHasItsTextAndItsCompletionDoesWhatItsTableSays) {
    for (const overlay_events& o : event_table) {
        field_power_on();
        ASSERT_NE(enter(o.overlay, 99), nullptr);
        size_t n = 0;
        for (const field_event_record* e = field_stage_info.events; e && e->id != -1; e++, n++) {
            SCOPED_TRACE(std::string(o.overlay) + " event " + std::to_string(e->id));
            ASSERT_LT(n, o.events.size());
            const event_row& want = o.events[n];
            EXPECT_EQ(e->id, want.id);
            EXPECT_EQ(e->constructor != nullptr, want.constructed);
            if (!want.constructed) {
                EXPECT_NE(e->script, nullptr) << "the imported script";
            }
            EXPECT_EQ(e->text_entry, want.text_file ? (uint32_t)want.text_file << 16 | (uint32_t)(STAGE_SCRIPT_TEXT_ENTRY + n) : 0u);
        }
        EXPECT_EQ(n, o.events.size()) << o.overlay;
        expect_stage_completions(o.overlay, o.events);
    }
}

TEST_F(SpecialMapTables, EachStageTaskStartsTheEventOfItsModeAndFlags) {
    for (const stage_start_case& c : start_cases) {
        SCOPED_TRACE(stage_start_case_name(c));
        task_object* task = expect_stage_start(c, put_marker_objects);
        if (task && c.event < 0) {
            EXPECT_EQ(field_place(task, c.place), nullptr);
        }
    }
}

// Map 0x2DD's variant: the constructor of event 9000 or 9001 in a variant, and what it leaves:
// the slot-7 call (0: none), the map-object table and the variant.
const struct {
    int32_t event, variant_before;
    int32_t slot_7_entry;
    const uint8_t* objects_after; // null: left as the init set it
    int32_t variant_after;
} variant_cases[] = {
    {9000, 0, 0, nullptr, 0},
    {9001, 0x20, 0, nullptr, 0x20},
    {9001, 0, 0x6ed0004, second_objects, 0x20},
    {9000, 0x20, 0x6ed0003, first_objects, 0},
};

TEST_F(SpecialMapTables, TheVariantEventsSwitchOnlyFromTheOtherVariant) {
    for (const auto& c : variant_cases) {
        SCOPED_TRACE("event " + std::to_string(c.event) + " in variant " + std::to_string(c.variant_before));
        field_power_on();
        gamestate_data.new_map = 0;
        gamestate_data.map_variant = c.variant_before;
        ASSERT_NE(enter("WSTAG810", 0), nullptr);
        ASSERT_EQ(gamestate_data.map_variant, c.variant_before) << "a return to the map keeps its variant";
        const uint8_t* objects_before = field_stage_info.map_objects;
        const field_event_record* e = event_record(c.event);
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->constructor, nullptr);
        fake_field field;
        task_object event{};
        EXPECT_EQ(e->constructor(&event), nullptr) << "no task";
        std::vector<fake_field_call> expected;
        if (c.slot_7_entry) expected.push_back({"field_set_map_data", 7, c.slot_7_entry});
        EXPECT_EQ(field.calls, expected);
        EXPECT_EQ(field_stage_info.map_objects, c.objects_after ? c.objects_after : objects_before);
        EXPECT_EQ(gamestate_data.map_variant, c.variant_after);
    }
}

// Entering the map: a new visit starts in variant 0 whatever the word holds; a return (after a
// battle or a menu) keeps variant 0x20.
const struct {
    int32_t new_map, variant_before;
    int32_t slot_7_entry;
    const uint8_t* objects;
    int32_t variant_after;
} entry_cases[] = {
    {1, 0x20, 0x6ed0003, first_objects, 0},
    {1, 0, 0x6ed0003, first_objects, 0},
    {0, 0, 0x6ed0003, first_objects, 0},
    {0, 0x20, 0x6ed0004, second_objects, 0x20},
};

TEST_F(SpecialMapTables, ANewVisitStartsInTheFirstVariantAndAReturnKeepsTheSecond) {
    for (const auto& c : entry_cases) {
        SCOPED_TRACE("new map " + std::to_string(c.new_map) + ", variant " + std::to_string(c.variant_before));
        field_power_on();
        gamestate_data.new_map = c.new_map;
        gamestate_data.map_variant = c.variant_before;
        fake_field field;
        ASSERT_NE(enter("WSTAG810", 0), nullptr);
        ASSERT_FALSE(field.calls.empty());
        EXPECT_EQ(field.calls.back(), (fake_field_call{"field_set_map_data", 7, c.slot_7_entry}));
        EXPECT_EQ(field_stage_info.map_objects, c.objects);
        EXPECT_EQ(gamestate_data.map_variant, c.variant_after);
    }
}

TEST_F(SpecialMapTables, TheLateEventOfMap2DEStartsOnceItsHandlerHasNotRun) {
    gamestate_flags.gamestate_flag_set(0x4072, 1);
    task_object* task = enter("WSTAG815", 0);
    ASSERT_NE(task, nullptr);
    stage_task(task, task->work);
    task_object* placed = field_place(task, 6);
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(((field_event*)placed)->id, 1041);
    ASSERT_NE(((field_event*)placed)->completion, nullptr);
    ((field_event*)placed)->completion();
    EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x40a9, 1), 1);
    field_stage_info.event_running = 0;
    task = enter("WSTAG815", 0);
    ASSERT_NE(task, nullptr);
    stage_task(task, task->work);
    EXPECT_EQ(field_place(task, 6), nullptr);
    EXPECT_EQ(field_stage_info.event_running, 0);
}

// Map 0x2D7 creates its floor as object 801 in place 1 whether or not its mode starts an event;
// map 0x2DC its conductor as object 841 in place 0 whatever its flags.
TEST_F(SpecialMapTables, TheFloorAndTheConductorStandInTheirPlacesWhateverStarts) {
    for (int32_t mode : {0, 22, 27, 44}) {
        field_power_on();
        task_object* task = enter("WSTAG780", mode);
        ASSERT_NE(task, nullptr);
        stage_task(task, task->work);
        ASSERT_NE(field_place(task, 1), nullptr) << "mode " << mode;
        EXPECT_EQ(field_place(task, 1)->cls, 801);
    }
    for (bool flags : {false, true}) {
        field_power_on();
        gamestate_flags.gamestate_flag_set(0x4048, flags);
        gamestate_flags.gamestate_flag_set(0x4046, flags);
        task_object* task = enter("WSTAG805", 0);
        ASSERT_NE(task, nullptr);
        stage_task(task, task->work);
        ASSERT_NE(field_place(task, 0), nullptr);
        EXPECT_EQ(field_place(task, 0)->cls, 841);
    }
}

// Event 1080's completion moves the game to mode 43 before it asks for battle 1 of the map's
// list, so that battle leaves for map 0xE0A, as a battle of game mode 43 does, not for the battle
// stage.
TEST_F(SpecialMapTables, Event1080sBattleLeavesForTheMapOfGameMode43) {
    static const field_battle_entry entries[2] = {{5, {0, 0}}, {6, {0, 0}}};
    static const field_battle_entry* const list[] = {&entries[0], &entries[1]};
    static const field_battle_list battle_list = {2, list};
    static field_encounter_record record;
    record = {};
    record.battle_list = &battle_list;
    ASSERT_NE(enter("WSTAG820", 42), nullptr);
    field_main* main = field_main_running(42);
    field_stage_info.encounter_areas = (const uint8_t*)&record;
    const field_event_record* e = event_record(1080);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->completion, nullptr);
    e->completion();
    EXPECT_EQ(gamestate_data.game_mode, 43);
    EXPECT_EQ(main->task.state, FIELD_MAIN_LEAVING) << "the battle was asked for";
    EXPECT_EQ(main->next_map, 0xE0A);
    EXPECT_EQ(records_state.battle_id, 6) << "entry 1 of the battle list";
}

}} // namespace
