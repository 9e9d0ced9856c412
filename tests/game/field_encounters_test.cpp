// Random encounters and battle requests: the encounter counter under the running player's
// steps, the battles of the encounter areas and of the map's battle list (story flags, events),
// the battle record the field writes for the battle stage, and the special group's values.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "port/game/patches.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_encounters.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// OWNER_PLACES sizes the owner task's table of places; the main task, the player and a started
// event sit at the fixed indices 1 to 3. MAP_FILE and MAP are the made-up file number and map id
// that the fixture serves and enters, so a log line about the map prints 0x200.
enum : int32_t {
    MAP_FILE = 610,
    OWNER_PLACES = 8,
    MAIN_PLACE = 1,
    PLAYER_PLACE = 2,
    EVENT_PLACE = 3,
    MAP = 0x200,
};

// The encounter map: x 0 to 31 area 1, 32 to 63 area 2, 64 to 95 area 3, from 96 nothing; the
// player stands at pixel y 10 of the area's band.
int32_t area_x(int32_t area) { return area == 0 ? 100 : (area - 1) * 32 + 10; }

// Paints vertical bands 32 pixels wide, each pixel holding its area number: x 42 gives 42 / 32 + 1
// = 2. Columns 96 to 127 keep the initial 0, which means no area. The bands run the full height,
// so only the player's x decides the area.
std::vector<uint8_t> encounter_map() {
    std::vector<uint8_t> pixels((size_t)128 * 128, 0);
    for (int32_t y = 0; y < 128; y++)
        for (int32_t x = 0; x < 96; x++) pixels[(size_t)y * 128 + x] = (uint8_t)(x / 32 + 1);
    // The size is given in blocks of 128 x 128 pixels, so 1 by 1 matches the buffer above; the
    // program test at the end passes 4 by 1 with four times the pixels.
    return map_data_entry_build(1, 1, pixels);
}

// Battle entry n of an area of class c names battle 10c + n with parameters (100c + n,
// 1000c + n); entry n of the battle list of 8 names battle 200 + n with (300 + n, 400 + n).
struct encounter_data {
    // The structure holds the entries themselves, while areas, list and record only point at them.
    // The pointers lead back into the same object, so it has to be filled in place: a copy would
    // still point at the first one.
    field_battle_entry area_entries[FIELD_ENCOUNTER_AREAS][FIELD_AREA_ENTRIES];
    field_encounter_area areas[FIELD_ENCOUNTER_AREAS];
    field_battle_entry list_entries[8];
    const field_battle_entry* list[8];
    field_battle_list battle_list;
    field_encounter_record record;
};
// Static storage, because the field keeps a pointer to the record after build_encounters has
// returned. Tests also edit it directly to punch holes into the areas or the list.
encounter_data data;

// Builds the record for three areas with the given rate classes and hands it to the field. The
// class is worked into every number, so a battle id tells which area and entry were chosen: class
// 5, entry 3 is battle 53 with parameters 503 and 5003.
void build_encounters(const int32_t classes[3]) {
    // Clears whatever an earlier case left behind, such as a null entry or a shortened list,
    // before the pointers are set again.
    data = {};
    for (int32_t a = 0; a < FIELD_ENCOUNTER_AREAS; a++) {
        data.areas[a].rate_class = classes[a];
        for (int32_t n = 0; n < FIELD_AREA_ENTRIES; n++) {
            data.area_entries[a][n] = {10 * classes[a] + n, {100 * classes[a] + n, 1000 * classes[a] + n}};
            data.areas[a].entries[n] = &data.area_entries[a][n];
        }
        data.record.areas[a] = &data.areas[a];
    }
    // The list's ids start at 200, well above the area battles (class 5 ends in the fifties), so a
    // recorded id also shows whether an area or the list supplied it. The first parameter ends up
    // as the arena, the second as the music.
    for (int32_t n = 0; n < 8; n++) {
        data.list_entries[n] = {200 + n, {300 + n, 400 + n}};
        data.list[n] = &data.list_entries[n];
    }
    data.battle_list = {8, data.list};
    data.record.battle_list = &data.battle_list;
    // The field takes the record as a plain byte pointer, hence the cast. A null pointer here
    // means that the map has no encounters, which some tests set on purpose.
    field_stage_info.encounter_areas = (const uint8_t*)&data.record;
}

// Kept apart from field_battles, which only points here, so a test can change one enemy's species
// without touching the table.
records_enemy_entry enemy_records[FIELD_BATTLES][FIELD_BATTLE_ENEMIES];

