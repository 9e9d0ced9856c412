// The stage scripts of the story maps 0x26B to 0x26D and 0x2D3 to 0x2DB, checked against their
// tables as they are written: what each init writes, the events and what their completions do,
// and the events each stage task starts.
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

// The init of each overlay: "language + n" is the text file; slots as (slot, file << 16 | entry).
struct init_row {
    const char* overlay;
    int32_t map, disc_file;
    // The sprites file and its entry are kept apart because the slots reuse the file number. The
    // init's own value is file << 16 | entry, so WSTAG785 with 0x1c7 and 1 gives 0x1c70001.
    int32_t tiles_file, sprites_file, sprites_entry, texture_file, text_base;
    uint8_t tint[4];
    int32_t sound_bank, music;
    bool map_objects, encounters;
    std::vector<std::pair<int32_t, int32_t>> slots; // (slot, entry of the sprites file)
    int32_t places;
};
// The start position and direction are not in the rows, as the test expects the STAGE_SCRIPT_START
// values for each of these overlays. Slots stay in call order, because the expected calls are
// built from them one by one: WSTAG740 sets slot 0, then 7, then 4.
const init_row init_table[] = {
    {"WSTAG740", 0x26b, 1619, 0x6dc, 0x6dd, 0, 0x6db, 211, {128, 128, 128, 0}, 25, 0x60640000, true, true, {{0, 1}, {7, 2}, {4, 3}}, 1},
    {"WSTAG741", 0x2d3, 1620, 0x750, 0x751, 0, 0x74f, 246, {128, 128, 128, 0}, 25, 0x60640000, true, true, {{0, 1}, {7, 2}, {4, 3}}, 2},
    {"WSTAG745", 0x26c, 1621, 0x710, 0x6ee, 0, 0x6ea, 211, {0, 0, 0, 0}, 25, 0x60640000, true, true, {{0, 1}, {7, 2}, {4, 3}}, 22},
    {"WSTAG746", 0x2d4, 1622, 0x6ce, 0x6cf, 0, 0x6cd, 246, {0, 0, 0, 0}, 25, 0x60640000, true, true, {{0, 1}, {7, 2}, {4, 3}}, 22},
    {"WSTAG750", 0x26d, 1623, 0x6c0, 0x6c1, 0, 0x6bf, 211, {0, 0, 0, 0}, 64, 0x61000001, true, false, {{0, 1}, {7, 2}}, 3},
    {"WSTAG785", 0x2d8, 490, 0x1c6, 0x1c7, 1, 0x3e2, 246, {128, 128, 128, 0}, 27, 0x606c0000, false, false, {{0, 0}}, 2},
    {"WSTAG790", 0x2d9, 491, 0x1c8, 0x1c9, 1, 0x331, 246, {0, 0, 0, 0}, 64, 0x61000001, false, false, {{0, 0}}, 3},
    {"WSTAG795", 0x2da, 1631, 0x721, 0x6f6, 0, 0x6f2, 246, {0, 0, 0, 0}, 13, 0x60340000, true, true, {{0, 1}, {7, 2}, {4, 3}}, 3},
    {"WSTAG800", 0x2db, 1635, 0x725, 0x6fe, 0, 0x6fa, 246, {0, 0, 0, 0}, 13, 0x60340000, true, true, {{0, 1}, {7, 2}, {4, 3}}, 8},
};

// Each overlay's events in its table's order: id, text file, what its completion does
// ('s' sets the flags, 'm' sets game_mode to the first value, '-' nothing) and whether a
// routine of the overlay constructs it instead of a script.
struct event_row {
    int32_t id, text_file;
    // Selects how values is read: 's' takes each value as a flag to set, 'm' takes values[0] as
    // the new game mode and needs at least one value, and '-' expects neither.
    char does;
    std::vector<int32_t> values;
    // An event has either a constructor or a script, so this one word settles both pointers in the
    // list test.
    bool constructed;
};
struct overlay_events {
    const char* overlay;
    std::vector<event_row> events;
};

// Gives sixteen constructed events, 9000 to 9015, where event 9000 + k sets first_flag + k.
// WSTAG740 starts at 0x40aa and so ends at 0x40b9, and WSTAG741 goes on from 0x40ba to 0x40c9, so
// the two maps share no trap flag.
std::vector<event_row> traps(int32_t first_flag) {
    std::vector<event_row> out;
    for (int32_t k = 0; k < 16; k++) out.push_back({9000 + k, 0, 's', {first_flag + k}, true});
    return out;
}

