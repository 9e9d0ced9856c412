// The battle's event queue: which event is taken and what stays queued, delays and saturating
// times, searches, the pushers' refreshes and status marks, the time values of the kinds from
// the fighters' speeds, curing, and the code-24 pusher's enemy bonuses.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/battle_fixtures.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/main/records.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

using timeline = std::vector<std::pair<int16_t, int16_t>>; // (code, time) of the used entries in index order

// One event as the tests write it. A short {code, time} list leaves side at -1 and fighter at 0,
// so tests that search by fighter must give all four values.
struct queued {
    int16_t code, time;
    int32_t side = -1, fighter = 0;
};

// The party key must match between species_put and the fighter record. The enemy key must match
// across the served enemy table, the encounter slot and the fighter record.
enum : int16_t { PARTY_SPECIES = 383, ENEMY_KEY = 500 };

// The queue, the staging record and the fighters are globals, so the fixture resets them on both
// sides of a test. Tests that loop over a case table also call battle_power_on for each case,
// because SetUp runs once per test and not once per case.
class BattleQueue : public ::testing::Test {
protected:
    void SetUp() override { battle_power_on(); }
    void TearDown() override { battle_power_on(); }

    // Writes from index 0 and leaves the entries beyond the list as they were, so the queue should
    // be reset first unless the leftovers are known. A code of 0 makes a free entry, which lets a
    // test place a gap. The parameters and the object are cleared by the empty initializer. The
    // list must not be longer than the queue.
    static void fill(const std::vector<queued>& events) {
        for (size_t i = 0; i < events.size(); i++) {
            battle_action& e = battle_queue.entries[i];
            e = {};
            e.code = events[i].code;
            e.time = events[i].time;
            e.side = events[i].side;
            e.fighter = events[i].fighter;
        }
    }

    // Free entries are skipped, so the result shows the order of the used ones but not their
    // indices. Tests that care about an index read battle_queue.entries directly.
    static timeline used() {
        timeline t;
        for (const battle_action& e : battle_queue.entries)
            if (e.code) t.emplace_back(e.code, e.time);
        return t;
    }

    // The party's first fighter with speed (creature stat 10) and stat 3 (creature stat 8), the
    // enemy's first with the enemy table's speed and stat 3 at scale 16; the other stats 10.
    static void fighters(int16_t party_speed, int16_t enemy_speed, int16_t party_stat3 = 10,
                         std::vector<std::pair<int, int16_t>> enemy_stats = {}) {
        // The party's array is indexed from 0 and the enemy's stats are numbered from 1, so the
        // same number means different elements in the two.
        int16_t stats[19];
        for (int16_t& s : stats) s = 10;
        stats[10] = party_speed;
        stats[8] = party_stat3;
        party_put(0, 0, stats);
        species_put(0, {PARTY_SPECIES});
        enemy_fixture enemy{ENEMY_KEY};
        for (int16_t& s : enemy.stats) s = 10;
        enemy.stats[4] = enemy_speed;
        // Applied after the default of 10 and the speed, so a pair overrides both. The pair {10,
        // 4} writes element 9, and a pair for stat 5 would replace enemy_speed.
        for (const auto& [stat, value] : enemy_stats) enemy.stats[stat - 1] = value;
        battle_file_serve(BATTLE_ENEMY_FILE, enemy_table_file({enemy}));
        encounter_enemy_put(0, ENEMY_KEY, 1, 16);
        battle.fighters[0].species = PARTY_SPECIES;
        // The array holds both sides: the enemy's slots start at index 3, so its slot 2 is
        // fighters[5].
        battle.fighters[3].species = ENEMY_KEY;
    }
};