// Battle b's enemies are species 1000 + 3b + k; its settings u16 0x0B0A, then bytes 1 to 8,
// then 9 to 12.
void fill_battle_table() {
    // Fills every battle of the table. Battle 203 gets species 1609, 1610 and 1611; all species
    // start at 1000, far from 457 to 464, so no battle belongs to the special group unless a test
    // changes its first enemy.
    for (int32_t b = 0; b < FIELD_BATTLES; b++) {
        for (int32_t k = 0; k < FIELD_BATTLE_ENEMIES; k++) {
            enemy_records[b][k] = {1000 + 3 * b + k, (int16_t)(k + 1), (uint16_t)(50 + k), (uint16_t)(60 + k), 16};
            field_battles[b].enemies[k] = &enemy_records[b][k];
        }
        // Two different bytes, so that a swap would show: the low byte 0x0A is expected in
        // surprise and the high byte 0x0B in encounter_byte.
        field_battles[b].setting = 0x0B0A;
        for (uint8_t i = 0; i < 8; i++) field_battles[b].settings_8[i] = (uint8_t)(i + 1);
        for (uint8_t i = 0; i < 4; i++) field_battles[b].settings_4[i] = (uint8_t)(i + 9);
    }
}

// Sets up a field with a main task, a player in area 1 and encounter data of rate classes 0, 5 and
// 3. Table-driven tests call SetUp and TearDown again for each case, so SetUp must restore
// everything that a case may change.
class FieldEncounters : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first: the owner, the tasks and the global values below are all built on the
        // freshly reset state.
        field_power_on();
        owner = field_owner_new(OWNER_PLACES);
        main = field_main_running(10);
        field_place(owner, MAIN_PLACE) = &main->task;
        gamestate_data.current_map = MAP;
        player = field_actor_put(owner, PLAYER_PLACE, 2, 0, area_x(1), 10);
        battle_file_serve(MAP_FILE, entry_file({{0}, encounter_map()}));
        // File number in the upper half, entry index in the lower. Entry 1 is the encounter map,
        // because entry 0 of the served file is just a filler.
        field_map_data[FIELD_MAP_DATA_ENCOUNTERS] = MAP_FILE << 16 | 1;
        const int32_t classes[3] = {0, 5, 3};
        build_encounters(classes);
        fill_battle_table();
        records_state.encounters_on = 1;
        // Marks that no battle was recorded. Tests compare against -1 to prove that a request was
        // not made or was refused.
        records_state.battle_id = -1;
        patches.encounters_off = 0;
    }
    // The patch switch is put back as well as the game state, so that the test which turns it on
    // can't silence encounters in the tests that follow.
    void TearDown() override {
        patches.encounters_off = 0;
        field_power_on();
    }

    // Sets the pixel position and the position in 1/256 pixels together so that they agree: area 2
    // is pixel 42, x 10752. Area 0 puts the player at pixel 100, outside all bands.
    void stand_in(int32_t area) {
        player->pixel_x = area_x(area);
        player->x = player->pixel_x * 256;
    }
    // Both halves must hold: the main task is leaving and the field is marked as having a battle
    // pending. A request that did only one of them counts as none.
    bool battle_requested() const {
        return main->task.state == FIELD_MAIN_LEAVING && field_stage_info.battle_pending == 1;
    }

    task_object* owner = nullptr;
    field_main* main = nullptr;
    field_actor* player = nullptr;
};

// A step subtracts the cost of the area's rate class; at 0 or below a battle starts and the
// counter is drawn anew. Class 5 costs 18, so 19 leaves 1 and goes on, while 18 reaches 0 and
// starts battle 53. Class 0 starts one at any counter.
TEST_F(FieldEncounters, AStepCountsTheCounterDownByTheAreasCostAndARunOutCounterStartsABattle) {
    // Areas 1, 2, 3 are of rate classes 0, 5, 3. The random values in order: the battle
    // entry (& 7), then the new counter.
    struct {
        const char* shows;
        int32_t area, counter;
        int32_t counter_after;
        bool battle;
        int32_t battle_id; // -1: none
    } cases[] = {
        {"class 0: the first step starts a battle whatever the counter", 1, 1279, 628, true, 3},
        {"class 0 from a counter of 1", 1, 1, 628, true, 3},
        {"class 5 costs 18: 5 gives -13 and a battle, the counter drawn anew", 2, 5, 628, true, 53},
        {"class 5 from 100 leaves 82", 2, 100, 82, false, -1},
        {"class 5 from 19 leaves 1", 2, 19, 1, false, -1},
        {"class 5 from 18 runs out at 0", 2, 18, 628, true, 53},
        {"class 3 costs 6: 7 leaves 1", 3, 7, 1, false, -1},
        {"class 3 from 6 runs out", 3, 6, 628, true, 33},
        {"no area under the player: nothing", 0, 5, 5, false, -1},
    };
    for (const auto& c : cases) {
        SetUp();
        // The first value picks the entry, 3 & 7 = 3. The second becomes the new counter: 1000 is
        // 744 above 256, half of that is 372, and 256 + 372 = 628.
        battle_random_table({3, 1000});
        stand_in(c.area);
        gamestate_data.encounter_counter = c.counter;
        field_encounter_funcs.field_encounter_step();
        EXPECT_EQ(gamestate_data.encounter_counter, c.counter_after) << c.shows;
        EXPECT_EQ(battle_requested(), c.battle) << c.shows;
        EXPECT_EQ(records_state.battle_id, c.battle_id) << c.shows;
        TearDown();
    }
}