// Takes a by value, so the append changes a copy and the caller's list stays as it was. The order
// of the result matters, since the tests compare events by position.
std::vector<event_row> joined(std::vector<event_row> a, const std::vector<event_row>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// WSTAG745 and WSTAG746 both end their tables with these three events. Their completions are
// expected to set no flag and no game mode.
const std::vector<event_row> switches = {{8000, 0, '-', {}, true}, {8001, 0, '-', {}, true}, {8002, 0, '-', {}, true}};

// Rows must stand in the order of the overlay's own table: the position counts into the text
// entry, and event 9016 of WSTAG740 comes after the sixteen traps. Each call builds a new table,
// so a loop may hold references into it only while that table lives.
std::vector<overlay_events> event_table() {
    return {
        {"WSTAG740", joined(joined({{800, 0x14a, 's', {0x403f, 0x7400}, false}, {801, 0x14a, 's', {0x8488, 0x4040}, false}},
                                   traps(0x40aa)),
                            {{9016, 0, '-', {}, true}})},
        {"WSTAG741", joined({{1295, 0x14a, 's', {0x4084, 0x7400}, false}, {1296, 0x14a, 's', {0x4085, 0x8233}, false}},
                            traps(0x40ba))},
        {"WSTAG745", joined({{810, 0x14a, 's', {0x4041, 0x7400}, false}, {811, 0x14a, 's', {0x88a3, 0x4042}, false}}, switches)},
        {"WSTAG746", joined({{1297, 0x14a, 's', {0x4086, 0x7400}, false}, {1298, 0x14a, 's', {0x4087, 0x8f41}, false}}, switches)},
        {"WSTAG750",
         {{820, 0x14a, 'm', {32}, false}, {860, 0x14a, 's', {0x4048}, false}, {883, 0x14a, 's', {0x4047}, false},
          {884, 0x14a, 's', {0x4062}, false}, {886, 0x14a, 'm', {33}, false}, {1245, 0x14a, 's', {0x7c0a}, false}}},
        {"WSTAG785", {{1, 0x14a, 'm', {1}, false}, {3, 0x14a, '-', {}, false}}},
        {"WSTAG790", {{4, 0x14a, '-', {}, false}}},
        {"WSTAG795", {{830, 0x14a, 's', {0x4043}, false}, {840, 0x14a, 's', {0x1c05, 0x4063}, false}, {1505, 0x14a, '-', {}, false}}},
        {"WSTAG800",
         {{850, 0x151, 's', {0x1c0a, 0x4061}, false}, {870, 0x151, 's', {0x4044, 0x7400}, false},
          {871, 0x151, 's', {0x4045, 0x84cb}, false}, {1506, 0x151, '-', {}, false}}},
    };
}

class StoryMapTables : public ::testing::Test {
protected:
    // Power-on runs on both sides of a test, so flags and game state set by one test do not reach
    // the next.
    void SetUp() override { field_power_on(); }
    void TearDown() override { field_power_on(); }
};

TEST_F(StoryMapTables, EachOverlayIsItsMapsOverlayAndHasItsDiscFile) {
    for (const init_row& r : init_table) {
        expect_stage_script_of_map(r.overlay, r.disc_file, r.map);
    }
}

TEST_F(StoryMapTables, EachInitWritesItsTableForEveryLanguage) {
    for (const init_row& r : init_table) {
        // The expectation is built without the language, so whatever depends on it has to be
        // worked out by expect_stage_init from the text base given here.
        for (int32_t language : {0, 3, 6}) {
            // The start is the overlay's data.
            stage_init_expectation want{r.places,           r.tiles_file,         r.sprites_file << 16 | r.sprites_entry,
                                        r.texture_file,     r.text_base,          STAGE_SCRIPT_START_X,
                                        STAGE_SCRIPT_START_Y, STAGE_SCRIPT_START_DIR};
            // The braces above end at the start direction. The tint is an array and is copied by
            // itself; the remaining tables and the expected calls are filled in below.
            memcpy(want.tint, r.tint, 4);
            stage_init_tables_of(want, r);
            std::vector<std::pair<int32_t, int32_t>> slots;
            // Packs each slot's entry with the row's sprites file. For WSTAG740, slot 7 with entry
            // 2 becomes 0x6dd0002.
            for (auto [slot, entry] : r.slots) slots.push_back({slot, r.sprites_file << 16 | entry});
            want.calls = stage_map_data_calls(slots);
            expect_stage_init(r.overlay, language, want);
        }
    }
}

TEST_F(StoryMapTables, EachOverlayListsItsEventsAndTheirTexts) {
    for (const overlay_events& row : event_table()) {
        SCOPED_TRACE(row.overlay);
        // Cleared for each overlay, so that an event list left by the one before cannot pass for
        // this one's.
        memset(&field_stage_info, 0, sizeof field_stage_info);
        ASSERT_NE(stage_script_enter(row.overlay, 0), nullptr);
        const field_event_record* e = field_stage_info.events;
        ASSERT_NE(e, nullptr);
        size_t n = 0;
        for (; e->id != -1; e++, n++) {
            // Guards the index on the next line: an overlay with more events than its row stops
            // the test here instead of reading past the vector.
            ASSERT_LT(n, row.events.size());
            const event_row& want = row.events[n];
            EXPECT_EQ(e->id, want.id);
            EXPECT_EQ(e->constructor != nullptr, want.constructed) << want.id;
            EXPECT_EQ(e->script != nullptr, !want.constructed) << want.id;
            // The text entry counts by position in the table, not by event id. Event 801 is second
            // in WSTAG740, so it expects file 0x14a in the high half and STAGE_SCRIPT_TEXT_ENTRY +
            // 1 in the low half. Constructed events have no text and expect 0.
            const uint32_t text = want.text_file ? (uint32_t)want.text_file << 16 | (uint32_t)(STAGE_SCRIPT_TEXT_ENTRY + n) : 0;
            EXPECT_EQ(e->text_entry, text) << want.id;
        }
        // Catches the opposite case, a list that reaches its -1 before the row is used up.
        EXPECT_EQ(n, row.events.size());
    }
}

TEST_F(StoryMapTables, EachCompletionSetsItsFlagsOrGameMode) {
    for (const overlay_events& row : event_table()) {
        for (const event_row& want : row.events) {
            SCOPED_TRACE(std::string(row.overlay) + " event " + std::to_string(want.id));
            std::vector<fake_field_call> calls;
            // The calls are expected in the order of the row, so event 801 must set 0x8488 before
            // 0x4040. For 'm' and '-' the list stays empty, which means that no flag may be set.
            if (want.does == 's')
                for (int32_t flag : want.values) calls.push_back({"gamestate_flag_set", flag, 1});
            expect_stage_completion(row.overlay, want.id, calls, want.does == 'm' ? want.values[0] : -1);
        }
    }
}

TEST_F(StoryMapTables, TheBattleEventOfMap26BRequestsBattleEntryFive) {
    ASSERT_NE(stage_script_enter("WSTAG740", 0), nullptr);
    const field_event_record* e = field_stage_info.events;
    while (e->id != -1 && e->id != 9016) e++;
    // The search also stops at the closing -1, so this tells a found event from the end of the
    // list.
    ASSERT_EQ(e->id, 9016);
    ASSERT_NE(e->constructor, nullptr);
    // The field main task runs; entry n of the map's battle list names battle 200 + n with the
    // arena 300 + n and the music 400 + n, 8 entries.
    task_object* owner = field_owner_new(1);
    field_main* main = field_main_running(0);
    // The running field main task is put into an owner's place before the event is built, because
    // the battle request has to move that task to its leaving state.
    field_place(owner, 0) = &main->task;
    field_battle_entry entries[8];
    const field_battle_entry* list[8] = {};
    for (int32_t n = 0; n < 8; n++) {
        // Battle, arena and music get different bases, so a mixed-up field shows in the result:
        // entry 5 must give 205, 305 and 405, and a neighbouring entry would give another last
        // digit.
        entries[n] = {200 + n, {300 + n, 400 + n}};
        list[n] = &entries[n];
    }
    const field_battle_list battle_list = {8, list};
    field_encounter_record record = {};
    record.battle_list = &battle_list;
    field_stage_info.encounter_areas = (const uint8_t*)&record;
    // Starts from values the request cannot produce: battle -1 here and flag 0x0F clear below, so
    // the checks after the constructor see its own writes.
    records_state.battle_id = -1;
    ASSERT_EQ(gamestate_flags.gamestate_flag_test(0x0F, 1), 0);

    EXPECT_EQ(e->constructor(nullptr), nullptr) << "it ends at once";
    EXPECT_EQ(records_state.battle_id, 205);
    EXPECT_EQ(records_state.arena_id, 305);
    EXPECT_EQ(records_state.battle_music, 405);
    EXPECT_EQ(field_stage_info.battle_pending, 1);
    EXPECT_EQ(main->task.state, FIELD_MAIN_LEAVING);
    EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x0F, 1), 1);
}