// Taking an event subtracts its time from the others: with 30, 20 and 25 queued, 20 is taken and
// 10 and 5 remain. On equal times the lower index wins, except that a code 2 or 3 in front yields
// to the event after it. The time 32767 means not due, yet it is still counted down: taking an
// event at 32766 leaves the parked one at 1.
TEST_F(BattleQueue, TheEarliestEventIsTakenAndTheOthersMoveUp) {
    struct {
        const char* shows;
        std::vector<queued> events;
        int32_t taken, index;
        timeline after;
    } cases[] = {
        {"an empty queue", {}, 0, -1, {}},
        {"all at 32767 reads as empty", {{5, 32767}, {2, 32767}}, 0, -1, {{5, 32767}, {2, 32767}}},
        {"the smaller time wins", {{5, 30}, {7, 20}, {10, 25}}, 7, 1, {{5, 10}, {10, 5}}},
        {"equal times, code 2 first: the second", {{2, 20}, {7, 20}}, 7, 1, {{2, 0}}},
        {"equal times, code 3 first: the second", {{3, 20}, {5, 20}}, 5, 1, {{3, 0}}},
        {"equal times, code 5 first: the first", {{5, 20}, {7, 20}}, 5, 0, {{7, 0}}},
        {"a free entry between is skipped", {{0, 1}, {12, 9}}, 12, 1, {}},
        {"32767 is never due, 32766 is", {{5, 32767}, {7, 32766}}, 7, 1, {{5, 1}}},
    };
    for (const auto& c : cases) {
        battle_power_on();
        fill(c.events);
        // Neither value can come from the cases, so a search that finds nothing is shown to leave
        // both fields untouched.
        battle_queue.current_code = 99;
        battle_queue.current_index = 77;
        EXPECT_EQ(battle_queue_funcs.battle_queue_earliest(), c.taken) << c.shows;
        EXPECT_EQ(used(), c.after) << c.shows;
        EXPECT_EQ(battle_queue.current_code, c.taken ? c.taken : 99) << c.shows << ": unchanged when none";
        EXPECT_EQ(battle_queue.current_index, c.taken ? c.index : 77) << c.shows;
    }
}

// A kept event has had its own time subtracted as well, so it remains at 0 instead of 7. It would
// be due again at once unless something gives it a new time.
TEST_F(BattleQueue, OnlyCodes4_6And9StayQueuedWhenTaken) {
    for (int16_t code = 1; code <= 24; code++) {
        battle_power_on();
        fill({{code, 7}});
        ASSERT_EQ(battle_queue_earliest(), code);
        bool kept = code == 4 || code == 6 || code == 9;
        EXPECT_EQ(used(), (kept ? timeline{{code, 0}} : timeline{})) << "code " << code;
    }
}

// Makes room in front of the queue: the others are delayed by the record's time, or by 2 when that
// is 0, and the record itself is set to 1. With an event at 0 the delay gives 2, which is still
// behind the new event. The sum stops at 32767, since 32766 + 2 would turn negative in 16 bits.
TEST_F(BattleQueue, AnEventAheadOfAllDelaysTheOthersWithoutWrapping) {
    struct {
        const char* shows;
        int32_t time;
        std::vector<queued> events;
        timeline after;
    } cases[] = {
        {"time 0 delays by 2", 0, {{5, 0}, {7, 10}}, {{5, 2}, {7, 12}, {20, 1}}},
        {"time 5 delays by 5", 5, {{5, 0}}, {{5, 5}, {20, 1}}},
        {"32767 stays last", 0, {{8, 32767}, {5, 32766}}, {{8, 32767}, {5, 32767}, {20, 1}}},
        {"a large delay stops at 32767", 30000, {{5, 10000}}, {{5, 32767}, {20, 1}}},
    };
    for (const auto& c : cases) {
        battle_power_on();
        fill(c.events);
        battle_action_staging_record record = {20, c.time, 0, 0, 0, 0, nullptr};
        // The record is changed in place. The call also queues it, as the code-20 entry at the end
        // of each expected list shows.
        battle_queue_funcs.battle_queue_advance_time(&record);
        EXPECT_EQ(used(), c.after) << c.shows;
        EXPECT_EQ(record.time, 1) << c.shows;
    }
}

