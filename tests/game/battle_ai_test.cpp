// The enemy's action choice: its conditions, the first entry whose condition holds (else the
// default), the technique's gauge cost, flights, switches to other enemy slots, the turns lost
// to statuses, battle kind 1's flight at low hit points and the next turn it queues. The task
// is stepped frame by frame; its captions are real and read through their windows, and a child
// is ended by hand where the tree would destroy it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "runtime/core/log.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/fightstg_80088394.h"
#include "src/fightstg/fightstg_8008CB70.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/records.h"

namespace { namespace QLM_UNIT {

// Puts three enemies against three party creatures and drives the enemy's choice task through
// whole turns. A test edits the enemy records, start() turns them into the served table and a
// task, run() steps it to its next child or its end, and child_ends() removes that child so that
// the turn can go on. Results are read from the captions, the battle slots and the battle queue,
// where code 3 is the enemy's next turn. The condition, decoding and random-slot tests call the
// game's functions directly, without a task. Tests that loop over cases call SetUp() again for
// each case.
enum : int32_t { PARTY = BATTLE_SIDE_PARTY, ENEMY = BATTLE_SIDE_ENEMY };
using texts = std::vector<std::string>;

// Entries 0 to 2 with a condition that never holds (type 4: mp below 0), entry 3 of a kind.
void only_default(enemy_fixture& enemy, int32_t kind) {
    // An entry reads kind, condition type, argument. No mp of 0 or more is below 0, so the search
    // passes these three and reaches entry 3, which carries the kind under test.
    for (int k = 0; k < 3; k++) enemy.actions[k] = {1, 4, 0};
    enemy.actions[3] = {(uint8_t)kind, 0, 0};
}

// The slot is looked up at each call, so a case's setter reaches the fighter that is current after
// the set-up has rebuilt the battle.
fighter_slot* e() { return battle_current_slot(ENEMY); }
fighter_slot* p() { return battle_current_slot(PARTY); }

// turn_test is a plain function and cannot capture a case's value, so the answer reaches it
// through this global; a case sets it before its task runs.
int32_t turn_test_answer = 0;
int32_t turn_test(int32_t) { return turn_test_answer; }

// Party: species 383 to 385 in slots 0 to 2 (species record 0 holds 383). Enemies: keys 500
// to 502 in slots 0 to 2, named by species names 150 to 152, each at 100 of 100 hit points;
// the current fighters are slot 0 of each side. The enemy table holds the three records.
class BattleAi : public ::testing::Test {
protected:
    // Looping tests call this by hand on top of gtest's own call, so whatever a case may change
    // has to be rebuilt here, or it would leak into the next case.
    void SetUp() override {
        battle_power_on();
        battle_caption_files();
        for (int16_t k = 0; k < 3; k++) {
            gamestate_data.party[k] = k;
            species_put((uint32_t)k, species_fixture{(uint16_t)(383 + k)});
            fighter_slot& p = *battle_slot(PARTY, k);
            // Clearing the whole slot zeroes mp, status, turns and boosts. Cases rely on it: the
            // row without an attack boost sets nothing at all.
            p = {};
            p.species = (int16_t)(383 + k);
            p.max_hp = p.hp = 100;
            // The records belong to the fixture and not to the game's state, so they are renewed
            // here too; otherwise one case's actions or techniques would still stand in the next.
            enemies[k] = enemy_fixture{(int16_t)(500 + k)};
            enemies[k].name = (int16_t)(150 + k);
            fighter_slot& f = *battle_slot(ENEMY, k);
            f = {};
            f.species = (int16_t)(500 + k);
            f.max_hp = f.hp = 100;
        }
    }
    void TearDown() override {
        // This also runs after a failed ASSERT has left a test midway with its task alive. A test
        // that kills its own task sets ai to null, so that it is not killed a second time here.
        if (ai) heap_objects.task_kill(ai);
        battle_power_on();
    }