// Each case blocks the step in one way and expects it to leave no trace: counter, main task,
// battle id and random index all stay as they were.
TEST_F(FieldEncounters, NoStepCountsWhileTheFieldIsBusyOrTheMapHasNoEncounters) {
    struct {
        const char* shows;
        void (*set)();
    } cases[] = {
        {"an event runs", [] { field_stage_info.event_running = 1; }},
        {"a battle is pending", [] { field_stage_info.battle_pending = 1; }},
        {"a special move", [] { field_stage_info.special_move = 1; }},
        {"a transition runs", [] { field_stage_info.transition_running = 1; }},
        {"map-data slot 4 is empty", [] { field_map_data[FIELD_MAP_DATA_ENCOUNTERS] = 0; }},
        {"no encounter areas", [] { field_stage_info.encounter_areas = nullptr; }},
    };
    for (const auto& c : cases) {
        SetUp();
        battle_random_table({3, 1000});
        stand_in(2);
        // Area 2 costs 18 a step, so a counter of 5 would run out at once if the step were not
        // blocked.
        gamestate_data.encounter_counter = 5;
        c.set();
        field_encounter_funcs.field_encounter_step();
        EXPECT_EQ(gamestate_data.encounter_counter, 5) << c.shows;
        // The state is compared directly instead of through battle_requested, because one case
        // sets battle_pending itself. State 1 is the main task still running.
        EXPECT_EQ(main->task.state, 1) << c.shows;
        EXPECT_EQ(records_state.battle_id, -1) << c.shows;
        // The index rests on the last value until the first draw wraps it to 0, so finding it
        // there proves that nothing was drawn.
        EXPECT_EQ(pad_random.index, PAD_RANDOM_VALUES - 1) << c.shows << ": no random value";
        TearDown();
    }
}

// The draw is reduced modulo 2304; results below 256 stay, and the part above 256 is halved,
// rounding down. 257 gives 256, 2303 gives 256 + 1023 = 1279, the largest counter, and 4000 leaves
// 1696, which gives 256 + 720 = 976.
TEST_F(FieldEncounters, TheNewCounterTakesTheDrawModulo2304WithTheValuesFrom256OnHalvedUpward) {
    struct {
        uint16_t draw;
        int32_t counter;
    } cases[] = {{0, 0}, {100, 100}, {255, 255}, {256, 256}, {257, 256}, {1000, 628}, {2303, 1279}, {2304, 0},
                 {4000, 976}};
    for (const auto& c : cases) {
        SetUp();
        records_state.encounters_on = 0; // the counter runs out without a battle
        // One value is enough: with encounters off no battle entry is picked, so the first draw
        // already goes to the counter.
        battle_random_table({c.draw});
        stand_in(2);
        gamestate_data.encounter_counter = 1;
        field_encounter_funcs.field_encounter_step();
        EXPECT_EQ(gamestate_data.encounter_counter, c.counter) << "draw " << c.draw;
        EXPECT_FALSE(battle_requested()) << "encounters off in the game: no battle";
        TearDown();
    }
}

TEST_F(FieldEncounters, WithTheModOnTheCounterIsRedrawnAndTheSkippedEncounterLogged) {
    patches.encounters_off = 1;
    // The order is the reverse of the other tests. A skipped encounter draws no battle entry, so
    // 1000 goes straight to the counter and gives 628; had an entry been drawn first, the counter
    // would be 3.
    battle_random_table({1000, 3});
    stand_in(2);
    gamestate_data.encounter_counter = 5;
    testing::internal::CaptureStderr();
    field_encounter_funcs.field_encounter_step();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gamestate_data.encounter_counter, 628) << "drawn from the first random value";
    EXPECT_FALSE(battle_requested());
    EXPECT_EQ(records_state.battle_id, -1);
    // The frame number in the log line varies, so the text before it and the text after it are
    // counted separately.
    EXPECT_EQ(count_lines_containing(log, "random encounters: frame "), 1) << log;
    EXPECT_EQ(count_lines_containing(log, ": map 0x200, area 2: the encounter skipped"), 1) << log;
}