TEST_F(BattleQueue, AChargedTechniqueStaysBehindAFallingFighter) {
    battle_queue_push8(42);
    battle_queue_push20(BATTLE_SIDE_ENEMY);
    EXPECT_EQ(used(), (timeline{{8, 32767}, {20, 1}}));
    // Taking this event lets 1 unit pass, which brings the parked one from 32767 to 32766. That
    // makes it due for the next call; at 32767 it would be passed over.
    EXPECT_EQ(battle_queue_earliest(), 20);
    EXPECT_EQ(battle_queue_earliest(), 8) << "then the charged technique";
    // The event has already been taken here, and its parameter can still be read: freeing an entry
    // does not wipe its other fields.
    EXPECT_EQ(battle_queue.entries[0].param_a, 42);
}

// Each case pushes into a queue that is otherwise empty, so the event lands in entry 0 with its
// undisturbed time. Both sides have equal speeds, which makes the speed-based kinds return their
// base values, such as 250 for kind 1 and 3000 for kind 5.
TEST_F(BattleQueue, EachPusherQueuesItsCodesFields) {
    struct {
        const char* shows;
        void (*push)();
        int16_t code, time;
        int32_t side, fighter, param_a;
    } cases[] = {
        {"1: ahead of all, no side", [] { battle_queue_push1(2); }, 1, 1, -1, 0, 0},
        {"2: its time", [] { battle_queue_push2(30); }, 2, 30, -1, 0, 0},
        {"3: its time", [] { battle_queue_push3(45); }, 3, 45, -1, 0, 0},
        {"4: kind 1 of the side", [] { battle_queue_push4(BATTLE_SIDE_ENEMY); }, 4, 250, 16, 2, 0},
        {"5: kind 2 raised to 1001, param 189", [] { battle_queue_push5(BATTLE_SIDE_PARTY); }, 5, 1001, 0, 1, 189},
        {"8: parked at 32767", [] { battle_queue_push8(7); }, 8, 32767, 0, 1, 7},
        {"14: mode 0, the kind-8 formula", [] { battle_queue_push_timed(16, 0, 1, 0); }, 14, 2000, 16, 0, 1},
        {"15: mode 1, the kind-12 formula", [] { battle_queue_push_timed(16, 2, 2, 1); }, 15, 2100, 16, 2, 2},
        {"19: kind n + 3", [] { battle_queue_push19(2); }, 19, 3000, 0, 1, 0},
        {"20: ahead of all", [] { battle_queue_push20(BATTLE_SIDE_ENEMY); }, 20, 1, 16, 2, 0},
        {"21: the party's fighter", [] { battle_queue_push21(); }, 21, 1, 0, 1, 0},
        {"22: the party's fighter", [] { battle_queue_push22(); }, 22, 1, 0, 1, 0},
    };
    for (const auto& c : cases) {
        battle_power_on();
        fighters(10, 10);
        // Slot 1 of the party and 2 of the enemy are current, of the same fighters.
        battle.current_fighter[0] = 1;
        battle.current_fighter[1] = 2;
        party_put(1, 0, {30, 0, 0, 0, 0, 0, 10, 10, 10, 10, 10, 0, 10, 10, 10, 10, 10, 10, 10});
        battle.fighters[1] = battle.fighters[0];
        battle.fighters[5] = battle.fighters[3];
        encounter_enemy_put(2, ENEMY_KEY, 1, 16);
        // A draw of 0 makes the random kinds predictable. Kind 2 gives 0 + 10 x 10 = 100, raised
        // to 1001; kind 8 is raised to 2000; kind 12 gives 0 + 100 + 2000 = 2100.
        battle_random_table({0});
        c.push();
        ASSERT_EQ(used(), (timeline{{c.code, c.time}})) << c.shows;
        const battle_action& e = battle_queue.entries[0];
        EXPECT_EQ(e.side, c.side) << c.shows;
        EXPECT_EQ(e.fighter, c.fighter) << c.shows;
        EXPECT_EQ(e.param_a, c.param_a) << c.shows;
    }
    // The first case had set this to 2, so the 0 shows that the reset before each later case
    // clears it.
    EXPECT_EQ(battle_queue.end_argument, 0);
    battle_queue_push1(2);
    EXPECT_EQ(battle_queue.end_argument, 2) << "the outcome of the battle's end";
}