    // The enemy table as the test has set the records, then a new choice task.
    void start() {
        // The records are copied into the table at this point, so a test must finish editing
        // enemies before it calls start().
        battle_file_serve(463, enemy_table_file({enemies[0], enemies[1], enemies[2]}));
        ai = battle_ai_new();
    }
    battle_ai_record& record() { return *(battle_ai_record*)ai; }
    // The task keeps the pointer to its child at the start of its work area; null means that no
    // child is running.
    task_object* child() { return ((task_object**)ai->work)[0]; }
    // Frames until the task has a child or has ended (at most 20).
    void run() {
        // Stepping stops in the frame that brings a child, so a test sees the battle as it stands
        // while that child is up. With a child already there nothing is stepped. The bound keeps a
        // stuck task from hanging the test.
        for (int32_t frame = 0; frame < 20 && !child() && ai->state != TASK_STATE_END; frame++)
            ai->main_fn(ai, ai->work);
    }
    // The child ends and leaves its place, then the task runs on.
    void child_ends() {
        // A failed ASSERT returns from this helper only; the calling test goes on with the failure
        // recorded.
        ASSERT_NE(child(), nullptr) << "no child to end";
        // The kill comes first because child() reads the pointer that the next line clears. If the
        // pointer stayed, run() would take the dead child for a live one and step nothing.
        heap_objects.task_kill(child());
        ((task_object**)ai->work)[0] = nullptr;
        run();
    }
    bool is_caption() { return child() && child()->main_fn == battle_caption_task; }
    // The child is the enemy's attack flow.
    bool is_attack_flow() {
        // The task function tells what the child is, so it is compared before the cast; side may
        // be read only from an attack flow.
        return child() && child()->main_fn == fightstg_8008CB70 && ((const battle_attack_flow*)child())->side == ENEMY;
    }
    // Window 1 is the lower one and window 0 the upper. Neither helper checks that the child is a
    // caption, so establish that with is_caption() first.
    texts lower(size_t count = 1) { return battle_caption_texts(child(), 1, count); }
    texts upper(size_t count = 1) { return battle_caption_texts(child(), 0, count); }