// A story flag of group 0x74 names the list entry in its low byte, so 0x7403 asks for entry 3,
// which is battle 203. The cases differ only in the game mode, which decides the map to leave for.
TEST_F(FieldEncounters, ABattleRequestFillsTheBattleRecordAndLeavesForTheBattleStage) {
    struct {
        const char* shows;
        int32_t game_mode;
        int32_t next_map;
    } cases[] = {
        {"the battle stage", 10, 0x600},
        {"game mode 43 leaves for map 0xE0A", 43, 0xE0A},
        {"game mode 45 goes to the battle stage", 45, 0x600},
    };
    for (const auto& c : cases) {
        SetUp();
        gamestate_data.game_mode = c.game_mode;
        // The next map, the scene parameter and forced_drop start with wrong values, so the checks
        // below prove that the request writes them and doesn't merely find them right.
        main->next_map = 0x123;
        main->scene_param = 7;
        records_state.forced_drop = 1;
        gamestate_flags.gamestate_flag_set(0x7403, 1);
        EXPECT_TRUE(battle_requested()) << c.shows;
        EXPECT_EQ(field_stage_info.event_running, 1) << c.shows;
        EXPECT_EQ(main->next_map, c.next_map) << c.shows;
        EXPECT_EQ(main->scene_param, 0) << c.shows;
        const records_state_record& r = records_state;
        EXPECT_EQ(r.arena_id, 303) << c.shows << ": entry 3 of the battle list";
        EXPECT_EQ(r.battle_music, 403) << c.shows;
        EXPECT_EQ(r.battle_id, 203) << c.shows;
        for (int32_t k = 0; k < 3; k++) {
            EXPECT_EQ(r.enemies[k].species, 1000 + 3 * 203 + k) << c.shows;
            EXPECT_EQ(r.enemies[k].stat0, k + 1) << c.shows;
            EXPECT_EQ(r.enemies[k].hp, 50 + k) << c.shows;
            EXPECT_EQ(r.enemies[k].gauge, 60 + k) << c.shows;
            EXPECT_EQ(r.enemies[k].scale, 16) << c.shows;
        }
        EXPECT_EQ(r.surprise, 0x0A) << c.shows;
        EXPECT_EQ(r.encounter_byte, 0x0B) << c.shows;
        // The twelve bytes are compared in one run from restrictions on: the table's eight
        // settings come first and its four directly after them.
        const uint8_t settings[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        EXPECT_EQ(memcmp(r.restrictions, settings, sizeof settings), 0) << c.shows;
        EXPECT_EQ(r.forced_drop, 0) << c.shows << ": not of the special group";
        TearDown();
    }
}

TEST_F(FieldEncounters, BattleRequestsFromFlagsEventsAndTheMapWhoseFieldCannotTakeThem) {
    // Without encounter areas a flag of group 0x74 starts nothing.
    field_stage_info.encounter_areas = nullptr;
    gamestate_flags.gamestate_flag_set(0x7403, 1);
    EXPECT_FALSE(battle_requested());
    EXPECT_EQ(records_state.battle_id, -1);

    // Clearing the flag requests the battle too.
    SetUp();
    gamestate_flags.gamestate_flag_set(0x7402, 0);
    EXPECT_TRUE(battle_requested());
    EXPECT_EQ(records_state.battle_id, 202);

    // Without the field main task the request does nothing.
    SetUp();
    // The task is killed and its place emptied as well, so the owner keeps no pointer to a dead
    // task.
    heap_objects.task_kill(&main->task);
    field_place(owner, MAIN_PLACE) = nullptr;
    // field_battle takes a number of the battle table, while field_battle_start takes an index
    // into the map's battle list. The request must stop before it writes anything, so both the
    // battle id and the pending mark stay unset.
    field_battle(7);
    EXPECT_EQ(records_state.battle_id, -1);
    EXPECT_EQ(field_stage_info.battle_pending, 0);
}

TEST_F(FieldEncounters, TheBattleFiveEventRequestsEntryFiveSetsFlag0x0FAndEndsAtOnce) {
    // The event is looked up by its id, and the record with id -1 closes the table. The table is
    // static, so the pointer kept in field_stage_info stays valid.
    static const field_event_record events[] = {
        {9000, 0, nullptr, 0, 0, field_battle_five, nullptr},
        {-1, 0, nullptr, 0, 0, nullptr, nullptr},
    };
    field_stage_info.events = events;
    // Checked beforehand, so that the flag found set at the end can only come from the event.
    ASSERT_EQ(gamestate_flags.gamestate_flag_test(0x0F, 1), 0);
    field_place(owner, EVENT_PLACE) = &field_event_new(9000)->task;
    // Runs the owner's tasks long enough for the event to act and finish. Its place is then null
    // again, which is how the test sees that it ended.
    battle_run_frames(owner, 3);
    EXPECT_EQ(field_place(owner, EVENT_PLACE), nullptr) << "the event has ended";
    EXPECT_EQ(records_state.battle_id, 205);
    EXPECT_EQ(records_state.arena_id, 305);
    EXPECT_EQ(field_stage_info.battle_pending, 1);
    EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x0F, 1), 1);
}

