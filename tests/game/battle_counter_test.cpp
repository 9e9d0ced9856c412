// The counter task and the enemy flows of battle kinds 5 and 6: when a hit fighter strikes
// back and with what, its animation, damage, caption and fighter-down event; kind 5's fixed
// attack; kind 6's full and short turns. The tasks are stepped frame by frame on a duel of two
// current fighters, with the hit test, the damage and the resolution answered by the test; the
// captions are real and read through their windows, and a child is ended by hand where the
// tree would destroy it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_actions.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/fightstg_8008EE84.h"
#include "src/fightstg/fightstg_80090C8C.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009D140.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/records.h"

namespace { namespace QLM_UNIT {

enum : int32_t { PARTY = BATTLE_SIDE_PARTY, ENEMY = BATTLE_SIDE_ENEMY };
using texts = std::vector<std::string>;

// What the test answers for the formulas and the resolution.
int32_t hit_answer = 1;
// These answers are globals because the formulas are plain function pointers that cannot reach the
// fixture; SetUp puts each back to its default.
int32_t damage_answer = 0;
int32_t gauge_answer = 1;
int32_t status10_answer = 0;
int32_t break_answer = 0;
technique_result_record resolution = {};
int32_t resolved = 0; // the technique last resolved

int32_t hit_test(int32_t, int32_t) { return hit_answer; }
int32_t scaled_damage(int32_t, int32_t, int32_t) { return damage_answer; }
int32_t gauge_test(int32_t, int32_t) { return gauge_answer; }
int32_t status10_test(int32_t) { return status10_answer; }
int32_t break_test(int32_t, int32_t) { return break_answer; }
// Stands in for the resolution: the whole prepared record replaces technique_result, whichever
// side acts. The technique is noted so that a test can tell which one was chosen; 0 afterwards
// means that none was resolved.
void resolve(int32_t, int32_t t) {
    technique_result = resolution;
    resolved = t;
}

// The technique numbers all differ, so the number in a caption such as "K120", or in resolved,
// shows which source the technique came from.
enum : int16_t {
    SIGNATURE = 77,   // of species record 0, the party's
    PLAIN = 110,      // the enemy's plain attack
    TECHNIQUE_A = 120,
    TECHNIQUE_B = 130,
    CHARGED = 60,
    OTHER_EVENT_TIME = 50,
};

// A duel of party creature 0 "Ash" (species 383, signature technique 77) and enemy 500 named
// by species name 150, both at 100 of 100 hit points; the enemy's plain attack is technique
// 110, its techniques A and B 120 and 130. An event of code 5 waits at time 50.
class BattleCounter : public ::testing::Test {
protected:
    // The table tests call this again for each row, so it must leave nothing from the row before.
    // It only prepares duel; nothing of the duel reaches the battle until put(), which leaves a
    // test room to change the fixture first.
    void SetUp() override {
        battle_power_on();
        battle_caption_files();
        hit_answer = 1;
        damage_answer = 0;
        gauge_answer = 1;
        status10_answer = 0;
        break_answer = 0;
        resolution = {};
        resolved = 0;
        battle_formulas.battle_hit_test = hit_test;
        battle_formulas.battle_scaled_damage = scaled_damage;
        battle_formulas.battle_gauge_test = gauge_test;
        battle_formulas.battle_status10_turn_test = status10_test;
        battle_formulas.battle_status12_break_test = break_test;
        battle_resolve_funcs.battle_technique_resolve = resolve;
        duel = duel_even();
        duel.enemy_record.name = 150;
        duel.enemy_record.technique = PLAIN;
        duel.enemy_record.technique_a = TECHNIQUE_A;
        duel.enemy_record.technique_b = TECHNIQUE_B;
        strcpy(gamestate_data.creatures[0].vexling.name, "Ash");
        // This event is a witness for the queue's times: an event put ahead of all moves it from
        // 50 to 52, and otherwise it stays at 50.
        battle_queue.entries[40] = {5, OTHER_EVENT_TIME, PARTY, 2, 0, 0, nullptr};
    }
    // The table tests call this at the end of each row and the framework calls it once more, so
    // task is cleared after the kill and the second call finds nothing to end. The task goes
    // before the battle state is reset.
    void TearDown() override {
        if (task) heap_objects.task_kill(task);
        task = nullptr;
        battle_power_on();
    }
    // The duel as the test has set it.
    void put() {
        // Changes to duel after this call have no effect on the battle; from here on a test writes
        // to the current slots, the queue and the battle record themselves.
        duel_put(duel);
        records_species[0][28] = SIGNATURE;
    }
    // The counter task and both flows keep their running child as the first pointer of the work
    // area, so this one reader serves all three. Null means that nothing is being waited for.
    task_object* child() { return ((task_object**)task->work)[0]; }
    // The child's function is the only thing that tells a caption from an animation or the
    // after-hit task.
    bool is_caption() { return child() && child()->main_fn == battle_caption_task; }
    // Calls the task's own function once, as one frame would. The child's function is not called
    // here, so a child does not finish by itself and the test has to end it.
    void step() { task->main_fn(task, task->work); }
    // Frames until the task has a child, has ended or stays in state 2 (at most 20).
    void run() {
        // The state is read before the step, so a counter task that has just reached state 2 gets
        // one more frame there before the loop stops. The function is compared too, since the same
        // number may be an ordinary state of another flow. The limit of 20 keeps a stuck task from
        // hanging the test.
        for (int32_t frame = 0; frame < 20 && !child() && task->state != TASK_STATE_END; frame++) {
            int32_t state = task->state;
            step();
            if (state == BATTLE_COUNTER_NONE && task->main_fn == battle_technique_task) break;
        }
    }
    // Moves the task on by one stage: the child is killed, its pointer cleared, and the task
    // stepped until the next child or the end. Without the clearing, run() would see the old
    // pointer and return at once.
    void child_ends() {
        ASSERT_NE(child(), nullptr) << "no child to end";
        heap_objects.task_kill(child());
        ((task_object**)task->work)[0] = nullptr;
        run();
    }
    // Window 0 holds the fighter's name as its second text, hence the upper()[1] in the tests;
    // window 1 holds the message and, where there is one, a technique or a number. The caller
    // gives the count of texts it expects.
    texts upper(size_t count = 2) { return battle_caption_texts(child(), 0, count); }
    texts lower(size_t count = 1) { return battle_caption_texts(child(), 1, count); }
    // Valid only while task comes from battle_technique_new; the flow tasks must not be read
    // through this record.
    battle_counter_record& counter() { return *(battle_counter_record*)task; }