// These two pushers do not write side and fighter, so the event carries whatever the staging
// record held before. A caller that needs a particular fighter has to stage it first. Code 23 is
// pushed second yet ends in front, at 1 against 2.
TEST_F(BattleQueue, PushersWithoutSideKeepTheStagedOne) {
    battle_action_staging.side = 16;
    battle_action_staging.fighter = 2;
    battle_queue_push18();
    battle_queue_push23();
    EXPECT_EQ(used(), (timeline{{18, 2}, {23, 1}}));
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(battle_queue.entries[i].side, 16) << i;
        EXPECT_EQ(battle_queue.entries[i].fighter, 2) << i;
    }
}

// A second push for the same fighter updates the queued event instead of adding another. What is
// updated differs by code: 7 takes the new time, 9 the new parameter, 5 only a new time, and 6 a
// fixed parameter.
TEST_F(BattleQueue, ARefreshingPusherChangesTheQueuedEventOnly) {
    battle.current_fighter[1] = 2;
    battle.fighters[5].species = ENEMY_KEY;
    battle_queue_push7(100);
    battle_queue_push7(40000);
    EXPECT_EQ(used(), (timeline{{7, 32767}})) << "one code-7 event with the second time, stopped at 32767";

    battle_power_on();
    battle_queue_push9(16, 2, 30);
    battle_queue_push9(16, 2, 55);
    battle_queue_push9(16, 1, 60);
    EXPECT_EQ(used(), (timeline{{9, 1000}, {9, 1000}}));
    EXPECT_EQ(battle_queue.entries[0].param_a, 55) << "refreshed";
    EXPECT_EQ(battle_queue.entries[1].fighter, 1) << "another fighter's event is its own";
    EXPECT_EQ(battle.fighters[5].status & BATTLE_STATUS_9, BATTLE_STATUS_9);

    battle_power_on();
    fighters(10, 10);
    // The first push draws 0 and is raised to 1001. The second draws 1500 and gives 1500 + 10 x 10
    // = 1600, so the two times can be told apart.
    battle_random_table({0, 1500});
    battle_queue_push5(BATTLE_SIDE_PARTY);
    battle.fighters[0].species = PARTY_SPECIES;
    // Changed by hand from 189, so that a refresh which rewrote the parameter would show.
    battle_queue.entries[0].param_a = 3;
    battle_queue_push5(BATTLE_SIDE_PARTY);
    EXPECT_EQ(used(), (timeline{{5, 1600}})) << "a regeneration's end re-timed";
    EXPECT_EQ(battle_queue.entries[0].param_a, 3) << "only its time changes";

    battle_power_on();
    battle_queue_push6(0, 1, 7);
    battle_queue_push6(0, 1, 8);
    EXPECT_EQ(used(), (timeline{{6, 1000}}));
    // Neither 7 nor 8 is expected: the refresh stores the constant in place of the caller's value.
    EXPECT_EQ(battle_queue.entries[0].param_a, BATTLE_REGEN_PARAM) << "a refreshed regeneration step";
    // The pusher looks for its event through the shared selection and leaves it on the event
    // found, so a push disturbs a scan in progress.
    EXPECT_EQ(battle_queue.selected_code, 6);
    EXPECT_EQ(battle_queue.selected_index, 0);
}