// The first enemy's species, the map and for some maps game mode 45 choose a plain value from 375
// to 389, or a rare one from 390 to 394 when the masked draw is 0. On 0x28C, species 459 gives 380
// or 391. Where no rule matches, the plain value is 375.
TEST_F(FieldEncounters, TheSpecialGroupTakesItsValueByTheFirstEnemyTheMapAndARandomDraw) {
    struct {
        const char* shows;
        int32_t first_enemy, map, game_mode;
        // Species 459 is masked with 31 and 458 with 15, so a draw of 16 is plain for 459 but rare
        // for 458. Draws of 0 and 1 give the same answer under either mask.
        uint16_t draw;
        int32_t value;
    } cases[] = {
        {"459 on 0x28C", 459, 0x28C, 10, 5, 380},
        {"459 on 0x28C, draw & 31 = 0", 459, 0x28C, 10, 32, 391},
        {"459 on 0x28C, draw & 31 = 16 is not rare", 459, 0x28C, 10, 16, 380},
        {"459 on 0x28C in game mode 45", 459, 0x28C, 45, 5, 383},
        {"459 on 0x28C in game mode 45, rare", 459, 0x28C, 45, 64, 392},
        {"458 on 0x200", 458, 0x200, 10, 5, 375},
        {"458 on 0x200, draw & 15 = 0", 458, 0x200, 10, 16, 390},
        {"457 on 0x22A", 457, 0x22A, 10, 1, 377},
        {"461 on 0x23B", 461, 0x23B, 10, 1, 378},
        {"463 on 0x24C, rare", 463, 0x24C, 10, 0, 391},
        {"457 on 0x262", 457, 0x262, 10, 1, 385},
        {"457 on 0x265, rare", 457, 0x265, 10, 0, 393},
        {"459 on 0x28D, 45", 459, 0x28D, 45, 1, 377},
        {"459 on 0x28E, 45, rare", 459, 0x28E, 45, 0, 390},
        {"459 on 0x28F, 45", 459, 0x28F, 45, 1, 382},
        {"459 on 0x290, 45", 459, 0x290, 45, 1, 384},
        {"459 on 0x291, 45, rare", 459, 0x291, 45, 0, 393},
        {"459 on 0x291", 459, 0x291, 10, 1, 380},
        {"459 on 0x296, 45", 459, 0x296, 45, 1, 386},
        {"459 on 0x298, 45, rare", 459, 0x298, 45, 0, 394},
        {"459 on 0x299", 459, 0x299, 10, 1, 383},
        {"459 on 0x299, rare", 459, 0x299, 10, 0, 392},
        {"459 on 0x299, 45", 459, 0x299, 45, 1, 389},
        {"459 on 0x2A8", 459, 0x2A8, 10, 1, 384},
        {"459 on 0x2A2 (odd: not listed)", 459, 0x2A2, 10, 1, 375},
        {"459 on 0x2CA, rare", 459, 0x2CA, 10, 0, 394},
        {"459 on 0x2CD", 459, 0x2CD, 10, 1, 388},
        {"464 on 0x234", 464, 0x234, 10, 1, 376},
        {"460 on 0x23D, rare", 460, 0x23D, 10, 0, 390},
        {"460 on 0x236 (between the listed maps)", 460, 0x236, 10, 1, 375},
        {"462 on 0x249", 462, 0x249, 10, 1, 379},
        {"458 on 0x266", 458, 0x266, 10, 1, 386},
        {"458 on 0x271", 458, 0x271, 10, 1, 381},
        {"458 on 0x271, 45", 458, 0x271, 45, 1, 375},
        {"458 on 0x28C, 45, rare", 458, 0x28C, 45, 0, 391},
        {"458 on 0x28D, 45", 458, 0x28D, 45, 1, 377},
        {"458 on 0x28E, 45", 458, 0x28E, 45, 1, 376},
        {"458 on 0x28F, 45", 458, 0x28F, 45, 1, 379},
        {"458 on 0x290, 45, rare", 458, 0x290, 45, 0, 394},
        {"458 on 0x296, 45", 458, 0x296, 45, 1, 380},
        {"458 on 0x296", 458, 0x296, 10, 1, 381},
        {"458 on 0x299, 45", 458, 0x299, 45, 1, 381},
        {"458 on 0x2AA", 458, 0x2AA, 10, 1, 382},
        {"458 on 0x2B3, rare", 458, 0x2B3, 10, 0, 394},
        {"458 on 0x2B5", 458, 0x2B5, 10, 1, 387},
        {"458 on 0x2CE", 458, 0x2CE, 10, 1, 389},
        {"458 on 0x2CE, draw 16 (& 15 = 0): rare", 458, 0x2CE, 10, 16, 394},
    };
    for (const auto& c : cases) {
        SetUp();
        gamestate_data.current_map = c.map;
        gamestate_data.game_mode = c.game_mode;
        // Has to follow SetUp, which refills the enemy table with species from 1000 on.
        enemy_records[40][0].species = c.first_enemy;
        battle_random_table({c.draw, 7});
        field_battle(40);
        EXPECT_EQ(records_state.forced_drop, 1) << c.shows;
        EXPECT_EQ(records_state.forced_item, c.value) << c.shows;
        // The first draw moves the index to 0 and a second would move it to 1, where the spare
        // value 7 waits.
        EXPECT_EQ(pad_random.index, 0) << c.shows << ": one draw";
        TearDown();
    }
    // Enemies outside 457 to 464 are not of the group and draw nothing.
    for (int32_t first : {456, 465}) {
        SetUp();
        enemy_records[40][0].species = first;
        records_state.forced_item = -5;
        // A draw of 0 would be rare under either mask, so a species wrongly taken into the group
        // would replace the -5 in forced_item.
        battle_random_table({0});
        field_battle(40);
        EXPECT_EQ(records_state.forced_drop, 0) << first;
        EXPECT_EQ(records_state.forced_item, -5) << first;
        EXPECT_EQ(pad_random.index, PAD_RANDOM_VALUES - 1) << first;
        TearDown();
    }
}