    enemy_fixture enemies[3];
    task_object* ai = nullptr;
};

// Each row changes the set-up just enough to decide one condition, often in pairs on either side
// of a limit.
TEST_F(BattleAi, EachConditionTestsItsFighterOrTheBattle) {
    struct row {
        const char* name;
        int32_t type, argument;
        void (*set)(); // what differs from the set-up
        int32_t holds;
    };
    // The type 1 roll counts modulo 128: 4000 = 31 * 128 + 32, so it is below 33 but not below 32,
    // and 4095 gives 127. The hit point argument is also a part of 128: 200 * 64 / 128 = 100. With
    // max_hp 299 only 200 counts, so the threshold stays 100 and hp 120 is not below it; the full
    // 299 would give 149 and the condition would hold.
    const row rows[] = {
        {"type 0 always", 0, 0, [] {}, 1},
        {"type 1, a = 128, highest roll", 1, 128, [] { battle_random_table({4095}); }, 1},
        {"type 1, a = 0, lowest roll", 1, 0, [] { battle_random_table({0}); }, 0},
        {"type 1, roll 4000 is 32 of 128: below 33", 1, 33, [] { battle_random_table({4000}); }, 1},
        {"type 1, roll 4000 is 32 of 128: not below 32", 1, 32, [] { battle_random_table({4000}); }, 0},
        {"type 2, threshold 100: hp 99", 2, 64, [] { e()->max_hp = 200; e()->hp = 99; }, 1},
        {"type 2, threshold 100: hp 100", 2, 64, [] { e()->max_hp = 200; e()->hp = 100; }, 0},
        {"type 3, threshold 100: hp 100", 3, 64, [] { e()->max_hp = 200; e()->hp = 100; }, 1},
        {"type 3, threshold 100: hp 99", 3, 64, [] { e()->max_hp = 200; e()->hp = 99; }, 0},
        {"type 2, max_hp 299 counts whole hundreds", 2, 64, [] { e()->max_hp = 299; e()->hp = 120; }, 0},
        {"type 4, mp below", 4, 10, [] { e()->mp = 9; }, 1},
        {"type 4, mp not below", 4, 10, [] { e()->mp = 10; }, 0},
        {"type 5, mp at least", 5, 10, [] { e()->mp = 10; }, 1},
        {"type 6, party below its threshold", 6, 64, [] { p()->max_hp = 200; p()->hp = 99; }, 1},
        {"type 7, party at its threshold", 7, 64, [] { p()->max_hp = 200; p()->hp = 100; }, 1},
        {"type 7, party below its threshold", 7, 64, [] { p()->max_hp = 200; p()->hp = 99; }, 0},
        {"type 8, party of species record 0", 8, 0, [] {}, 1},
        {"type 8, party of no species record 0 to 7", 8, 0, [] { p()->species = 999; }, 0},
        {"type 9, party with status 12", 9, 0, [] { p()->status = BATTLE_STATUS_12; }, 1},
        {"type 9, party with status 11", 9, 0, [] { p()->status = BATTLE_STATUS_11; }, 0},
        {"type 10, another standing enemy of species 502", 10, 502, [] {}, 1},
        {"type 10, species 502 fallen", 10, 502, [] { battle_slot(ENEMY, 2)->hp = 0; }, 0},
        {"type 10, the current fighter does not count", 10, 500, [] {}, 0},
        {"type 10, a = 0: any other standing enemy", 10, 0, [] { battle_slot(ENEMY, 1)->species = 0; }, 1},
        {"type 10, a = 0: none standing", 10, 0,
         [] { battle_slot(ENEMY, 1)->species = 0; battle_slot(ENEMY, 2)->hp = 0; }, 0},
        {"type 11, the field element", 11, 5, [] { battle.field_element = 5; }, 1},
        {"type 11, another field element", 11, 5, [] { battle.field_element = 4; }, 0},
        {"type 12, the battle id", 12, 77, [] { records_state.battle_id = 77; }, 1},
        {"type 13, the encounter byte", 13, 9, [] { records_state.encounter_byte = 9; }, 1},
        {"type 13, the surprise byte is not it", 13, 9, [] { records_state.surprise = 9; }, 0},
        {"type 14, attack boost set", 14, 0, [] { e()->attack_boost = 32; }, 1},
        {"type 14, no attack boost", 14, 0, [] {}, 0},
        {"type 15, stat 1 lowered", 15, 0, [] { e()->bonus_stat1 = -1; }, 1},
        {"type 15, stat 1 raised", 15, 0, [] { e()->bonus_stat1 = 1; }, 0},
        {"type 16, stat 2 lowered", 16, 0, [] { e()->bonus_stat2 = -1; }, 1},
        {"type 17, stat 5 lowered", 17, 0, [] { e()->bonus_stat5 = -1; }, 1},
        {"type 18, a = 1 always", 18, 1, [] { e()->turns = 7; }, 1},
        {"type 18, 6 turns of 3", 18, 3, [] { e()->turns = 6; }, 1},
        {"type 18, 7 turns of 3", 18, 3, [] { e()->turns = 7; }, 0},
        {"type 18, a = 0 is false", 18, 0, [] { e()->turns = 6; }, 0},
        {"type 19 always", 19, 0, [] {}, 1},
    };
    for (const row& r : rows) {
        // The order matters: the set-up wipes the battle, so the row's own change has to come
        // after it.
        SetUp();
        battle_file_serve(463, enemy_table_file({enemies[0], enemies[1], enemies[2]}));
        r.set();
        EXPECT_EQ(fightstg_80088C2C(r.type, r.argument), r.holds) << r.name;
    }
}

// The four entries lead to four different choices, so the number alone shows which was taken. With
// conditions {4, 0, 0} entries 1 and 2 both hold, and -2 shows that the earlier one wins.
TEST_F(BattleAi, TheFirstEntryWhoseConditionHoldsIsTakenElseTheDefault) {
    struct {
        const char* name;
        uint8_t conditions[3]; // type 4 (mp below a = 0) never holds, 0 always
        int32_t choice;        // entries 0 to 3 lead to kinds 4 (-1), 5 (-2), 6 (-3), 7 (-4)
    } cases[] = {
        {"all failing: the default", {4, 4, 4}, -4},
        {"entry 1", {4, 0, 0}, -2},
        {"entry 0 first", {0, 0, 4}, -1},
        {"entry 2", {4, 4, 0}, -3},
    };
    for (const auto& c : cases) {
        SetUp();
        for (int k = 0; k < 4; k++) enemies[0].actions[k] = {(uint8_t)(4 + k), k < 3 ? c.conditions[k] : (uint8_t)0, 0};
        start();
        // Setting state and substate by hand puts the task right at its choice. A single step then
        // leaves the choice in the record before it is acted on, where run() would carry on to a
        // child.
        ai->state = 1;
        ai->substate = 1;
        ai->main_fn(ai, ai->work);
        EXPECT_EQ(record().choice, c.choice) << c.name;
        EXPECT_EQ(ai->substate, 2) << c.name;
        heap_objects.task_kill(ai);
        ai = nullptr;
    }
}

TEST_F(BattleAi, ActionKindsDecodeFromTheRecord) {
    enemies[0].technique_a = 120;
    enemies[0].technique_b = 130;
    battle_file_serve(463, enemy_table_file({enemies[0], enemies[1], enemies[2]}));
    // The index is the kind. Kind 1 is the attack, 2 and 3 give the record's own technique
    // numbers, 4 to 8 become the codes -1 to -5, and 0, 9 and 10 give 0, no action.
    const int32_t decoded[] = {0, 1, 120, 130, -1, -2, -3, -4, -5, 0, 0};
    for (int32_t kind = 0; kind < (int32_t)std::size(decoded); kind++)
        EXPECT_EQ(fightstg_80089148(kind), decoded[kind]) << "kind " << kind;
}

TEST_F(BattleAi, ATechniqueCostsItsGaugeOrTheTurnIsSpent) {
    struct {
        const char* name;
        int16_t mp;
        bool used;
        int16_t mp_after;
    } cases[] = {
        {"exactly the cost", 30, true, 0},
        {"more than the cost", 45, true, 15},
        {"one less than the cost", 29, false, 29},
    };
    for (const auto& c : cases) {
        SetUp();
        technique_fixture t;
        t.mp_cost = 30;
        technique_put(120, t);
        enemies[0].technique_a = 120;
        // Kind 2 is technique_a, and condition 0 always holds, so entry 0 is taken at once.
        enemies[0].actions[0] = {2, 0, 0};
        battle_slot(ENEMY, 0)->mp = c.mp;
        start();
        run();
        ASSERT_NE(child(), nullptr) << c.name;
        EXPECT_EQ(is_caption(), !c.used) << c.name << ": the technique's turn, or the caption";
        if (!c.used) {
            EXPECT_EQ(lower(), texts{entry(141)}) << c.name;
        }
        // The gauge is already charged while the child is still running: 45 - 30 leaves 15, and a
        // refused technique at 29 takes nothing.
        EXPECT_EQ(battle_slot(ENEMY, 0)->mp, c.mp_after) << c.name;
        EXPECT_EQ(queued_count(3), 0) << c.name << ": not before the child has ended";
        child_ends();
        EXPECT_EQ(ai->state, TASK_STATE_END) << c.name;
        EXPECT_EQ(queued_count(3), 1) << c.name << ": the enemy's next turn";
        heap_objects.task_kill(ai);
        ai = nullptr;
    }
}

TEST_F(BattleAi, TheAttackRunsTheAttackFlow) {
    only_default(enemies[0], 1);
    start();
    run();
    EXPECT_TRUE(is_attack_flow());
    // Ending the flow by hand skips the attack itself; what counts is that the task then ends and
    // queues one next turn.
    child_ends();
    EXPECT_EQ(ai->state, TASK_STATE_END);
    EXPECT_EQ(queued_count(3), 1);
}

TEST_F(BattleAi, AFlightIsQueuedWithItsCaption) {
    only_default(enemies[0], 4);
    start();
    run();
    ASSERT_TRUE(is_caption());
    EXPECT_EQ(lower(), texts{entry(94)});
    EXPECT_EQ(upper(2), (texts{"M22", "S150"})) << "the enemy named";
    // The flight is in the queue while its caption is still showing, not only once the caption has
    // ended.
    EXPECT_EQ(queued_count(4), 1);
    child_ends();
    EXPECT_EQ(queued_count(3), 1);
}

// Kinds 5 to 7 aim at slots 0 to 2. The refusal goes by species and not by slot: slot 1 holding a
// second 500 is turned down although it is another fighter.
TEST_F(BattleAi, ASwitchTakesAnotherSpeciesThatStands) {
    struct {
        const char* name;
        uint8_t kind;
        void (*set)();
        int32_t target; // -1: refused with caption 142
    } cases[] = {
        {"slot 0 is the current fighter's species", 5, [] {}, -1},
        {"slot 1 of species 501", 6, [] {}, 1},
        {"slot 1 of the same species, another fighter", 6, [] { battle_slot(ENEMY, 1)->species = 500; }, -1},
        {"slot 2 fallen", 7, [] { battle_slot(ENEMY, 2)->hp = 0; }, -1},
        {"slot 2 standing", 7, [] {}, 2},
    };
    for (const auto& c : cases) {
        SetUp();
        only_default(enemies[0], c.kind);
        c.set();
        start();
        run();
        ASSERT_TRUE(is_caption()) << c.name;
        if (c.target < 0) {
            EXPECT_EQ(lower(), texts{entry(142)}) << c.name;
            child_ends();
            EXPECT_EQ(ai->state, TASK_STATE_END) << c.name;
            EXPECT_EQ(battle_current(ENEMY), 0) << c.name;
            EXPECT_EQ(queued_count(3), 1) << c.name;
            heap_objects.task_kill(ai);
            ai = nullptr;
            continue;
        }
        EXPECT_EQ(record().switch_target, c.target) << c.name;
        EXPECT_EQ(upper(), texts{entry(77)}) << c.name << ": a plain caption";
        // A plain caption has only the upper window, so lower() is not asked for here.
        EXPECT_EQ(((battle_caption*)child())->window_count, 1) << c.name;
        child_ends();
        ASSERT_NE(child(), nullptr) << c.name << ": the entrance";
        EXPECT_EQ(child()->main_fn, fightstg_80086A00) << c.name;
        auto* entrance = (battle_entrance*)child();
        EXPECT_EQ(entrance->species, 500 + c.target) << c.name;
        EXPECT_EQ(entrance->side, ENEMY) << c.name;
        EXPECT_EQ(entrance->weak, 0) << c.name;
        EXPECT_EQ(battle_current(ENEMY), 0) << c.name << ": until the new model is in";
        // run() steps nothing while the entrance is the child, so the task is stepped directly:
        // once to show that waiting changes nothing, and once more after entered is set, when the
        // current fighter changes.
        ai->main_fn(ai, ai->work);
        EXPECT_EQ(battle_current(ENEMY), 0) << c.name << ": the entrance has not entered yet";
        entrance->entered = 1;
        ai->main_fn(ai, ai->work);
        EXPECT_EQ(battle_current(ENEMY), c.target) << c.name;
        child_ends();
        ASSERT_TRUE(is_caption()) << c.name;
        EXPECT_EQ(upper(), texts{entry(78)}) << c.name;
        EXPECT_EQ(lower(2), (texts{entry(79), "S" + std::to_string(150 + c.target)})) << c.name;
        child_ends();
        EXPECT_EQ(ai->state, TASK_STATE_END) << c.name;
        EXPECT_EQ(queued_count(3), 1) << c.name;
        heap_objects.task_kill(ai);
        ai = nullptr;
    }
}

// The chooser is called directly. The current fighter is not a candidate, so with fighter 1
// current slots 0 and 2 remain: roll 3 is odd and takes 2, roll 4 is even and takes 0.
TEST_F(BattleAi, ARandomSwitchPicksByTheLowBitWhenTwoStand) {
    struct {
        const char* name;
        uint16_t roll;
        int32_t current;
        bool slot1_stands;
        int32_t target;
    } cases[] = {
        {"two candidates, bit 0 set: the higher slot", 1, 0, true, 2},
        {"two candidates, bit 0 clear: the lower slot", 2, 0, true, 1},
        {"current fighter 1: slots 0 and 2, bit 0 set", 3, 1, true, 2},
        {"current fighter 1: slots 0 and 2, bit 0 clear", 4, 1, true, 0},
        {"one candidate whatever the roll", 1, 0, false, 2},
    };
    for (const auto& c : cases) {
        SetUp();
        battle_file_serve(463, enemy_table_file({enemies[0], enemies[1], enemies[2]}));
        battle.current_fighter[1] = c.current;
        if (!c.slot1_stands) battle_slot(ENEMY, 1)->hp = 0;
        battle_random_table({c.roll});
        EXPECT_EQ(fightstg_80088394(BATTLE_CHOICE_RANDOM_SLOT), c.target) << c.name;
    }
    SetUp();
    // A slot is ruled out in two ways, by species 0 and by no hit points; with one of each, nobody
    // is left.
    battle_slot(ENEMY, 1)->species = 0;
    battle_slot(ENEMY, 2)->hp = 0;
    EXPECT_EQ(fightstg_80088394(BATTLE_CHOICE_RANDOM_SLOT), -1) << "no candidate";
}

// The cases set several statuses together to show their order: 12 comes before 10, and 10 before
// 11, which is reached only when the turn test of 10 answers 0.
TEST_F(BattleAi, AStatusLosesTheTurn) {
    struct {
        const char* name;
        uint8_t status;
        int32_t turn_test;
        int32_t text; // 0: the turn goes on to the choice (a flight here)
    } cases[] = {
        {"status 12", BATTLE_STATUS_12 | BATTLE_STATUS_10 | BATTLE_STATUS_11, 1, 144},
        {"status 10 held by its turn test", BATTLE_STATUS_10 | BATTLE_STATUS_11, 1, 86},
        {"status 10 let go, status 11: roll 13 of 8 is 5", BATTLE_STATUS_10 | BATTLE_STATUS_11, 0, 136},
        {"status 10 let go", BATTLE_STATUS_10, 0, 0},
        {"status 9 does not hold the turn", BATTLE_STATUS_9, 1, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        // 13 modulo 8 is 5, the roll that the status 11 case expects to lead to caption 136.
        battle_random_table({13});
        turn_test_answer = c.turn_test;
        battle_formulas.battle_status10_turn_test = turn_test;
        only_default(enemies[0], 4);
        battle_slot(ENEMY, 0)->status = c.status;
        start();
        run();
        ASSERT_TRUE(is_caption()) << c.name;
        // Text 0 stands for a turn that is not lost: the choice goes on to kind 4, whose flight
        // shows caption 94 and is queued under code 4.
        EXPECT_EQ(lower(), texts{entry(c.text ? c.text : 94)}) << c.name;
        EXPECT_EQ(queued_count(4), c.text ? 0 : 1) << c.name;
        child_ends();
        EXPECT_EQ(ai->state, TASK_STATE_END) << c.name;
        EXPECT_EQ(queued_count(3), 1) << c.name;
        heap_objects.task_kill(ai);
        ai = nullptr;
    }
}

TEST_F(BattleAi, AQueuedFlightOfTheEnemyIsCalledOff) {
    only_default(enemies[0], 1);
    // Two flights that differ only in their side show that the task clears its own side's entry
    // and not every entry with code 4.
    battle_queue.entries[5] = {4, 300, ENEMY, 0, 0, 0, nullptr};
    battle_queue.entries[6] = {4, 300, PARTY, 0, 0, 0, nullptr};
    start();
    run();
    ASSERT_TRUE(is_caption());
    EXPECT_EQ(lower(), texts{entry(96)});
    EXPECT_EQ(battle_queue.entries[5].code, 0) << "the enemy's flight is freed";
    EXPECT_EQ(battle_queue.entries[6].code, 4) << "the party's stays";
    // Calling off the flight does not use up the turn: the same task goes on to its choice, here
    // the attack.
    child_ends();
    EXPECT_TRUE(is_attack_flow()) << "the choice follows";
}

// The tenth is a whole number: 205 / 10 is 20, so 19 flees and 20 does not, though 20 is less than
// 20.5. Kind 0 with the same 19 shows that the rule belongs to kind 1.
TEST_F(BattleAi, BattleKindOneEndsTheBattleBelowATenthOfTheEnemysHitPoints) {
    struct {
        const char* name;
        int16_t kind, max_hp, hp;
        bool flees;
    } cases[] = {
        {"kind 1, below a tenth", 1, 205, 19, true},
        {"kind 1, at a tenth", 1, 205, 20, false},
        {"kind 0, below a tenth", 0, 205, 19, false},
    };
    for (const auto& c : cases) {
        SetUp();
        only_default(enemies[0], 1);
        battle.battle_kind = c.kind;
        battle_slot(ENEMY, 0)->max_hp = c.max_hp;
        battle_slot(ENEMY, 0)->hp = c.hp;
        start();
        run();
        ASSERT_NE(child(), nullptr) << c.name;
        EXPECT_EQ(is_caption(), c.flees) << c.name;
        EXPECT_EQ(is_attack_flow(), !c.flees) << c.name;
        if (c.flees) {
            EXPECT_EQ(lower(), texts{entry(95)}) << c.name;
            // The flight queues the battle's end under code 1, and so no next turn follows once
            // the caption has ended.
            EXPECT_EQ(queued_count(1), 1) << c.name;
            EXPECT_EQ(battle_queue.end_argument, 0) << c.name;
        }
        child_ends();
        EXPECT_EQ(ai->state, TASK_STATE_END) << c.name;
        EXPECT_EQ(queued_count(3), c.flees ? 0 : 1) << c.name << ": a flight queues no next turn";
        heap_objects.task_kill(ai);
        ai = nullptr;
    }
}

TEST_F(BattleAi, AnActionKindOutsideOneToEightEndsTheTurn) {
    for (uint8_t kind : {0, 9, 200}) {
        SetUp();
        only_default(enemies[0], kind);
        start();
        run();
        // With no child to wait for, run() stops because the task has ended, and the next turn is
        // still queued so that the battle does not stall.
        EXPECT_EQ(child(), nullptr) << (int)kind;
        EXPECT_EQ(ai->state, TASK_STATE_END) << (int)kind;
        EXPECT_EQ(queued_count(3), 1) << (int)kind << ": the enemy's next turn";
        // An empty log would make the index below -1, so this has to stop the test before the last
        // line is read.
        ASSERT_GT(log_ring_count(), 0) << (int)kind;
        EXPECT_NE(std::string(log_ring_line(log_ring_count() - 1)).find("enemy 500 has no action"), std::string::npos)
            << (int)kind;
        heap_objects.task_kill(ai);
        ai = nullptr;
    }
}

}} // namespace