TEST_F(BattleQueue, SearchesFollowTheSelectedCode) {
    // The entries share one time, so the results depend on code, side and fighter alone. Entry 1
    // has the same fighter as entry 2 but another code.
    fill({{9, 5, 0, 0}, {10, 5, 16, 1}, {9, 5, 16, 1}, {9, 5, 16, 2}});
    EXPECT_EQ(battle_queue_select_code(9), 0);
    EXPECT_EQ(battle_queue_next_of_code(), 2);
    EXPECT_EQ(battle_queue_next_of_code(), 3);
    EXPECT_EQ(battle_queue_next_of_code(), -1);
    EXPECT_EQ(battle_queue.selected_index, -1);
    EXPECT_EQ(battle_queue_next_of_code(), 0) << "a miss restarts the scan at index 0";
    struct {
        int32_t code;
        uint8_t side;
        int32_t fighter, want;
    } finds[] = {{9, 16, 1, 2},  {9, 16, 2, 3},   {9, 0, 0, 0}, {10, 16, 1, 1},
                 {9, 16, 0, -1}, {25, 16, 1, -1}, {0, 0, 0, -1}};
    // A find replaces the selected code even when it fails, and sets the index to -1 then. Code 0
    // finds nothing although free entries carry that code.
    for (const auto &f : finds) {
        EXPECT_EQ(battle_queue_funcs.battle_queue_find(f.code, f.side, f.fighter), f.want)
            << f.code << "/" << (int)f.side << "/" << f.fighter;
        EXPECT_EQ(battle_queue.selected_code, (int8_t)f.code);
        EXPECT_EQ(battle_queue.selected_index, f.want);
    }
    // Removal goes by fighter and ignores the code: entries 1 and 2, of codes 10 and 9, both
    // belong to side 16, fighter 1 and are freed.
    battle_fighter_pair pair = {16, 1};
    battle_queue_funcs.battle_queue_remove(&pair);
    EXPECT_EQ(used(), (timeline{{9, 5}, {9, 5}}));
}

// Unlike battle_queue_next_of_code, this search takes its start from the caller and does not move
// the selection. The start is inclusive, so a loop must pass the last result plus 1 or it will
// find the same entry again.
TEST_F(BattleQueue, TheNextEntryFromAStartIsOfTheSelectedCode) {
    fill({{9, 5, 0, 0}, {10, 5, 16, 1}, {9, 5, 16, 1}});
    struct {
        int32_t selected, start, want;
        const char* shows;
    } cases[] = {
        {9, 0, 0, "the start itself"},
        {9, 1, 2, "past the start"},
        {9, 3, -1, "none after the last"},
        {9, -5, 0, "a start before the queue scans from its first entry"},
        {9, 99, -1, "a start past the queue"},
        {10, 0, 1, "another code"},
        {0, 0, -1, "no code selected"},
        {25, 0, -1, "a code past 24"},
    };
    for (const auto& c : cases) {
        battle_queue.selected_code = (int8_t)c.selected;
        battle_queue.selected_index = 7;
        EXPECT_EQ(battle_queue_next_from(c.start), c.want) << c.shows;
        EXPECT_EQ(battle_queue.selected_index, 7) << c.shows << ": the selection stays";
    }
}

// The time for side 0 grows with the enemy's speed relative to its own. At a ratio of 4, kind 3
// doubles from 2000 to 4000. Kind 0 would double too but is held between 707 and 1414. An enemy
// speed of 0 or less is a case of its own: kinds 0 and 1 give their minimum, kind 3 its base.
TEST_F(BattleQueue, TimeValuesComeFromTheSpeedRatio) {
    struct {
        const char* shows;
        int16_t party_speed, enemy_speed;
        int32_t kind, want;
    } cases[] = {
        {"kind 0, equal speeds", 50, 50, 0, 1000},
        {"kind 0, the opponent four times faster: the upper bound", 25, 100, 0, 1414},
        {"kind 0, the opponent four times slower: the lower bound", 100, 25, 0, 707},
        {"kind 1, equal speeds", 40, 40, 1, 250},
        {"kind 3, the opponent four times faster, no bound", 25, 100, 3, 4000},
        {"kind 7, equal speeds", 7, 7, 7, 4000},
        {"kind 0, an enemy speed of 0: the minimum", 50, 0, 0, 707},
        {"kind 3, an enemy speed of 0: the base", 50, 0, 3, 2000},
        {"kind 1, a negative enemy speed: the minimum", 50, -4, 1, 176},
    };
    for (const auto& c : cases) {
        battle_power_on();
        fighters(c.party_speed, c.enemy_speed);
        EXPECT_EQ(battle_queue_funcs.battle_select_by_kind(0, c.kind), c.want) << c.shows;
    }
}