// The event a stage task starts in a state, and the child place it goes into.
// Event 0: none.

const stage_start_case start_cases[] = {
    {"WSTAG740", 0, {0x403f}, 801, 0},
    {"WSTAG740", 0, {0x403f, 0x4040}, 0, 0},
    {"WSTAG740", 0, {}, 0, 0},
    {"WSTAG741", 0, {0x4084}, 1296, 1},
    {"WSTAG741", 0, {0x4084, 0x4085}, 0, 1},
    {"WSTAG745", 0, {0x4041}, 811, 21},
    {"WSTAG745", 0, {0x4041, 0x4042}, 0, 21},
    {"WSTAG746", 0, {0x4086}, 1298, 21},
    {"WSTAG746", 0, {}, 0, 21},
    // WSTAG750 in game_mode 32: the first that holds of the four tests.
    {"WSTAG750", 32, {}, 860, 2},
    {"WSTAG750", 32, {0x4047, 0x4062}, 860, 2},
    {"WSTAG750", 32, {0x4046}, 883, 2},
    {"WSTAG750", 32, {0x4046, 0x4047}, 0, 2},
    {"WSTAG750", 32, {0x4046, 0x4048}, 0, 2},
    {"WSTAG750", 32, {0x4048}, 884, 2},
    {"WSTAG750", 32, {0x4048, 0x4062}, 0, 2},
    {"WSTAG750", 32, {0x4048, 0x4047}, 884, 2},
    {"WSTAG750", 32, {0x4066}, 886, 2},
    {"WSTAG750", 32, {0x4066, 0x4046, 0x4048}, 886, 2},
    {"WSTAG750", 31, {}, 0, 2},
    {"WSTAG750", 33, {0x4066}, 0, 2},
    {"WSTAG785", 0, {}, 1, 0},
    {"WSTAG785", 1, {}, 3, 0},
    {"WSTAG785", 2, {}, 0, 0},
    {"WSTAG785", 32, {}, 0, 0},
    {"WSTAG790", 1, {}, 4, 0},
    {"WSTAG790", 0, {}, 0, 0},
    {"WSTAG795", 32, {}, 830, 2},
    {"WSTAG795", 32, {0x4043}, 0, 2},
    {"WSTAG795", 31, {}, 0, 2},
    {"WSTAG800", 0, {0x4044}, 871, 7},
    {"WSTAG800", 0, {0x4044, 0x4045}, 0, 7},
    {"WSTAG800", 0, {0x4045}, 0, 7},
};

TEST_F(StoryMapTables, EachStageTaskStartsItsEventByGameModeAndFlags) {
    for (const stage_start_case& c : start_cases) {
        SCOPED_TRACE(stage_start_case_name(c));
        field_power_on();
        for (int32_t f : c.flags_set) gamestate_flags.gamestate_flag_set(f, 1);
        const wstag_desc* d = wstag_desc_named(c.overlay);
        ASSERT_NE(d, nullptr);
        gamestate_data.game_mode = c.game_mode;
        // Asks the overlay's rule table directly instead of running the stage task, so no task or
        // event is created. The flags and the game mode must be set before this call, since the
        // rules test them.
        const wstag_branch* b = wstag_choose(d->rules, d->rule_count);
        EXPECT_EQ(b ? b->event : 0, c.event);
        // A null branch means that no rule held and is compared as event 0. The place is compared
        // only when there is a branch.
        if (b) {
            EXPECT_EQ(b->place, c.place);
        }
    }
}

}} // namespace