// Every refusal must log exactly one line and leave the battle record alone. The line gives the
// entry index when the entry itself can't be found, as with entry 8 of a list of eight, and the
// battle id when the entry names a battle past the table, as with 335.
TEST_F(FieldEncounters, AMissingAreaOrEntryOrABattleBeyondTheTableStartsNoBattleAndIsLogged) {
    struct {
        const char* shows;
        void (*damage)();
        void (*request)(field_actor* player);
        const char* line;
    } cases[] = {
        {"area 2 without its area", [] { data.record.areas[1] = nullptr; },
         [](field_actor* p) {
             p->pixel_x = area_x(2);
             gamestate_data.encounter_counter = 1;
             field_encounter_step();
         },
         "encounters: map 0x200: area 2 has no record"},
        {"an area's null entry", [] { data.areas[1].entries[3] = nullptr; },
         [](field_actor* p) {
             // Class 5 takes the counter from 1 below 0, and the first random value 3 then picks
             // the entry that was just made null, which is why the line names battle 3.
             p->pixel_x = area_x(2);
             gamestate_data.encounter_counter = 1;
             field_encounter_step();
         },
         "encounters: map 0x200: battle 3 has no record"},
        {"the battle list's null entry", [] { data.list[4] = nullptr; }, [](field_actor*) { field_battle_start(4); },
         "encounters: map 0x200: battle 4 has no record"},
        {"flag 0x7405 past the end of a two-entry list", [] { data.battle_list.count = 2; },
         [](field_actor*) { gamestate_flags.gamestate_flag_set(0x7405, 1); },
         "encounters: map 0x200: battle 5 has no record"},
        {"entry 8 past the list's last", [] {}, [](field_actor*) { field_battle_start(8); },
         "encounters: map 0x200: battle 8 has no record"},
        {"battle id 335", [] { data.list_entries[4].battle_id = 335; }, [](field_actor*) { field_battle_start(4); },
         "encounters: map 0x200: battle 335 has no record"},
        {"battle id 1000", [] { data.list_entries[4].battle_id = 1000; },
         [](field_actor*) { field_battle_start(4); }, "encounters: map 0x200: battle 1000 has no record"},
        {"no battle list", [] { data.record.battle_list = nullptr; }, [](field_actor*) { field_battle_start(4); },
         "encounters: map 0x200: battle 4 has no record"},
        {"entry -1", [] {}, [](field_actor*) { field_battle_start(-1); },
         "encounters: map 0x200: battle -1 has no record"},
    };
    for (const auto& c : cases) {
        SetUp();
        battle_random_table({3, 1000});
        records_state.arena_id = -5;
        records_state.battle_music = -6;
        // The damage comes after SetUp, which would otherwise repair it, and before the capture,
        // so that only the request's own output is counted.
        c.damage();
        testing::internal::CaptureStderr();
        c.request(player);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(count_lines_containing(log, c.line), 1) << c.shows << "\n" << log;
        EXPECT_FALSE(battle_requested()) << c.shows;
        EXPECT_EQ(records_state.battle_id, -1) << c.shows;
        EXPECT_EQ(records_state.arena_id, -5) << c.shows << ": a refused request keeps the arena";
        EXPECT_EQ(records_state.battle_music, -6) << c.shows << ": a refused request keeps the music";
        TearDown();
    }
    // Battle 334 is the table's last.
    SetUp();
    data.list_entries[4].battle_id = 334;
    field_battle_start(4);
    EXPECT_TRUE(battle_requested());
    EXPECT_EQ(records_state.battle_id, 334);
}