// Kinds 9 to 11 weigh the fighter's strength and stat 3 against two resist stats of the enemy. For
// kind 9 the draw 510 leaves 10, and 9 + 30 + 375 - 3 - 4 = 407, so the time is 10 + 8 x 407 =
// 3266. In the last kind-11 case the sum stays far below 500 even after the factor 8, so the
// minimum applies.
TEST_F(BattleQueue, RandomKindsAddTheFightersStats) {
    struct {
        const char* shows;
        uint16_t r;
        int16_t party_stat3;
        int8_t strength;
        int32_t kind, want;
    } cases[] = {
        {"kind 2: r mod 2001 + 10 x stat 3", 1500, 20, 0, 2, 1700},
        {"kind 2: raised to 1001", 100, 5, 0, 2, 1001},
        {"kind 8: r mod 8001, raised to 2000", 100, 5, 0, 8, 2000},
        {"kind 8: within its bounds", 4000, 5, 0, 8, 4000},
        {"kind 9: r mod 500 + 8 x (strength + stat 3 + 375 - 14 - 10)", 510, 30, 9, 9, 10 + 8 * (9 + 30 + 375 - 3 - 4)},
        {"kind 10: resist stats 15 and 9", 0, 30, 9, 10, 8 * (9 + 30 + 375 - 6 - 5)},
        {"kind 11: c 125, resist stats 16 and 8", 0, 30, 0, 11, 8 * (30 + 125 - 7 - 2)},
        {"kind 11: raised to 500", 0, 0, -100, 11, 500},
        {"kind 12: plus 2000", 2001, 15, 0, 12, 0 + 150 + 2000},
    };
    for (const auto& c : cases) {
        battle_power_on();
        fighters(10, 10, c.party_stat3, {{14, 3}, {10, 4}, {15, 6}, {9, 5}, {16, 7}, {8, 2}});
        battle_random_table({c.r});
        // The strength is not an argument: the formulas read it from the queue, so it has to be
        // set before the kind is selected.
        battle_queue.status_strength = c.strength;
        EXPECT_EQ(battle_select_by_kind(0, c.kind), c.want) << c.shows;
    }
}

// The strength goes to two places: the fighter record keeps it, and the kind-9 time is computed
// from it. With a draw of 0, strength 5 gives 8 x 381 = 3048 and the refresh with 10 gives 8 x 386
// = 3088.
TEST_F(BattleQueue, StatusPushersMarkTheFighterAndTimeByStrength) {
    fighters(10, 10, 0, {{14, 0}, {10, 0}});
    battle_random_table({0});
    battle_queue_push10(BATTLE_SIDE_PARTY, 99, 5);
    // Stat 3 of 0 is raised to 1; the enemy's resist stats 14 and 10 are 0.
    EXPECT_EQ(used(), (timeline{{10, 8 * (5 + 1 + 375)}})) << "kind 9 with the strength";
    EXPECT_EQ(battle.fighters[0].status10_strength, 5);
    battle_queue_push10(BATTLE_SIDE_PARTY, 99, 10);
    EXPECT_EQ(used(), (timeline{{10, 8 * (10 + 1 + 375)}})) << "refreshed: the time recomputed";
    battle_queue_push11(BATTLE_SIDE_PARTY, 0, 3);
    battle_queue_push12(BATTLE_SIDE_PARTY, 0, 4);
    // Compared for equality and not by mask, so each pusher must add its own bit, keep the earlier
    // ones and set no other.
    EXPECT_EQ(battle.fighters[0].status, BATTLE_STATUS_10 | BATTLE_STATUS_11 | BATTLE_STATUS_12);
    EXPECT_EQ(battle.fighters[0].status11_strength, 3);
    EXPECT_EQ(battle.fighters[0].status12_strength, 4);
    EXPECT_EQ(used()[1], (std::pair<int16_t, int16_t>(11, 2000))) << "mode 0: the kind-8 formula";
}