    duel_fixture duel;
    task_object* task = nullptr;
};

// Each row is judged after a single step, since the choice of whether and how to strike back is
// made in the task's first frame.
TEST_F(BattleCounter, WhoStrikesBackAndWithWhat) {
    // The two functions are plain pointers, so the lambdas in the rows cannot capture anything.
    // What they need comes in as the duel or is a global.
    struct row {
        const char* name;
        int32_t side, received;
        void (*set)(duel_fixture& duel); // before the duel is put
        void (*after)();                 // after it
        int32_t state;                   // 2: no counter
        int32_t substate;                // 0 animated, 1 not
        int32_t move;
        int32_t charged_left; // code-8 events still queued
    };
    auto none = [](duel_fixture&) {};
    auto nothing = [] {};
    // The party creature wears item 318 in slot 4, which on its own is not enough: the gauge test
    // must pass as well.
    auto gear_318 = [](duel_fixture& d) {
        d.party_items[4] = 318;
        item_put(318, item_fixture{0, 5});
    };
    // A queued code-8 event counts only if its side and fighter match the one that was hit, and it
    // is used up when it does. With {8, 900, PARTY, 0, 60} the counter is technique 60 and the
    // queue goes from one such event to none; with fighter 1 in its place there is no counter and
    // the event stays. An enemy rule starts with the action (1 plain attack, 2 technique A, 3
    // technique B), followed by the condition type.
    const row rows[] = {
        {"received 0", PARTY, 0, none, [] { battle_queue.entries[3] = {8, 900, PARTY, 0, CHARGED, 0, nullptr}; }, 2, 0, 0, 1},
        {"status 10 held by its turn test", PARTY, 20, none,
         [] {
             // The charged event is queued here too, so the row shows that a held fighter neither
             // strikes back nor loses its charge.
             battle_current_slot(PARTY)->status = BATTLE_STATUS_10;
             status10_answer = 1;
             battle_queue.entries[3] = {8, 900, PARTY, 0, CHARGED, 0, nullptr};
         },
         2, 0, 0, 1},
        {"status 10 let go: the charged technique", PARTY, 20, none,
         [] {
             battle_current_slot(PARTY)->status = BATTLE_STATUS_10;
             battle_queue.entries[3] = {8, 900, PARTY, 0, CHARGED, 0, nullptr};
         },
         1, 0, CHARGED, 0},
        {"a charged technique of another fighter", PARTY, 20, none,
         [] { battle_queue.entries[3] = {8, 900, PARTY, 1, CHARGED, 0, nullptr}; }, 2, 0, 0, 1},
        {"no gear 318", PARTY, 20, none, nothing, 2, 0, 0, 0},
        {"gear 318, the gauge test fails", PARTY, 20, gear_318, [] { gauge_answer = 0; }, 2, 0, 0, 0},
        {"gear 318 and the gauge test: the signature technique", PARTY, 20, gear_318, nothing, 1, 1, SIGNATURE, 0},
        {"enemy: a rule of condition type 0", ENEMY, 20, [](duel_fixture& d) { d.enemy_record.counter = {2, 0, 0}; },
         nothing, 2, 0, 0, 0},
        {"enemy: its condition fails", ENEMY, 20, [](duel_fixture& d) { d.enemy_record.counter = {2, 4, 0}; }, nothing,
         2, 0, 0, 0},
        {"enemy: technique A", ENEMY, 20, [](duel_fixture& d) { d.enemy_record.counter = {2, 19, 0}; }, nothing, 1, 0,
         TECHNIQUE_A, 0},
        {"enemy: technique B", ENEMY, 20, [](duel_fixture& d) { d.enemy_record.counter = {3, 5, 0}; }, nothing, 1, 0,
         TECHNIQUE_B, 0},
        {"enemy: the plain attack", ENEMY, 20, [](duel_fixture& d) { d.enemy_record.counter = {1, 19, 0}; }, nothing, 1,
         1, PLAIN, 0},
        {"enemy: a flight rule gives no counter", ENEMY, 20,
         [](duel_fixture& d) { d.enemy_record.counter = {4, 19, 0}; }, nothing, 2, 0, 0, 0},
        {"enemy: a switch rule gives no counter", ENEMY, 20,
         [](duel_fixture& d) { d.enemy_record.counter = {6, 19, 0}; }, nothing, 2, 0, 0, 0},
        {"enemy: a rule of no action gives no counter", ENEMY, 20,
         [](duel_fixture& d) { d.enemy_record.counter = {0, 19, 0}; }, nothing, 2, 0, 0, 0},
        {"enemy: status 10 held", ENEMY, 20, [](duel_fixture& d) { d.enemy_record.counter = {2, 19, 0}; },
         [] {
             battle_current_slot(ENEMY)->status = BATTLE_STATUS_10;
             status10_answer = 1;
         },
         2, 0, 0, 0},
    };
    // The order within a row matters: SetUp resets the answers, set changes the fixture, put
    // writes it out, and after changes the live state that put would otherwise overwrite.
    for (const row& r : rows) {
        SetUp();
        r.set(duel);
        put();
        r.after();
        task = battle_technique_new(r.side, r.received, 0);
        step();
        EXPECT_EQ(task->state, r.state) << r.name;
        EXPECT_EQ(queued_count(8), r.charged_left) << r.name << ": a charged technique used is gone";
        if (r.state == BATTLE_COUNTER_NONE) {
            EXPECT_EQ(child(), nullptr) << r.name << ": no caption";
            step();
            EXPECT_EQ(task->state, BATTLE_COUNTER_NONE) << r.name << ": the task stays";
        } else {
            EXPECT_EQ(task->substate, r.substate) << r.name;
            EXPECT_EQ(counter().move, r.move) << r.name;
            ASSERT_TRUE(is_caption()) << r.name;
            // This first caption names the fighter who strikes back; "S150" comes from the species
            // name 150 given to the enemy.
            EXPECT_EQ(upper()[1], r.side == PARTY ? "Ash" : "S150") << r.name;
            if (r.substate == 0) {
                EXPECT_EQ(lower(2), (texts{entry(10), "K" + std::to_string(r.move)})) << r.name << ": kind 5";
            } else {
                EXPECT_EQ(lower(), texts{entry(37)}) << r.name << ": kind 6";
            }
        }
        TearDown();
    }
}

// The stages come in a fixed order: caption, animation, damage caption, end. The outcome is
// settled before the animation starts, but the hit points change only once it is over.
TEST_F(BattleCounter, TheCounterHitsCaptionsAndFells) {
    struct {
        const char* name;
        int32_t side;
        int32_t hit, damage;
        int16_t target_hp;
        int32_t no_down_event;
        int16_t kind; // the battle kind
        int16_t hp_after;
        // 1 is a hit that the target survives, 2 a hit that fells it and 3 a miss.
        int32_t outcome; // of the animation
        bool down_event;
        // Only an enemy counter that leaves the party standing feeds the gauge, and it does so
        // even on a miss. The amount is the 20 passed in as received, not the counter's own
        // damage: the row with damage 10 still gives 20.
        int16_t gauge; // the party creature's form gauge afterwards
    } cases[] = {
        {"party hits, the enemy survives", PARTY, 1, 30, 100, 0, 0, 70, 1, false, 0},
        {"enemy hits to exactly 0", ENEMY, 1, 100, 100, 0, 0, 0, 2, true, 0},
        {"enemy hits to below 0 without its down event", ENEMY, 1, 150, 100, 1, 0, 0, 2, false, 0},
        {"enemy hits, the party survives: the form gauge grows by the hit the enemy took before striking back", ENEMY, 1, 10, 100, 0, 0, 90, 1, false, 20},
        {"a miss changes no hit points, whatever damage a hit would do", ENEMY, 0, 30, 100, 0, 0, 100, 3, false, 20},
        {"battle kind 3: the party's counter does no damage", PARTY, 1, 40, 100, 0, 3, 100, 1, false, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        // The answers are set after SetUp, which would put them back to their defaults.
        hit_answer = c.hit;
        damage_answer = c.damage;
        duel.enemy_record.counter = {2, 19, 0};
        technique_put(TECHNIQUE_A, technique_fixture{});
        put();
        battle.battle_kind = c.kind;
        // Gives the other side, which works because the party's side is 0: ENEMY - PARTY is the
        // enemy and ENEMY - ENEMY the party.
        int32_t target = BATTLE_SIDE_ENEMY - c.side;
        battle_current_slot(target)->hp = c.target_hp;
        // A boost that is not zero, so that the later check can show the counter has spent it by
        // the time the animation is up.
        battle_current_slot(c.side)->attack_boost = 32;
        // Gives the party technique A as a charged technique, while the enemy gets the same one
        // from its rule {2, 19, 0}. One setup thus serves both sides, and the enemy's rows leave
        // this event alone.
        battle_queue.entries[3] = {8, 900, PARTY, 0, TECHNIQUE_A, 0, nullptr};
        task = battle_technique_new(c.side, 20, c.no_down_event);
        run();
        ASSERT_TRUE(is_caption()) << c.name;
        child_ends();
        ASSERT_NE(child(), nullptr) << c.name << ": the animation";
        const auto* anim = (const battle_anim_task*)child();
        EXPECT_EQ(anim->outcomes[3], c.outcome) << c.name;
        EXPECT_EQ(battle_current_slot(c.side)->attack_boost, 0) << c.name;
        EXPECT_EQ(battle_current_slot(target)->hp, c.target_hp) << c.name << ": not before the animation has ended";
        child_ends();
        ASSERT_TRUE(is_caption()) << c.name;
        if (c.hit) {
            // The caption shows the full damage even when fewer hit points were left: 150 against
            // 100 reads 150 while the hit points stop at 0. In battle kind 3 it reads 0, although
            // the formula answers 40.
            EXPECT_EQ(lower(2), (texts{entry(11), num(c.kind == 3 ? 0 : c.damage)})) << c.name;
        } else {
            EXPECT_EQ(lower(), texts{entry(29)}) << c.name;
        }
        EXPECT_EQ(upper()[1], target == PARTY ? "Ash" : "S150") << c.name << ": the target named";
        EXPECT_EQ(battle_current_slot(target)->hp, c.hp_after) << c.name;
        EXPECT_EQ(queued_count(20), c.down_event ? 1 : 0) << c.name;
        // The down event is put in at time 1 and names the fallen side; the waiting event moves
        // from 50 to 52 to make room.
        if (c.down_event) {
            EXPECT_EQ(queued(20)->time, 1) << c.name;
            EXPECT_EQ(queued(20)->side, target) << c.name;
            EXPECT_EQ(battle_queue.entries[40].time, OTHER_EVENT_TIME + 2) << c.name << ": every other event later";
        } else {
            EXPECT_EQ(battle_queue.entries[40].time, OTHER_EVENT_TIME) << c.name;
        }
        child_ends();
        EXPECT_EQ(task->state, TASK_STATE_END) << c.name;
        EXPECT_EQ(records_state.form_gauges[0], c.gauge) << c.name;
        TearDown();
    }
}

// With motion kind 5 the look is a sprite and a sound, 46 and 30 unless the technique has its own
// sprite key; a sound without a sprite key is ignored. With motion kind 3 those two are 0 and
// effect_index is picked from the element, or from the accessory where the element allows it: 345
// gives 40 for element 1, but element 8 keeps its 52.
TEST_F(BattleCounter, TheAnimationTakesItsLookFromTheTechnique) {
    struct {
        const char* name;
        int32_t side;
        technique_fixture technique;
        int16_t accessory; // in item slot 5, with value 70; 0 none
        int32_t script, effect_index, sub_kind, sound_effect;
    } cases[] = {
        {"party, script 5 becomes 6 with the default look", PARTY, {.motion_kind = 5}, 0, 6, -1, 46, 30},
        {"enemy, script 5 stays", ENEMY, {.motion_kind = 5}, 0, 5, -1, 46, 30},
        {"its own sprites and sound", ENEMY, {.motion_kind = 5, .sprite_key = 12, .sound = 40}, 0, 5, -1, 12, 40},
        {"its sound alone", ENEMY, {.motion_kind = 5, .sound = 40}, 0, 5, -1, 46, 30},
        {"element 4", ENEMY, {.element = 4, .motion_kind = 3}, 0, 3, 39, 0, 0},
        {"element 1, the party's accessory group 4, strong", PARTY, {.element = 1, .motion_kind = 3}, 345, 3, 40, 0, 0},
        {"element 8 over the accessory", PARTY, {.element = 8, .motion_kind = 3}, 345, 3, 52, 0, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        // A miss keeps damage out of this test; the look is chosen all the same.
        hit_answer = 0;
        duel.enemy_record.counter = {2, 19, 0};
        // The item record is written together with the slot, because the effect depends on the
        // accessory's own data and not only on its number.
        if (c.accessory) {
            duel.party_items[5] = c.accessory;
            item_put(c.accessory, item_fixture{0, 70});
        }
        technique_put(TECHNIQUE_A, c.technique);
        put();
        battle_queue.entries[3] = {8, 900, PARTY, 0, TECHNIQUE_A, 0, nullptr};
        task = battle_technique_new(c.side, 20, 0);
        run();
        // Ends the opening caption, so that the child read next is the animation.
        child_ends();
        ASSERT_NE(child(), nullptr) << c.name;
        const auto* anim = (const battle_anim_task*)child();
        EXPECT_EQ(anim->enemy_flag, c.side) << c.name;
        EXPECT_EQ(anim->script, c.script) << c.name;
        EXPECT_EQ(anim->effect_index, c.effect_index) << c.name;
        EXPECT_EQ(anim->sub_kind, c.sub_kind) << c.name;
        EXPECT_EQ(anim->sound_effect, c.sound_effect) << c.name;
        EXPECT_EQ(anim->outcomes[3], 3) << c.name << ": a miss";
        TearDown();
    }
}

// The damage is whatever leaves one hit point, so 73 gives 72 and 2 gives 1. At 1 the attack still
// runs through all its stages and its caption shows 0.
TEST_F(BattleCounter, TheScriptedAttackLeavesThePartyAtOneHitPoint) {
    for (int16_t hp : {73, 2, 1}) {
        SetUp();
        put();
        battle_current_slot(PARTY)->hp = hp;
        task = battle_flow2_new();
        run();
        ASSERT_TRUE(is_caption()) << hp;
        EXPECT_EQ(upper()[1], "S150") << hp;
        EXPECT_EQ(lower(2), (texts{entry(9), "K" + std::to_string(TECHNIQUE_A)})) << hp;
        child_ends();
        ASSERT_FALSE(is_caption()) << hp << ": the technique's animation";
        ASSERT_NE(child(), nullptr) << hp;
        child_ends();
        ASSERT_TRUE(is_caption()) << hp;
        EXPECT_EQ(lower(2), (texts{entry(11), num(hp - 1)})) << hp;
        EXPECT_EQ(battle_current_slot(PARTY)->hp, 1) << hp;
        // The next turn must not be queued while the damage caption is still up; it appears once
        // that caption has ended.
        EXPECT_EQ(queued_count(3), 0) << hp;
        child_ends();
        EXPECT_EQ(task->state, TASK_STATE_END) << hp;
        ASSERT_EQ(queued_count(3), 1) << hp << ": the enemy's next turn";
        EXPECT_EQ(queued(3)->side, -1) << hp;
        ASSERT_EQ(queued_count(23), 1) << hp;
        EXPECT_EQ(queued(23)->time, 1) << hp << ": ahead of all";
        EXPECT_EQ(battle_queue.entries[40].time, OTHER_EVENT_TIME + 2) << hp;
        TearDown();
    }
}

TEST_F(BattleCounter, AFullQueueDropsTheEnemysNextTurn) {
    put();
    // Fills every entry after put(), so the flow finds no free one for its closing events. The
    // flow must still end, and no waiting event may be overwritten to make room.
    for (battle_action& e : battle_queue.entries) e = {5, 500, PARTY, 2, 0, 0, nullptr};
    task = battle_flow2_new();
    run();
    child_ends();
    child_ends();
    child_ends();
    EXPECT_EQ(task->state, TASK_STATE_END);
    EXPECT_EQ(queued_count(3), 0);
    EXPECT_EQ(queued_count(5), BATTLE_QUEUE_ENTRIES);
}

// The form gauge grows by the damage when the party survives a hit and either had no status 12 at
// the start or has just broken it. The after-hit task also needs a hit survived, but runs whether
// or not status 12 holds.
TEST_F(BattleCounter, TheFullTurnHitsThePartyAndFeedsItsGauge) {
    struct {
        const char* name;
        bool status12;    // when the turn begins
        int32_t breaks;   // the break test's answer
        // hits0 and knockout go into the prepared resolution. A knock-out takes all hit points
        // whatever the damage says: 20 from 100 leaves 0, not 80.
        uint8_t hits0, knockout;
        int32_t damage;
        int16_t hp_after;
        bool down_event;
        bool after_hit;   // the after-hit task runs
        int32_t broken;   // caption 7 shown
        int16_t gauge;
    } cases[] = {
        {"a hit without status 12: the form gauge grows", false, 0, 1, 0, 20, 80, false, true, 0, 20},
        {"status 12 that does not break: no gauge", true, 0, 1, 0, 20, 80, false, true, 0, 0},
        {"status 12 that breaks: caption 7, then the gauge", true, 1, 1, 0, 20, 80, false, true, 1, 20},
        {"a miss", false, 0, 0, 0, 0, 100, false, false, 0, 0},
        {"a knock-out", false, 0, 1, 1, 20, 0, true, false, 0, 0},
        {"a hit to below 0", false, 0, 1, 0, 120, 0, true, false, 0, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        break_answer = c.breaks;
        resolution.hits[0] = c.hits0;
        resolution.effect[6] = c.knockout;
        resolution.damage = c.damage;
        put();
        battle.battle_kind = BATTLE_KIND_SURE_HIT;
        // The caption's word comes from here and not from the technique: it reads "K150" while the
        // technique resolved is 110.
        battle.kind_word = 150;
        // The status and its code-12 event belong together; breaking the status must clear the bit
        // and free the event as well.
        if (c.status12) {
            battle_current_slot(PARTY)->status = BATTLE_STATUS_12;
            battle_queue.entries[7] = {12, 700, PARTY, 0, 0, 0, nullptr};
        }
        // The first argument picks the full turn with 0 or the short one with 1; the second, when
        // set, holds back the fighter-down event.
        task = battle_flow3_new(0, 0);
        run();
        ASSERT_TRUE(is_caption()) << c.name;
        EXPECT_EQ(lower(2), (texts{entry(9), "K150"})) << c.name << ": the word of the battle record";
        EXPECT_EQ(queued_count(3), 1) << c.name << ": the enemy's next turn first";
        child_ends();
        EXPECT_EQ(resolved, PLAIN) << c.name;
        ASSERT_FALSE(is_caption()) << c.name << ": the animation";
        child_ends();
        // A knock-out still creates a caption task, but one that is already at its end. It has to
        // be taken away like any other child before the flow goes on.
        if (c.knockout) {
            ASSERT_TRUE(is_caption()) << c.name;
            EXPECT_EQ(child()->state, TASK_STATE_END) << c.name << ": ended at once, nothing shown";
            child_ends();
        } else {
            ASSERT_TRUE(is_caption()) << c.name;
            EXPECT_EQ(lower(c.hits0 ? 2 : 1), (c.hits0 ? texts{entry(11), num(c.damage)} : texts{entry(29)})) << c.name;
            child_ends();
        }
        EXPECT_EQ(battle_current_slot(PARTY)->hp, c.hp_after) << c.name;
        EXPECT_EQ(queued_count(20), c.down_event ? 1 : 0) << c.name;
        if (c.after_hit) {
            ASSERT_NE(child(), nullptr) << c.name;
            EXPECT_FALSE(is_caption()) << c.name << ": the after-hit task";
            child_ends();
        }
        // The break is shown last, after the after-hit task, so the children must be ended in this
        // order.
        if (c.broken) {
            ASSERT_TRUE(is_caption()) << c.name;
            EXPECT_EQ(lower(), texts{entry(43)}) << c.name;
            EXPECT_EQ(upper()[1], "Ash") << c.name;
            EXPECT_EQ(battle_current_slot(PARTY)->status & BATTLE_STATUS_12, 0) << c.name;
            EXPECT_EQ(battle_queue.entries[7].code, 0) << c.name << ": its wearing-off event is freed";
            child_ends();
        }
        EXPECT_EQ(child(), nullptr) << c.name;
        EXPECT_EQ(task->state, TASK_STATE_END) << c.name;
        EXPECT_EQ(records_state.form_gauges[0], c.gauge) << c.name;
        TearDown();
    }
}

// The break test would answer yes here, yet it must not count: what matters is whether status 12
// was there when the turn began. Having the status at the end also keeps the gauge at 0, although
// the hit of 20 was survived.
TEST_F(BattleCounter, AStatusTwelveTakenDuringTheFullTurnDoesNotBreak) {
    break_answer = 1;
    resolution.hits[0] = 1;
    resolution.damage = 20;
    put();
    battle.battle_kind = BATTLE_KIND_SURE_HIT;
    task = battle_flow3_new(0, 0);
    run();
    battle_current_slot(PARTY)->status = BATTLE_STATUS_12; // after the turn began
    child_ends(); // the caption
    child_ends(); // the animation
    child_ends(); // the damage
    child_ends(); // the after-hit task
    EXPECT_EQ(child(), nullptr) << "no caption 7";
    EXPECT_EQ(task->state, TASK_STATE_END);
    EXPECT_EQ(battle_current_slot(PARTY)->status, BATTLE_STATUS_12);
    EXPECT_EQ(records_state.form_gauges[0], 0) << "no gauge";
}

TEST_F(BattleCounter, TheFullTurnAfterTheThirdHitUsesTechniqueB) {
    put();
    battle.battle_kind = BATTLE_KIND_SURE_HIT;
    // Both values are set so that the turn takes technique B, and both must be back at 0 once its
    // caption is up, or a later turn would see them again.
    battle.code24_flag = 1;
    battle.kind_flag = 3;
    task = battle_flow3_new(0, 0);
    run();
    ASSERT_TRUE(is_caption());
    EXPECT_EQ(upper()[1], "S150");
    EXPECT_EQ(lower(), texts{entry(8)});
    EXPECT_EQ(battle.code24_flag, 0);
    EXPECT_EQ(battle.kind_flag, 0);
    // Ending the caption resolves the technique and starts the animation, so the task is still in
    // its full-turn state here.
    child_ends();
    EXPECT_EQ(resolved, TECHNIQUE_B);
    EXPECT_EQ(task->state, BATTLE_FLOW3_FULL);
}

// The flag is set as in the test before, but a code-24 event is also waiting and kind_flag is left
// alone. The turn ends without a caption or a technique and leaves the flag at 1.
TEST_F(BattleCounter, AQueuedImmediateActEndsTheFullTurn) {
    put();
    battle.battle_kind = BATTLE_KIND_SURE_HIT;
    battle.code24_flag = 1;
    battle_queue.entries[9] = {24, 3000, -1, 0, 0, 0, nullptr};
    task = battle_flow3_new(0, 0);
    run();
    EXPECT_EQ(child(), nullptr);
    EXPECT_EQ(task->state, TASK_STATE_END);
    EXPECT_EQ(queued_count(3), 1) << "the enemy's next turn is queued all the same";
    EXPECT_EQ(battle.code24_flag, 1);
    EXPECT_EQ(resolved, 0);
}

// The short turn uses technique A and has no after-hit task. Its gauge follows the damage of a hit
// that the party survives, and has already grown when the damage caption appears.
TEST_F(BattleCounter, TheShortTurnAnswersAtOnceAndMarksTheImmediateAct) {
    struct {
        const char* name;
        uint8_t hits0;
        int32_t damage;
        int32_t no_down_event;
        int16_t hp_after;
        bool down_event;
        int16_t gauge;
    } cases[] = {
        {"a hit", 1, 20, 0, 80, false, 20},
        {"a miss", 0, 20, 0, 100, false, 0},
        {"a hit to 0", 1, 100, 0, 0, true, 0},
        {"a hit to 0 without the down event", 1, 100, 1, 0, false, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        resolution.hits[0] = c.hits0;
        resolution.damage = c.damage;
        put();
        battle.battle_kind = BATTLE_KIND_SURE_HIT;
        battle_queue.entries[9] = {24, 3000, -1, 0, 0, 0, nullptr};
        // The second event has the earlier time, 2000 against 3000, so the test tells the first
        // entry in the queue from the first one due: entry 9 is the one brought forward.
        battle_queue.entries[11] = {24, 2000, -1, 0, 0, 0, nullptr};
        task = battle_flow3_new(1, c.no_down_event);
        run();
        ASSERT_TRUE(is_caption()) << c.name;
        EXPECT_EQ(upper()[1], "S150") << c.name;
        EXPECT_EQ(lower(), texts{entry(37)}) << c.name;
        child_ends();
        EXPECT_EQ(resolved, TECHNIQUE_A) << c.name;
        ASSERT_FALSE(is_caption()) << c.name << ": the animation";
        child_ends();
        ASSERT_TRUE(is_caption()) << c.name;
        EXPECT_EQ(lower(c.hits0 ? 2 : 1), (c.hits0 ? texts{entry(11), num(c.damage)} : texts{entry(29)})) << c.name;
        EXPECT_EQ(battle_current_slot(PARTY)->hp, c.hp_after) << c.name;
        EXPECT_EQ(queued_count(20), c.down_event ? 1 : 0) << c.name;
        EXPECT_EQ(records_state.form_gauges[0], c.gauge) << c.name;
        // Only the down event has moved the times so far; entry 9 is not made due until the damage
        // caption has ended.
        EXPECT_EQ(battle_queue.entries[9].time, c.down_event ? 3002 : 3000) << c.name;
        child_ends();
        EXPECT_EQ(task->state, TASK_STATE_END) << c.name;
        EXPECT_EQ(battle_queue.entries[9].time, 1) << c.name << ": the first code-24 event is due";
        // Making entry 9 due shifts no other event: 2000 stays as it is, or is 2002 only because
        // the down event came in before.
        EXPECT_EQ(battle_queue.entries[11].time, c.down_event ? 2002 : 2000) << c.name;
        EXPECT_EQ(queued_count(3), 0) << c.name << ": the short turn queues no turn";
        TearDown();
    }
}

}} // namespace