// Holes in the battle list stop only their own entries: the story flag of an entry after them
// starts its battle.
TEST_F(FieldEncounters, AStoryBattleAfterHolesInTheListStarts) {
    // With entries 0 to 2 null, a search that stopped at the first hole would find nothing for
    // entry 3.
    data.list[0] = data.list[1] = data.list[2] = nullptr;
    testing::internal::CaptureStderr();
    gamestate_flags.gamestate_flag_set(0x7403, 1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(battle_requested()) << log;
    EXPECT_EQ(records_state.battle_id, 203);
    EXPECT_EQ(records_state.arena_id, 303);
    EXPECT_EQ(count_lines_containing(log, "has no record"), 0) << log;
}

// The steps share one setup without a reset between them, because the memory of what was logged
// must carry over. It holds several pairs at once: area 2 stays silent after area 3 was logged,
// while the same area on map 0x201 is logged again.
TEST_F(FieldEncounters, AnAreaWithoutRecordIsLoggedOncePerMapAndArea) {
    data.record.areas[1] = nullptr;
    // Rate class 6 is handled like an area without a record, even though the area's pointer is
    // valid.
    data.areas[2].rate_class = 6;
    struct {
        const char* shows;
        int32_t map, area;
        const char* line; // nullptr: nothing logged
    } steps[] = {
        {"area 2 without its area", 0x200, 2, "encounters: map 0x200: area 2 has no record"},
        {"area 2 again", 0x200, 2, nullptr},
        {"area 3 of rate class 6", 0x200, 3, "encounters: map 0x200: area 3 has no record"},
        {"area 2 once more", 0x200, 2, nullptr},
        {"area 3 again", 0x200, 3, nullptr},
        {"area 2 on another map", 0x201, 2, "encounters: map 0x201: area 2 has no record"},
        {"area 2 there again", 0x201, 2, nullptr},
    };
    for (const auto& step : steps) {
        gamestate_data.current_map = step.map;
        stand_in(step.area);
        gamestate_data.encounter_counter = 1;
        testing::internal::CaptureStderr();
        field_encounter_step();
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(count_lines_containing(log, "has no record"), step.line ? 1 : 0) << step.shows << "\n" << log;
        if (step.line) {
            EXPECT_EQ(count_lines_containing(log, step.line), 1) << step.shows << "\n" << log;
        }
        // A counter of 1 would run out under a normal step, so finding it at 1 shows that the step
        // stopped before subtracting.
        EXPECT_EQ(gamestate_data.encounter_counter, 1) << step.shows << ": no step counted";
        EXPECT_FALSE(battle_requested()) << step.shows;
    }
}

TEST_F(FieldEncounters, TheFieldLeavesThroughTheBattleTransitionWithTheRecordKept) {
    gamestate_data.pending_map = 0;
    gamestate_flags.gamestate_flag_set(0x7401, 1);
    ASSERT_TRUE(battle_requested());
    // Steps one frame at a time until the transition posts its target map. The limit of 300 frames
    // turns a transition that never finishes into a failed check instead of an endless loop.
    for (int32_t frame = 0; frame < 300 && gamestate_data.pending_map == 0; frame++) battle_run_frames(owner, 1);
    EXPECT_EQ(gamestate_data.pending_map, 0x600) << "the battle stage";
    EXPECT_EQ(gamestate_data.scene_param, 0);
    EXPECT_EQ(records_state.battle_id, 201);
    EXPECT_EQ(records_state.arena_id, 301);
    // The last enemy of battle 201 is species 1000 + 603 + 2 = 1605; it still being there shows
    // that the transition left the record intact.
    EXPECT_EQ(records_state.enemies[2].species, 1000 + 3 * 201 + 2);
}

// The running game on a synthetic disc: the player runs over map 0x200's encounter area of rate
// class 0, so its first counted step starts the area's battle; or a story flag of group 0x74
// requests entry 2 of the map's battle list. The field leaves through the battle transition for
// the battle stage with the battle record filled.
TEST(FieldEncounterProgram, AnEncounterAreaOrAFlagStartsItsBattleWithTheRecordFilled) {
    struct {
        const char* fixture;
        // A piece of JSON placed in the middle of the script's step list, so it carries its own
        // trailing comma. The flag case needs no input and leaves it empty.
        const char* player_steps;
        const char* battle_line;
    } cases[] = {
        {"field_encounter", R"({"type": "press", "buttons": ["RIGHT"], "frames": 30, "release": 1, "repeat": 1},)",
         "fixture: battle 7 arena 70 music 71 enemies 1001,1002,1003"},
        {"field_encounter_flag", "", "fixture: battle 10 arena 82 music 92 enemies 1001,1002,1003"},
    };
    for (const auto& c : cases) {
        const std::string dir = make_scratch_dir();
        // Game state 0x80048D34: party slots at +0x70 (none), game_mode at +0x263C, the pending map
        // at +0x26C8.
        std::ofstream(dir + "/run.json") << R"({"steps": [
            {"type": "wait_map", "map": 5632, "timeout": 200},
            {"type": "wait_frames", "frames": 20},
            {"type": "write_mem", "addr": "0x8004B370", "value": 10},
            {"type": "write_mem", "addr": "0x80048DA4", "value": "0xFFFFFFFF"},
            {"type": "write_mem", "addr": "0x80048DA8", "value": "0xFFFFFFFF"},
            {"type": "write_mem", "addr": "0x80048DAC", "value": "0xFFFFFFFF"},
            {"type": "write_mem", "addr": "0x8004B3FC", "value": "0x200"},
            {"type": "wait_map", "map": 512, "timeout": 100},
            {"type": "wait_frames", "frames": 200},)"
                                         << c.player_steps << R"(
            {"type": "wait_map", "map": 1536, "timeout": 300},
            {"type": "checkpoint", "name": "battle"}]})";
        // Both map files are filled with area 1 over four blocks, so the player stands in the
        // encounter area wherever the run to the right takes it. The script's maps are decimal:
        // 5632 is 0x1600, 512 is 0x200 and 1536 is 0x600.
        std::vector<game_disc_file> files = field_loader_files();
        std::vector<uint8_t> flat((size_t)4 * 128 * 128, 1);
        files.push_back({610, entry_file({{0}, map_data_entry_build(4, 1, flat)})});
        files.push_back({611, entry_file({{0}, map_data_entry_build(4, 1, flat)})});
        game_disc_run disc = game_disc_write(game_disc_of_stages(files));
        std::vector<std::string> args = {"--script", dir + "/run.json", "--log", dir + "/frames.log"};
        args.insert(args.end(), disc.args.begin(), disc.args.end());
        std::vector<std::string> env = disc.env;
        // The environment variable tells the fixture program which encounter setup to build, while
        // the script and the disc files stay the same in both cases.
        env.push_back(std::string("QLM_FIXTURE=") + c.fixture);
        program_run run = run_program(QLM_FIXTURES_BINARY, args, env);
        ASSERT_EQ(run.exit_status, 0) << c.fixture << "\n" << run.err;
        // Counting the prefix alone first makes sure that just one battle was reported; the next
        // check then makes sure it was the expected one.
        EXPECT_EQ(count_lines_containing(run.err, "fixture: battle "), 1) << c.fixture << "\n" << run.err;
        EXPECT_EQ(count_lines_containing(run.err, c.battle_line), 1) << c.fixture << "\n" << run.err;
        std::ifstream log_file(dir + "/frames.log");
        std::stringstream log;
        log << log_file.rdbuf();
        // The frame log is read once the program has ended and must name the battle stage with map
        // 0x600, so the field really handed over and did not just fill the record.
        EXPECT_NE(log.str().find(" battle stage 6 map 0x600 "), std::string::npos) << c.fixture << "\n" << log.str();
    }
}

}} // namespace