// The cases fit the time (100 + r mod 101) x strength. A draw of 5 with strength 10 gives 105 x 10
// = 1050, and a draw of 101 wraps to 0 and gives 1000. The largest is 200 x 255 = 51000, which
// does not fit 16 bits and is stopped at 32767.
TEST_F(BattleQueue, TechniqueStatusEventsStopAt32767) {
    struct {
        const char* shows;
        uint8_t effect_type, strength;
        uint16_t r;
        int16_t code, time;
        int32_t param_a;
        uint8_t status;
    } cases[] = {
        {"effect 14: code 17", 14, 10, 5, 17, 1050, 1, BATTLE_STATUS_17},
        {"another effect: code 16", 3, 10, 101, 16, 1000, 0, BATTLE_STATUS_16},
        {"200 x 255 stops at 32767", 3, 255, 100, 16, 32767, 0, BATTLE_STATUS_16},
    };
    for (const auto& c : cases) {
        battle_power_on();
        technique_put(12, {c.effect_type, c.strength});
        battle_random_table({c.r});
        battle_queue_push_technique(12);
        EXPECT_EQ(used(), (timeline{{c.code, c.time}})) << c.shows;
        EXPECT_EQ(battle_queue.entries[0].param_a, c.param_a) << c.shows;
        EXPECT_EQ(battle.fighters[0].status, c.status) << c.shows;
    }
}

// The id chooses which events go and which status bits are cleared with them: 192 clears bit 1,
// 195 bit 2, an unlisted id such as 100 bit 0, and 196 or 197 bits 0 to 5. Bits 6 and 7 survive in
// each case.
TEST_F(BattleQueue, CuringFreesTheStatusEventsOfItsGroup) {
    struct {
        const char* shows;
        int32_t id;
        uint8_t status_after;
        timeline left;
    } cases[] = {
        {"196 frees every status event and bits 0 to 5", 196, 0xC0, {{9, 50}}},
        {"197 as 196", 197, 0xC0, {{9, 50}}},
        {"192: status 10", 192, 0xFD, {{9, 9}, {11, 11}, {12, 12}, {16, 16}, {17, 17}, {9, 50}}},
        {"195: status 11", 195, 0xFB, {{9, 9}, {10, 10}, {12, 12}, {16, 16}, {17, 17}, {9, 50}}},
        {"another id: status 9", 100, 0xFE, {{10, 10}, {11, 11}, {12, 12}, {16, 16}, {17, 17}, {9, 50}}},
    };
    for (const auto& c : cases) {
        battle_power_on();
        battle.fighters[0].species = PARTY_SPECIES;
        battle.fighters[0].status = 0xFF;
        // Each time equals its code, so the expected lists show which event went. The last entry
        // belongs to fighter 1 and must survive every cure of fighter 0.
        fill({{9, 9, 0, 0},
              {10, 10, 0, 0},
              {11, 11, 0, 0},
              {12, 12, 0, 0},
              {16, 16, 0, 0},
              {17, 17, 0, 0},
              {9, 50, 0, 1}});
        battle_queue_funcs.battle_queue_cure(0, 0, c.id);
        EXPECT_EQ(battle.fighters[0].status, c.status_after) << c.shows;
        EXPECT_EQ(used(), c.left) << c.shows;
    }
    // After the reset the slot has no species, which is what marks it as empty. Neither the status
    // bits nor the queued event may change then.
    battle_power_on();
    battle.fighters[0].status = 0xFF;
    fill({{9, 9, 0, 0}});
    battle_queue_cure(0, 0, 196);
    EXPECT_EQ(battle.fighters[0].status, 0xFF) << "an empty slot is left alone";
    EXPECT_EQ(used(), (timeline{{9, 9}}));
}

// The bonus is the enemy table's value negated and then halved, rounding down: 7 becomes -7 and
// then -4, while -7 becomes 7 and then 3. Plain integer division would give -3 for the first, so
// the rounding matters.
TEST_F(BattleQueue, Code24HalvesTheFirstEnemysStatsAway) {
    struct {
        const char* shows;
        bool present;
        int16_t stat2, stat3;
        int16_t bonus2, bonus3;
        int log_lines;
    } cases[] = {
        {"words 7 and 8: -4 and -4", true, 7, 8, -4, -4, 0},
        {"words -7 and 0: 3 and 0", true, -7, 0, 3, 0, 0},
        {"key 467 missing: a zero record, one line", false, 7, 8, 0, 0, 1},
    };
    for (const auto& c : cases) {
        battle_power_on();
        // Where the key is to be missing, the same stats are served under key 12. A lookup that
        // took the wrong record would then give -4 and not 0.
        enemy_fixture key{c.present ? (int16_t)BATTLE_CODE24_KEY : (int16_t)12};
        key.stats[1] = c.stat2;
        key.stats[2] = c.stat3;
        battle_file_serve(BATTLE_ENEMY_FILE, enemy_table_file({{5}, key}));
        // Preset to a value no case expects, so the expected 0 proves that the pusher wrote the
        // field even when the record is missing.
        battle.fighters[3].bonus_stat2 = battle.fighters[3].bonus_stat3 = 77;
        testing::internal::CaptureStderr();
        battle_queue_push24();
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(used(), (timeline{{24, 3000}})) << c.shows;
        EXPECT_EQ(battle.fighters[3].bonus_stat2, c.bonus2) << c.shows;
        EXPECT_EQ(battle.fighters[3].bonus_stat3, c.bonus3) << c.shows;
        // The flag and the event do not depend on the lookup: both are set in the missing-key case
        // too.
        EXPECT_EQ(battle.code24_flag, 1) << c.shows;
        EXPECT_EQ(count_lines_containing(log, "enemy 467 is not in file 463"), c.log_lines) << c.shows << "\n" << log;
    }
    fill({{5, 40}, {24, 3000}, {24, 2000}});
    // The mark goes by index and not by time: the event at 3000 is set to 1 although the later
    // entry, at 2000, was due sooner. The other events are not delayed.
    battle_queue_mark();
    EXPECT_EQ(used(), (timeline{{5, 40}, {24, 1}, {24, 2000}})) << "the mark makes the first code-24 event next";
}

// With no free entry the new event is lost and the queued ones stay. The pusher reports this on
// stderr, and the battle goes on.
TEST_F(BattleQueue, AFullQueueDropsTheEventWithALine) {
    for (battle_action& e : battle_queue.entries) e = {5, 100, 0, 0, 0, 0, nullptr};
    testing::internal::CaptureStderr();
    battle_queue_push2(3);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_lines_containing(log, "battle: the event queue is full: an event of code 2 is dropped"), 1) << log;
    for (const battle_action& e : battle_queue.entries) ASSERT_EQ(e.code, 5);
}

TEST_F(BattleQueue, TheFirstFreeEntryTakesTheStagedFields) {
    int32_t object = 0;
    // The fields are code, time, side, fighter, the two parameters and the object. The staged time
    // is wider than an entry's, so it can hold 40000, which a plain 16-bit conversion would turn
    // into -25536.
    battle_action_staging = {9, 40000, 16, 2, 11, 22, &object};
    // The gap at index 1 lies between used entries, so an add that appended after the last one
    // would be noticed.
    fill({{5, 1}, {0, 0}, {6, 2}});
    battle_queue_add(&battle_action_staging);
    const battle_action& e = battle_queue.entries[1];
    EXPECT_EQ(e.code, 9);
    EXPECT_EQ(e.time, 32767) << "narrowed without wrapping";
    EXPECT_EQ(e.side, 16);
    EXPECT_EQ(e.fighter, 2);
    EXPECT_EQ(e.param_a, 11);
    EXPECT_EQ(e.param_b, 22);
    // The entry keeps the pointer itself, so the object must live for as long as the event may use
    // it.
    EXPECT_EQ(e.object, &object);
}

}} // namespace
