// The turn tasks: the party's item turn with its item step, a side's technique turn and the
// after-hit task, each driven frame by frame on a battle of three party fighters and three
// enemies. Captions are real and read through their windows; animations, the counter task and
// the enemy's answering flow are the recorded stand-ins; the technique resolution's outcome is
// given by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "runtime/core/tick.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/fightstg_8008B69C.h"
#include "src/fightstg/battle_actions.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8008D3B4.h"
#include "src/fightstg/fightstg_8008EE84.h"
#include "src/fightstg/fightstg_8008F5D4.h"
#include "src/fightstg/fightstg_80090C8C.h"
#include "src/fightstg/fightstg_80091534.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009D140.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/wfightmn/wfightmn_800A9FF0.h"
#include "src/wfightmn/wfightmn_flow.h"

namespace { namespace QLM_UNIT {

// KEPT is the bag count an item gets before its turn, so one use must leave 4.
// BATTLE_REGEN_ITEM_ID goes into an equipment slot of a party creature in the revival cases, where
// a re-armed code-6 event shows that the item was noticed.
enum : int32_t { PARTY = BATTLE_SIDE_PARTY, ENEMY = BATTLE_SIDE_ENEMY, KEPT = 5, BATTLE_REGEN_ITEM_ID = 320 };
using texts = std::vector<std::string>;

// A window keeps a number as digit glyphs from 4: read back as digits.
std::string readable(const std::string& s) {
    // One character outside 4 to 13 is enough to return the whole string unchanged, so message
    // texts and names pass through as they are. An empty string passes the loop and comes back
    // empty.
    for (char c : s)
        if (c < 4 || c > 13) return s;
    // Bytes 7 and 4 become "30": each loses the 4 of the glyph base and gains the character '0'.
    std::string out = s;
    for (char& c : out) c = (char)(c - 4 + '0');
    return out;
}

// What a caption shows: a one-window page its text; else the name in the upper window, then
// the lower window's text and its parameters ("Ash: M34 30").
std::string shown(const task_object* caption) {
    // Text 1 of the upper window is the name, but in a one-window page the message itself is text
    // 0. The window count therefore has to be tested before choosing between them; a message such
    // as "M47" comes out without a name or colon.
    texts upper = battle_caption_texts(caption, 0, 2);
    if (((const battle_caption*)caption)->window_count == 1) return upper[0];
    std::string s = upper[1] + ":";
    // Window 1 gives its message and then up to three parameters, as in "S150: M35 4000 3 12000".
    // Empty texts are left out, so a caption with fewer parameters has no trailing spaces for the
    // expected strings to match.
    for (const std::string& t : battle_caption_texts(caption, 1, 4))
        if (!t.empty()) s += " " + readable(t);
    return s;
}

// What a driven task put in its place, in order.
struct driven {
    // Everything here is copied out of the child tasks, since they are killed right after they are
    // read. Captions of an after-hit task land in the same list as those of the turn that started
    // it, which keeps them in the order they were shown.
    texts captions;
    std::vector<battle_anim_task> anims;
    int32_t counters = 0; // counter tasks made
    int32_t answers = 0;  // enemy flows made
    std::string counter_args; // of the last counter task: side, received, no_down_event
    std::string answer_args;  // of the last enemy flow: entry, no_down_event
    bool ended = false;
};

// The place is taken by reference so that the parent's own pointer becomes null along with the
// kill. The parent finds its place empty on its next frame and can go on; a pointer left behind
// would refer to a dead task.
void end_child(task_object*& child) {
    heap_objects.task_kill(child);
    child = nullptr;
}

// The technique turn's sub-state that waits for the counter task.
enum : int32_t { TURN2_COUNTER = 6 };

// Declared ahead because take_child and drive call each other: an after-hit task is a child that
// is itself driven. The default for keep_counter stands here and may not be repeated at the
// definition.
void drive(task_object* task, driven& out, bool keep_counter = false);

// What drive does with a new child of the task.
void take_child(task_object* task, task_object*& child, driven& out, bool keep_counter) {
    // Captions, after-hit tasks and animations are told apart by their main function, but the
    // counter task by the sub-state of its parent. The order matters: that sub-state test must
    // come before the last branch, which reads whatever is left as an enemy flow.
    if (child->main_fn == battle_caption_task) {
        out.captions.push_back(shown(child));
        end_child(child);
    } else if (child->main_fn == battle_after_hit_task) {
        // drive kills the after-hit task itself once it ends, so the place is just cleared here.
        // Calling end_child instead would kill the same task twice.
        drive(child, out);
        child = nullptr;
    } else if (child->main_fn == fightstg_8008C590) {
        // The whole record is copied by value before the task is killed, so a test can look at its
        // script, look and outcome fields after the turn has ended.
        out.anims.push_back(*(const battle_anim_task*)child);
        end_child(child);
    } else if (task->main_fn == battle_turn2_task && task->substate == TURN2_COUNTER) {
        // The arguments are read before the task is ended or put in state 2, as one string, so
        // that a case can state all three in a single expectation such as "0, 30, 1".
        out.counters++;
        const auto* counter = (const battle_counter_record*)child;
        out.counter_args = std::to_string(counter->side) + ", " + std::to_string(counter->received) + ", " +
                           std::to_string(counter->no_down_event);
        // State 2 is what the turn sees as a counter that does not come. The child stays in its
        // place, and since the next frame's snapshot already holds it, it is not counted a second
        // time.
        if (keep_counter) child->state = 2;
        else end_child(child);
    } else {
        // Everything not recognised above is read as a battle_flow3_record. A turn that starts
        // another kind of task needs its own branch before this one, or the cast would read the
        // wrong fields.
        out.answers++;
        const auto* flow = (const battle_flow3_record*)child;
        out.answer_args = std::to_string(flow->entry) + ", " + std::to_string(flow->no_down_event);
        end_child(child);
    }
}

// Runs a task one frame at a time: each caption and animation it puts in one of its places is
// read and then ended, an after-hit task is driven the same way, a counter task (what the
// technique turn waits for in its sub-state 6) ends at once or (with keep_counter) stays there in
// its state 2, an enemy flow (any other task) ends at once; → once the task has ended, which
// kills it.
void drive(task_object* task, driven& out, bool keep_counter) {
    // The limit of 200 frames turns a task that waits forever into a test failure instead of a
    // hang. It leaves ample room because children are ended in the same frame in which they
    // appear.
    for (int32_t frame = 0; frame < 200; frame++) {
        // The places are copied before the frame so that a child counts as new just when its
        // pointer differs afterwards. Without the copy, a counter task kept in state 2 would be
        // recorded again each frame.
        std::vector<task_object*> before(task_places(task), task_places(task) + task->places);
        task->main_fn(task, task->work);
        // The end is tested before the places are looked at, because the task and its places are
        // gone after the kill. A child made in the very frame in which the task ends is therefore
        // not recorded.
        if (task->state == TASK_STATE_END) {
            heap_objects.task_kill(task);
            out.ended = true;
            return;
        }
        for (int32_t n = 0; n < task->places; n++) {
            // A reference to the place, not a copy of the pointer: take_child sets it to null, and
            // that has to reach the task.
            task_object*& child = place(task, n);
            if (child && child != before[(size_t)n]) take_child(task, child, out, keep_counter);
        }
    }
    ADD_FAILURE() << "the task did not end";
}

// Finds the first entry with this code, side and fighter, or null. A second identical event would
// go unnoticed, so the tests that care about duplicates use queued_count as well. The pointer
// leads into the live queue, so it shows the entry as it is now, and a freed entry has code 0.
const battle_action* queued(int16_t code, int32_t side, int32_t fighter) {
    for (const battle_action& e : battle_queue.entries)
        if (e.code == code && e.side == side && e.fighter == fighter) return &e;
    return nullptr;
}

// The formula tables hold plain function pointers, which cannot capture a case's values, so the
// answers pass through these variables. Both arguments are ignored. A case sets the variable and
// installs the function before it drives the turn.
int32_t amount_given = 0;
int32_t given_amount(int32_t, int32_t) { return amount_given; }
int32_t test_result = 0;
int32_t given_test(int32_t, int32_t) { return test_result; }

technique_result_record result_given;
// Copies the prepared outcome into the global result and then puts in the side and technique it
// was called with. A test therefore fills in just the outcome, and the after-hit task still reads
// who acted and with what.
void given_resolution(int32_t s, int32_t t) {
    technique_result = result_given;
    technique_result.side = (uint8_t)s;
    technique_result.technique = t;
}

// Party: creatures 0 to 2 "Ash", "Bree", "Cole" in slots 0 to 2 (species 383 to 385) with
// stat 1 40, stat 2 30, stat 3 300 and stat 5 64. Enemies: keys 500 to 502 named by species
// names 150 to 152, with stat 1 50, stat 2 40 and stat 5 80. Every fighter at 100 of 100 hit
// points and 50 of 50 gauge, the current fighters in slot 0; five of every item used.
class BattleTurns : public ::testing::Test {
protected:
    // The order carries weight here: power-on first, then the caption files, the main task with
    // its scene, the fighters, and last the models, which need the served fighter files. fresh()
    // runs all of this again for each case, so nothing a case changed in the battle carries over.
    void SetUp() override {
        battle_power_on();
        battle_caption_files();
        // The main task zeroes the battle record: the fighters come after it.
        main = wfightmn_800A9FF0();
        place(main, BATTLE_MAIN_SCENE) = battle_scene_new();
        main->state = 1;
        const char* names[] = {"Ash", "Bree", "Cole"};
        std::vector<enemy_fixture> enemies;
        for (int16_t k = 0; k < 3; k++) {
            party_stats(k, 300);
            strcpy(gamestate_data.creatures[k].vexling.name, names[k]);
            // Species k gets the number 383 + k, the same number the party slot holds below, so
            // slot 0 has 383, slot 1 has 384 and slot 2 has 385.
            species_put((uint32_t)k, species_fixture{(uint16_t)(383 + k)});
            fighter_slot& p = *battle_slot(PARTY, k);
            // Clearing the slot first removes bonuses, statuses, boosts and marks left by an
            // earlier case; just the fields set afterwards differ from zero.
            p = {};
            p.species = (int16_t)(383 + k);
            p.max_hp = p.hp = 100;
            p.max_mp = p.mp = 50;
            enemy_fixture e{(int16_t)(500 + k)};
            e.name = (int16_t)(150 + k);
            // Enemy stats are stored from index 0, so stat n is at n - 1: stats 1, 2 and 5 are at
            // 0, 1 and 4. The party's array in party_stats has another layout.
            e.stats[0] = 50;
            e.stats[1] = 40;
            e.stats[4] = 80;
            enemies.push_back(e);
            encounter_enemy_put(k, 500 + k, 10, 16);
            fighter_slot& f = *battle_slot(ENEMY, k);
            f = {};
            f.species = (int16_t)(500 + k);
            f.max_hp = f.hp = 100;
            f.max_mp = f.mp = 50;
        }
        // Served after the loop because the one file holds all three enemies, which are complete
        // just now.
        battle_file_serve(463, enemy_table_file(enemies));
        // The default roll is 6. A case that needs other rolls sets its table after fresh(), since
        // this line would overwrite it.
        battle_random_table({6});
        // Both function tables are saved before one entry is replaced, so that TearDown can put
        // back whatever a test installed, including the formulas that the tests replace on their
        // own.
        kept_formulas = battle_formulas;
        kept_resolution = battle_resolve_funcs;
        battle_resolve_funcs.battle_technique_resolve = given_resolution;
        // Cleared for each case: a zero outcome is a miss without damage or side effects, and a
        // test adds just what it needs.
        result_given = {};
        battle_fighters_serve({383, 384, 385, 500, 501, 502});
        battle_scene_add(PARTY, 383, 1);
        battle_scene_add(ENEMY, 500, 1);
    }
    // The function tables go back first, so no later test calls a function of this file. The main
    // task is killed while the heap still knows it, before the power-on resets the state, and the
    // null pointer keeps it from being killed twice.
    void TearDown() override {
        battle_formulas = kept_formulas;
        battle_resolve_funcs = kept_resolution;
        port_trace = 0;
        if (main) heap_objects.task_kill(main);
        main = nullptr;
        battle_power_on();
    }
    // A fresh battle for the next case of a table.
    void fresh() {
        // A case must call this before it sets anything: fighters, formulas, the random table and
        // result_given all return to their starting values here. The framework's own final
        // TearDown then matches the last SetUp.
        TearDown();
        SetUp();
    }

    // Party creature k with its stats and its stat 3.
    static void party_stats(int32_t k, int16_t stat3, int16_t item4 = 0) {
        // In the party's array stat n stands at n + 5, so stats 1, 2, 3 and 5 are at 6, 7, 8 and
        // 10. item4 goes into slot 4 of the six item slots, which is where the revival tests put
        // item 320. Calling this again replaces the creature's earlier stats and items.
        int16_t stats[19] = {};
        stats[6] = 40;
        stats[7] = 30;
        stats[8] = stat3;
        stats[10] = 64;
        int16_t items[6] = {0, 0, 0, 0, item4, 0};
        party_put(k, k, stats, items);
    }

    // The item turn of an item of value v (data byte 2 its low byte), driven to its end; the
    // first caption names the item.
    driven use_item(int32_t item, uint16_t v = 0) {
        // The record and the count are set on each call, so one test may use several items in a
        // row without a fresh battle. The count must fall by exactly one whether or not the item
        // had an effect.
        item_put(item, item_fixture{0, 0, 0, 0, {}, 0, v});
        gamestate_data.bag[item] = KEPT;
        driven d;
        drive(battle_turn_new(item), d);
        EXPECT_TRUE(d.ended) << item;
        EXPECT_EQ(gamestate_data.bag[item], KEPT - 1) << item << ": one used";
        // The naming caption is checked here and dropped, so the cases list just what follows it.
        // The size test keeps erase from being called on an empty list. The name is "Ash" because
        // the current party fighter, in slot 0, is the one who uses the item.
        if (!d.captions.empty()) {
            EXPECT_EQ(d.captions[0], "Ash: M9 I" + std::to_string(item));
            d.captions.erase(d.captions.begin());
        }
        return d;
    }

    // Side s's turn with technique t (its record as given), the resolution's outcome being
    // result_given; the first caption names the technique (or its quiet text).
    driven use_technique(int32_t s, int32_t t, const technique_fixture& tech, bool keep_counter = false) {
        // The record is put in place before the turn is made, with the outcome coming from
        // result_given through given_resolution. The caller therefore controls the technique's own
        // fields and its result separately.
        technique_put(t, tech);
        driven d;
        drive(battle_turn2_new(s, t), d, keep_counter);
        EXPECT_TRUE(d.ended) << t;
        std::string named = s == PARTY ? "Ash" : "S150";
        // The names file of the fixture holds techniques below 200 only.
        std::string technique = t < CAPTION_TEXT_ENTRIES ? " K" + std::to_string(t) : "";
        if (!d.captions.empty()) {
            // Motion 12 is announced by message 58 without the technique's name; other motions use
            // message 9. The caption is dropped afterwards, as in use_item, so expected lists
            // start with the effect.
            EXPECT_EQ(d.captions[0], tech.motion_kind == 12 ? named + ": M58" : named + ": M9" + technique);
            d.captions.erase(d.captions.begin());
        }
        return d;
    }

    // The after-hit task of side s on the outcome in technique_result.
    driven after_hit(int32_t s) {
        // The task works on the global technique_result directly, and given_resolution is not
        // involved. A test has to fill technique_result after fresh() and can look at it
        // afterwards to see which effects were cleared.
        driven d;
        drive(fightstg_80091B54(s), d);
        EXPECT_TRUE(d.ended);
        return d;
    }

    task_object* main = nullptr;
    battle_formulas_record kept_formulas{};
    battle_resolve_funcs_record kept_resolution{};
};

// References into the live slots, with fighter 0 as the default because the turns act on the
// current fighter. What is written through them is what the next turn sees.
fighter_slot& party(int32_t k = 0) { return *battle_slot(PARTY, k); }
fighter_slot& enemy(int32_t k = 0) { return *battle_slot(ENEMY, k); }

// ---------------------------------------------------------------------------------------
// The item turn.

TEST_F(BattleTurns, ItemsOnThePartysFighter) {
    // Healing is the smaller of the item's value and what is missing: 80 at 50 of 100 gives 50.
    // Item 71 adds half of each maximum, so a gauge of 10 rises by 25 to 35, and 70 hit points
    // plus 50 stop at 100. Items 66 to 68 clear status bits 0x01, 0x02 and 0x04 together with the
    // events 9 to 11; item 69 clears all of them.
    struct {
        const char* name;
        int32_t item;
        uint16_t v;
        int16_t hp, mp;
        uint8_t status;
        const char* caption;
        int16_t hp_after, mp_after;
        uint8_t status_after;
        std::vector<int16_t> left; // of the fighter's codes 9, 10 and 11
    } cases[] = {
        {"a healing item heals its value", 10, 30, 50, 50, 0, "Ash: M34 30", 80, 50, 0, {9, 10, 11}},
        {"at most what is missing", 10, 80, 50, 50, 0, "Ash: M34 50", 100, 50, 0, {9, 10, 11}},
        {"any id outside 66 to 90", 91, 30, 50, 50, 0, "Ash: M34 30", 80, 50, 0, {9, 10, 11}},
        {"no effect at full hit points", 10, 30, 100, 50, 0, "M47", 100, 50, 0, {9, 10, 11}},
        {"66 cures status 9", 66, 0, 100, 50, 0x03, "Ash: M40", 100, 50, 0x02, {10, 11}},
        {"67 cures status 10", 67, 0, 100, 50, 0x06, "Ash: M41", 100, 50, 0x04, {9, 11}},
        {"68 cures status 11", 68, 0, 100, 50, 0x05, "Ash: M42", 100, 50, 0x01, {9, 10}},
        {"69 cures every status", 69, 0, 100, 50, 0x3F, "Ash: M44", 100, 50, 0x00, {}},
        {"66 without status 9: no effect", 66, 0, 100, 50, 0x02, "M47", 100, 50, 0x02, {9, 10, 11}},
        {"71 at full hit points refills the gauge by half", 71, 0, 100, 10, 0, "Ash: M59", 100, 35, 0, {9, 10, 11}},
        {"71 refills hit points, at most to max_hp", 71, 0, 70, 50, 0, "Ash: M59", 100, 50, 0, {9, 10, 11}},
        {"71 with both full: no effect", 71, 0, 100, 50, 0, "M47", 100, 50, 0, {9, 10, 11}},
    };
    for (const auto& c : cases) {
        fresh();
        party().hp = c.hp;
        party().mp = c.mp;
        party().status = c.status;
        // Each event is put at the index equal to its code, which keeps the three apart. They are
        // queued even when the status bit is not set, so a no-effect case also shows that the item
        // leaves the queue alone.
        for (int16_t code : {9, 10, 11}) battle_queue.entries[code] = {code, 500, PARTY, 0, 0, 0, nullptr};
        driven d = use_item(c.item, c.v);
        EXPECT_EQ(d.captions, texts{c.caption}) << c.name;
        EXPECT_EQ(party().hp, c.hp_after) << c.name;
        EXPECT_EQ(party().mp, c.mp_after) << c.name;
        EXPECT_EQ(party().status, c.status_after) << c.name;
        std::vector<int16_t> left;
        for (int16_t code : {9, 10, 11})
            if (queued(code, PARTY, 0)) left.push_back(code);
        EXPECT_EQ(left, c.left) << c.name;
    }
}

// The cases share one battle on purpose: the gauge is written before each use and use_item refills
// the bag. 950 + 100 would be 1050 and stops at 999.
TEST_F(BattleTurns, ItemsThatDoubleAndFillTheFormGauge) {
    driven d = use_item(75);
    EXPECT_EQ(d.captions, texts{"Ash: M62"});
    EXPECT_EQ(party().doubled, 1);
    struct {
        int16_t gauge, v, after;
    } cases[] = {{100, 100, 200}, {950, 100, 999}};
    for (const auto& c : cases) {
        records_state.form_gauges[0] = c.gauge;
        EXPECT_EQ(use_item(76, (uint16_t)c.v).captions, texts{"Ash: M63"});
        EXPECT_EQ(records_state.form_gauges[0], c.after) << c.gauge;
    }
}

// The d of the case names is the stat before bonuses: 40, 30 and 64 for the party, 50, 40 and 80
// for the enemy. Item 72 adds 64 x 64 / 128 = 32, and from 60 it stops at 64. Item 73 lowers stat
// 2 by 30 x 128 / 512 = 7, rounded down, and from -14 it stops at -15, half of 30. Item 87 adds 50
// x 3 / 10 = 15 and takes 40 / 2 = 20.
TEST_F(BattleTurns, BonusItemsStayWithinTheirLimits) {
    struct {
        const char* name;
        int32_t item;
        uint16_t v;
        int32_t side;
        int16_t bonus[3]; // stats 1, 2 and 5 at the start
        int32_t restriction; // the byte set, or -1
        const char* caption;
        int16_t after[3];
        std::vector<int16_t> codes; // queued for the side's fighter 0
    } cases[] = {
        {"72 raises stat 5 by v x d / 128", 72, 64, PARTY, {0, 0, 0}, -1, "Ash: M50", {0, 0, 32}, {15}},
        {"72 at most d", 72, 64, PARTY, {0, 0, 60}, -1, "Ash: M50", {0, 0, 64}, {15}},
        {"73 stat 1 up by v / 128, stat 2 down by v / 512", 73, 128, PARTY, {0, 0, 0}, -1, "Ash: M60", {40, -7, 0}, {13, 14}},
        {"73 keeps stat 2 at minus half", 73, 128, PARTY, {0, -14, 0}, -1, "Ash: M60", {40, -15, 0}, {13, 14}},
        {"74 stat 2 up, stat 1 down", 74, 128, PARTY, {0, 0, 0}, -1, "Ash: M61", {-10, 30, 0}, {13, 14}},
        {"87 raises the enemy's attack by 3/10, halves its defence", 87, 0, ENEMY, {0, 0, 0}, -1, "S150: M64", {15, -20, 0}, {13, 14}},
        {"87 from a raised attack, at most d", 87, 0, ENEMY, {40, 0, 0}, -1, "S150: M64", {50, -20, 0}, {13, 14}},
        {"87 with restriction byte 9: no effect", 87, 0, ENEMY, {0, 0, 0}, 9, "M47", {0, 0, 0}, {}},
        {"89 lowers the enemy's stat 5", 89, 64, ENEMY, {0, 0, 0}, -1, "S150: M53", {0, 0, -40}, {15}},
        {"89 at most to minus half", 89, 64, ENEMY, {0, 0, -30}, -1, "S150: M53", {0, 0, -40}, {15}},
        {"89 with restriction byte 10: no effect", 89, 64, ENEMY, {0, 0, 0}, 10, "M47", {0, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        fresh();
        fighter_slot& f = *battle_slot(c.side, 0);
        f.bonus_stat1 = c.bonus[0];
        f.bonus_stat2 = c.bonus[1];
        f.bonus_stat5 = c.bonus[2];
        // A restriction byte blocks the item as a whole. Byte 9 also stops item 87 from raising
        // stat 1, so both bonuses stay 0 and no event is queued.
        if (c.restriction >= 0) records_state.restrictions[c.restriction] = 1;
        driven d = use_item(c.item, c.v);
        EXPECT_EQ(d.captions, texts{c.caption}) << c.name;
        EXPECT_EQ(f.bonus_stat1, c.after[0]) << c.name;
        EXPECT_EQ(f.bonus_stat2, c.after[1]) << c.name;
        EXPECT_EQ(f.bonus_stat5, c.after[2]) << c.name;
        std::vector<int16_t> codes;
        // Codes 13, 14 and 15 are the ends of a bonus on stats 1, 2 and 5. Item 73 changes two
        // stats and so needs two events; an event missing here would leave a bonus in place for
        // good.
        for (int16_t code : {13, 14, 15})
            if (queued(code, c.side, 0)) codes.push_back(code);
        EXPECT_EQ(codes, c.codes) << c.name;
    }
}

// The comparison uses the stat with its bonus. With bonus 10, stat 1 is 60 and comes down to 40,
// which is a bonus of -10. With stat 2 at 40 - 30 = 10, levelling would need -40, but half of 50
// is the limit, so it stops at -25. Byte 8 guards stat 1 and byte 9 guards stat 2.
TEST_F(BattleTurns, TheLevellingItemBringsTheHigherStatDown) {
    // The enemy's stat 1 is 50 and stat 2 40 before its bonuses.
    struct {
        const char* name;
        int16_t bonus1, bonus2;
        int32_t restriction; // or -1
        const char* caption;
        int16_t after1, after2;
        int32_t sub_kind, sound;
        int16_t code; // queued for the enemy, or 0
    } cases[] = {
        {"stat 1 higher: down to stat 2", 0, 0, -1, "S150: M51", -10, 0, 37, 49, 13},
        {"stat 1 raised before", 10, 0, -1, "S150: M51", -10, 0, 37, 49, 13},
        {"by at most half", 0, -30, -1, "S150: M51", -25, -30, 37, 49, 13},
        {"stat 2 higher: down to stat 1", 0, 20, -1, "S150: M52", 0, 10, 39, 49, 14},
        {"both equal: no effect", -10, 0, -1, "M47", -10, 0, 46, 30, 0},
        {"stat 1 higher with restriction byte 8", 0, 0, 8, "M47", 0, 0, 46, 30, 0},
        {"stat 2 higher with restriction byte 9", 0, 20, 9, "M47", 0, 20, 46, 30, 0},
    };
    for (const auto& c : cases) {
        fresh();
        enemy().bonus_stat1 = c.bonus1;
        enemy().bonus_stat2 = c.bonus2;
        if (c.restriction >= 0) records_state.restrictions[c.restriction] = 1;
        driven d = use_item(88);
        EXPECT_EQ(d.captions, texts{c.caption}) << c.name;
        EXPECT_EQ(enemy().bonus_stat1, c.after1) << c.name;
        EXPECT_EQ(enemy().bonus_stat2, c.after2) << c.name;
        ASSERT_EQ(d.anims.size(), 1u) << c.name;
        EXPECT_EQ(d.anims[0].script, 17) << c.name;
        EXPECT_EQ(d.anims[0].sub_kind, c.sub_kind) << c.name;
        EXPECT_EQ(d.anims[0].sound_effect, c.sound) << c.name;
        // The two counts are added so that an event for the stat that was not lowered fails the
        // case too. The lookup below then makes sure that the one event belongs to the right stat.
        EXPECT_EQ(queued_count(13) + queued_count(14), c.code ? 1 : 0) << c.name;
        if (c.code) {
            EXPECT_NE(queued(c.code, ENEMY, 0), nullptr) << c.name;
        }
    }
}

// Items 77, 80 and 83 set elements 2, 5 and 8. Item 84 picks by roll: 6 gives 8, 7 gives 2 and 13
// gives 8 again, which fits 2 + r modulo 7. It also sets the power to 127 instead of 64. In these
// rows the caption number is 97 plus the element.
TEST_F(BattleTurns, FieldItemsSetTheFieldElement) {
    struct {
        int32_t item;
        uint16_t random;
        int16_t element, power;
        const char* caption;
        int32_t motion;
    } cases[] = {
        {77, 6, 2, 64, "M99", 34},   {80, 6, 5, 64, "M102", 43},  {83, 6, 8, 64, "M105", 52},
        {84, 6, 8, 127, "M105", 52}, {84, 7, 2, 127, "M99", 34}, {84, 13, 8, 127, "M105", 52},
    };
    for (const auto& c : cases) {
        fresh();
        // Must follow fresh(), which sets the roll back to 6.
        battle_random_table({c.random});
        driven d = use_item(c.item);
        EXPECT_EQ(d.captions, texts{c.caption}) << c.item << " r " << c.random;
        EXPECT_EQ(battle.field_element, c.element) << c.item << " r " << c.random;
        EXPECT_EQ(battle.field_power, c.power) << c.item;
        EXPECT_EQ(queued_count(7), 1) << c.item << ": the field's end";
        ASSERT_EQ(d.anims.size(), 1u) << c.item;
        EXPECT_EQ(d.anims[0].script, 15) << c.item;
        EXPECT_EQ(d.anims[0].effect_index, c.motion) << c.item;
        EXPECT_EQ(d.anims[0].sub_kind, 2) << c.item;
        EXPECT_EQ(d.anims[0].sound_effect, 57) << c.item;
    }
}

TEST_F(BattleTurns, AFieldItemRetimesTheFieldsEnd) {
    // An end already queued is to be moved, not joined by a second one: two code-7 events would
    // end the field twice. The time 9000 lies far from the new 2000, so an entry left as it was
    // cannot pass.
    battle_queue.entries[4] = {7, 9000, -1, 0, 0, 0, nullptr};
    use_item(78);
    EXPECT_EQ(queued_count(7), 1);
    EXPECT_EQ(battle_queue.entries[4].time, 2000) << "the kind-8 time of r = 6, raised to its minimum";
}

// The items are used at full hit points, with no status and with value 0, so several of them have
// no effect; their animation still runs with the look listed here. Scripts 10 and 17 go with items
// for the party and for the enemy. A motion of -1 means that the item gives none.
TEST_F(BattleTurns, ItemAnimationsTakeTheirLookFromTheItem) {
    struct {
        int32_t item;
        int32_t script, motion, sub_kind, sound;
    } cases[] = {
        {10, 10, -1, 0, 0}, // not in the table: the animation's own
        {43, 10, -1, 33, 31}, {46, 10, -1, 33, 31}, {66, 10, -1, 34, 31}, {69, 10, -1, 34, 31},
        {71, 10, -1, 33, 31}, {72, 10, -1, 40, 31}, {73, 10, -1, 36, 31}, {74, 10, -1, 38, 31},
        {75, 10, -1, 46, 30}, {76, 10, -1, 46, 30}, {86, 17, -1, 21, 27}, {87, 17, -1, 39, 49},
        {89, 17, -1, 41, 49},
    };
    for (const auto& c : cases) {
        fresh();
        driven d = use_item(c.item);
        ASSERT_EQ(d.anims.size(), 1u) << c.item;
        const battle_anim_task& a = d.anims[0];
        EXPECT_EQ(a.enemy_flag, 0) << c.item;
        EXPECT_EQ(a.script, c.script) << c.item;
        EXPECT_EQ(a.effect_index, c.motion) << c.item;
        EXPECT_EQ(a.sub_kind, c.sub_kind) << c.item;
        EXPECT_EQ(a.sound_effect, c.sound) << c.item;
        EXPECT_EQ(a.outcomes[3], 0) << c.item;
    }
}

TEST_F(BattleTurns, ItemsFortyThreeToFortySixAndSeventyOneShowTheirAmountOnTheFighter) {
    struct {
        int32_t item;
        uint16_t v;
        int32_t pose; // of the party fighter at 10 of 100 hit points, after the amount
    } cases[] = {
        {43, 20, 0}, // 10 + 20 above a quarter
        {46, 4, 1},  // 10 + 4: still weak
        {71, 0, 0},  // 10 + 50
    };
    for (const auto& c : cases) {
        fresh();
        party().hp = 10;
        // -1 marks a model whose pose was not touched. After the turn it tells a model that was
        // posed again from one that was left alone, which a start value of 0 could not.
        battle_scene_find(PARTY)->idle = -1;
        battle_scene_find(ENEMY)->idle = -1;
        use_item(c.item, c.v);
        EXPECT_EQ(battle_scene_find(PARTY)->idle, c.pose) << c.item << ": the party's model is posed";
        EXPECT_EQ(battle_scene_find(ENEMY)->idle, -1) << c.item << ": not the enemy's";
    }
}

// The amount is 100 / 5 = 20, from the maximum and not from the hit points left. Outcomes 1, 2 and
// 3 stand for a drain that leaves the enemy standing, one that fells it and no effect. When the
// enemy falls, the party's fighter gains nothing and the second, healing animation is left out.
TEST_F(BattleTurns, TheDrainItemTakesAFifthOfTheEnemysMaximum) {
    struct {
        const char* name;
        int16_t enemy_hp;
        bool restricted; // byte 5
        int32_t outcome;
        const char* caption;
        int16_t enemy_after, party_after; // the party's fighter from 50
        bool falls, second_animation;
    } cases[] = {
        {"drains max_hp / 5", 100, false, 1, "S150: M11 20", 80, 70, false, true},
        {"an enemy at the amount falls", 20, false, 2, "S150: M11 20", 0, 50, true, false},
        {"restriction byte 5: no effect", 100, true, 3, "M47", 100, 50, false, false},
    };
    for (const auto& c : cases) {
        fresh();
        enemy().hp = c.enemy_hp;
        party().hp = 50;
        records_state.restrictions[5] = c.restricted;
        // An event already waiting at time 500 shows how the fighter-down event gets ahead: that
        // one is queued at time 1 and the waiting one moves to 502. An empty queue could not show
        // the shift.
        battle_queue.entries[0] = {3, 500, -1, 0, 0, 0, nullptr};
        driven d = use_item(85);
        EXPECT_EQ(d.captions, texts{c.caption}) << c.name;
        EXPECT_EQ(enemy().hp, c.enemy_after) << c.name;
        EXPECT_EQ(party().hp, c.party_after) << c.name;
        ASSERT_EQ(d.anims.size(), c.second_animation ? 2u : 1u) << c.name;
        const battle_anim_task& a = d.anims[0];
        EXPECT_EQ(a.script, 14) << c.name;
        EXPECT_EQ(a.effect_index, -1) << c.name;
        EXPECT_EQ(a.sub_kind, 28) << c.name;
        EXPECT_EQ(a.sound_effect, 39) << c.name;
        EXPECT_EQ(a.outcomes[3], c.outcome) << c.name;
        if (c.second_animation) {
            EXPECT_EQ(d.anims[1].script, 10) << c.name;
            EXPECT_EQ(d.anims[1].sub_kind, 33) << c.name;
            EXPECT_EQ(d.anims[1].sound_effect, 31) << c.name;
        }
        const battle_action* down = queued(20, ENEMY, 0);
        ASSERT_EQ(down != nullptr, c.falls) << c.name;
        if (down) {
            EXPECT_EQ(down->time, 1) << c.name << ": ahead of all";
            EXPECT_EQ(battle_queue.entries[0].time, 502) << c.name;
        }
    }
}

// Item 90 takes its damage and its look from technique 137. In battle kind 1 the enemy keeps at
// least max_hp / 11: with a maximum of 110 that is 10, so from 25 just 15 of the 30 are dealt, and
// the caption shows 15. In kind 3 nothing is dealt and the outcome is 3.
TEST_F(BattleTurns, TheStrikeItemGoesThroughTheDamageLimit) {
    struct {
        const char* name;
        int16_t kind; // battle_kind
        int16_t enemy_max, enemy_hp;
        int32_t damage; // of technique 137
        int32_t outcome;
        const char* caption;
        int16_t enemy_after;
    } cases[] = {
        {"the damage of technique 137", 0, 100, 100, 30, 1, "S150: M11 30", 70},
        {"battle kind 3: nothing", 3, 100, 100, 30, 3, "S150: M29", 100},
        {"battle kind 1: down to max_hp / 11", 1, 110, 25, 30, 1, "S150: M11 15", 10},
        {"a strike that fells", 0, 100, 20, 30, 2, "S150: M11 30", 0},
    };
    technique_fixture strike;
    strike.anim_arena = 5;
    strike.sprite_key = 6;
    strike.sound = 7;
    for (const auto& c : cases) {
        fresh();
        // The three numbers 5, 6 and 7 differ so that the checks below can tell which field of the
        // technique feeds which field of the animation: anim_arena the effect index, sprite_key
        // the sub-kind and sound the sound effect.
        technique_put(137, strike);
        battle_formulas.battle_technique_damage = given_amount;
        amount_given = c.damage;
        battle.battle_kind = c.kind;
        enemy().max_hp = c.enemy_max;
        enemy().hp = c.enemy_hp;
        driven d = use_item(90);
        EXPECT_EQ(d.captions, texts{c.caption}) << c.name;
        EXPECT_EQ(enemy().hp, c.enemy_after) << c.name;
        EXPECT_EQ(queued_count(20), c.enemy_after == 0 ? 1 : 0) << c.name;
        ASSERT_EQ(d.anims.size(), 1u) << c.name;
        EXPECT_EQ(d.anims[0].script, 14) << c.name;
        EXPECT_EQ(d.anims[0].effect_index, 5) << c.name;
        EXPECT_EQ(d.anims[0].sub_kind, 6) << c.name;
        EXPECT_EQ(d.anims[0].sound_effect, 7) << c.name;
        EXPECT_EQ(d.anims[0].outcomes[3], c.outcome) << c.name;
    }
}

// This turn is stepped by hand because drive ends each child in the frame it appears, which would
// hide whether caption and animation exist at the same time.
TEST_F(BattleTurns, TheItemsAnimationRunsUnderTheCaptionThatNamesTheItem) {
    party(0).hp = 50;
    item_put(10, item_fixture{0, 0, 0, 0, {}, 0, 30});
    gamestate_data.bag[10] = KEPT;
    task_object* turn = battle_turn_new(10);
    auto step = [&] { turn->main_fn(turn, turn->work); };
    // The turn's child of a kind, in whichever of its places it sits; null when none.
    auto child_of = [&](task_main_fn main) -> task_object** {
        for (int32_t n = 0; n < turn->places; n++)
            if (place(turn, n) && place(turn, n)->main_fn == main) return &place(turn, n);
        return nullptr;
    };
    step();
    task_object** caption = child_of(battle_caption_task);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(shown(*caption), "Ash: M9 I10");
    step();
    task_object** anim = child_of(fightstg_8008C590);
    ASSERT_NE(anim, nullptr) << "the animation starts on the next frame";
    EXPECT_EQ(child_of(battle_caption_task), caption) << "while the caption shows";
    end_child(*anim);
    // With the animation gone and the caption still up, the turn must wait: five more frames bring
    // neither the healing nor another caption. The effect waits for both children to be gone, not
    // for the first one.
    for (int32_t n = 0; n < 5; n++) step();
    EXPECT_EQ(child_of(battle_caption_task), caption) << "no effect caption over the item's caption";
    EXPECT_EQ(party(0).hp, 50);
    // Ending the naming caption releases the turn. Two frames later the effect caption is up and
    // the hit points have gone from 50 to 80.
    end_child(*caption);
    step();
    step();
    caption = child_of(battle_caption_task);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(shown(*caption), "Ash: M34 30");
    EXPECT_EQ(party(0).hp, 80);
    // The turn has not reached its end state here, so nothing else would remove it from the heap.
    heap_objects.task_kill(turn);
}

// Three fighters cover the three cases: one standing with 30, who is not healed; one fallen, who
// comes back at the full 100; and a slot with species 0, which also has 0 hit points and must not
// be taken for a fallen fighter.
TEST_F(BattleTurns, TheRevivalItemRaisesEveryFallenPartyFighter) {
    party(0).hp = 30;
    party(1).hp = 0;
    // The regeneration of item 320 runs on a code-6 event. The revived fighter has to get a new
    // one, while fighter 0, who does not hold the item, gets none.
    party_stats(1, 300, BATTLE_REGEN_ITEM_ID);
    party(2).hp = 0;
    party(2).species = 0;
    driven d = use_item(70);
    EXPECT_EQ(d.captions, texts{"Bree: M45"}) << "the fallen named";
    EXPECT_EQ(party(0).hp, 30);
    EXPECT_EQ(party(1).hp, 100);
    EXPECT_EQ(party(2).hp, 0) << "an empty slot";
    EXPECT_NE(queued(6, PARTY, 1), nullptr) << "item 320's regeneration re-armed";
    EXPECT_EQ(queued(6, PARTY, 0), nullptr);
}

// use_item would refill the bag, so the turn is driven directly and its naming caption stays at
// index 0. Two items are used because the count is lowered in two different places, and each needs
// its own guard: the counts are single bytes, so 0 - 1 would give 255.
TEST_F(BattleTurns, AnItemWhoseCountIsAlreadyZeroLeavesTheBagAtZero) {
    struct {
        const char* name;
        int32_t item;
        const char* caption;
    } cases[] = {
        {"a healing item, taken at the turn's end", 10, "Ash: M34 30"},
        {"the revival item, taken by its own last step", 70, "Bree: M45"},
    };
    for (const auto& c : cases) {
        fresh();
        party(0).hp = 50;
        party(1).hp = 0;
        item_put(c.item, item_fixture{0, 0, 0, 0, {}, 0, 30});
        gamestate_data.bag[c.item] = 0;
        // The neighbouring count is given a known value so that a borrow or a write wider than one
        // byte would show up there.
        gamestate_data.bag[c.item + 1] = KEPT;
        driven d;
        drive(battle_turn_new(c.item), d);
        EXPECT_TRUE(d.ended) << c.name;
        ASSERT_EQ(d.captions.size(), 2u) << c.name;
        EXPECT_EQ(d.captions[1], c.caption) << c.name << ": the item still did its work";
        EXPECT_EQ(gamestate_data.bag[c.item], 0) << c.name << ": no wrap to 255";
        EXPECT_EQ(gamestate_data.bag[c.item + 1], KEPT) << c.name << ": its neighbour untouched";
    }
}

// The first roll must be odd for the item to work. The second goes into the status time, and the
// third catches the party's fighter when it divides by four: 4 does and 1 does not. When the item
// has no effect on the enemy, the party's fighter is left alone too.
TEST_F(BattleTurns, TheSleepItemMayCatchThePartysFighterToo) {
    struct {
        const char* name;
        std::vector<uint16_t> randoms; // the parity roll, the status time, the one-in-four roll
        bool restricted; // byte 2
        texts captions;
        bool enemy_held, party_held;
    } cases[] = {
        {"an even roll: no effect", {2}, false, {"M47"}, false, false},
        {"restriction byte 2: no effect", {1}, true, {"M47"}, false, false},
        {"the enemy", {1, 1, 1}, false, {"S150: M32"}, true, false},
        {"the enemy, and one time in four the party", {1, 1, 4}, false, {"S150: M32", "Ash: M32"}, true, true},
    };
    for (const auto& c : cases) {
        fresh();
        battle_random_table(c.randoms);
        records_state.restrictions[2] = c.restricted;
        // The value 12 comes back as the strength of status 11, since data byte 2 is the low byte
        // of the value that use_item writes.
        driven d = use_item(86, 12);
        EXPECT_EQ(d.captions, c.captions) << c.name;
        EXPECT_EQ((enemy().status & BATTLE_STATUS_11) != 0, c.enemy_held) << c.name;
        EXPECT_EQ(queued(11, ENEMY, 0) != nullptr, c.enemy_held) << c.name;
        EXPECT_EQ(enemy().status11_strength, c.enemy_held ? 12 : 0) << c.name << ": the item's data byte 2";
        EXPECT_EQ((party().status & BATTLE_STATUS_11) != 0, c.party_held) << c.name;
        EXPECT_EQ(queued(11, PARTY, 0) != nullptr, c.party_held) << c.name;
    }
}

// Item 85 starts the enemy flow inside the turn, with entry 1 and without the no-down mark. Items
// 10 and 90 start none, though the strike item also acts on the enemy; how they are answered is
// covered by the next two tests.
TEST_F(BattleTurns, InBattleKindSixTheDrainIsAnsweredAtOnce) {
    struct {
        int32_t item;
        int32_t answers;
    } cases[] = {{85, 1}, {10, 0}, {90, 0}};
    for (const auto& c : cases) {
        fresh();
        battle.battle_kind = BATTLE_KIND_SURE_HIT;
        driven d = use_item(c.item, 5);
        EXPECT_EQ(d.answers, c.answers) << c.item;
        EXPECT_EQ(d.answer_args, c.answers ? "1, 0" : "") << c.item << ": the short turn";
    }
}

// The enemy's answer is a waiting code-24 event. With code24_flag set, item 10 brings it from 3000
// to 1; without the flag it keeps its time. The strike item leaves it alone even with the flag
// set, as it goes by the hit count instead.
TEST_F(BattleTurns, InBattleKindSixAnItemMarksTheEnemysAnswer) {
    struct {
        int32_t item;
        uint8_t code24_flag;
        int16_t time; // of the code-24 event afterwards
    } cases[] = {{10, 1, 1}, {10, 0, 3000}, {90, 1, 3000}};
    for (const auto& c : cases) {
        fresh();
        battle.battle_kind = BATTLE_KIND_SURE_HIT;
        battle.code24_flag = c.code24_flag;
        battle_formulas.battle_technique_damage = given_amount;
        amount_given = 10;
        battle_queue.entries[2] = {24, 3000, -1, 0, 0, 0, nullptr};
        use_item(c.item, 5);
        EXPECT_EQ(battle_queue.entries[2].time, c.time) << c.item << " flag " << (int)c.code24_flag;
    }
}

TEST_F(BattleTurns, InBattleKindSixTheStrikeItemCountsTowardsTheThirdHit) {
    battle.battle_kind = BATTLE_KIND_SURE_HIT;
    // One hit short of the third, so this single strike raises the mark to 3 and a code-24 event
    // has to appear in a queue that held none.
    battle.kind_flag = 2;
    battle_formulas.battle_technique_damage = given_amount;
    amount_given = 10;
    use_item(90);
    EXPECT_EQ(battle.kind_flag, 3);
    EXPECT_EQ(queued_count(24), 1) << "the enemy acts at once";
}

// ---------------------------------------------------------------------------------------
// The technique turn.

technique_fixture strike_technique(uint8_t attack_kind, uint8_t effect_type = 0, uint8_t motion = 0) {
    // The attack kind decides the path through the turn: 2 is a physical blow that may be
    // countered, 3 a blow without a counter, 4 healing, 5 stats and support, 6 the field. Fields
    // not set here keep the fixture's own defaults.
    technique_fixture t;
    t.attack_kind = attack_kind;
    t.effect_type = effect_type;
    t.motion_kind = motion;
    return t;
}

// Captions show the damage before the limits: three hits of 4000 read 12000, but 9999 is dealt,
// and 20000 - 9999 leaves 10001. A blow of 150 reads 150 although just 100 were left. The double
// strike adds 0x100 and 25 to 281; the low byte of 0x100 is 0, so its after-hit task adds no
// status 9.
TEST_F(BattleTurns, ATechniqueDealsWhatTheResolutionGives) {
    struct {
        const char* name;
        uint8_t effect_type;
        uint8_t hit, series, knockout;
        int32_t damage;
        int16_t landed;
        int32_t second[2];
        int16_t enemy_hp, enemy_max;
        texts captions; // after the technique's name; the after-hit task's among them
        int16_t enemy_after;
        bool falls, after_hit;
    } cases[] = {
        {"one blow", 2, 1, 0, 0, 30, 0, {0, 0}, 100, 100, {"S150: M11 30", "S150: M31"}, 70, false, true},
        {"a miss", 2, 0, 0, 0, 30, 0, {0, 0}, 100, 100, {"S150: M29"}, 100, false, false},
        {"three hits of 4000 deal 9999", 9, 1, 1, 0, 4000, 3, {0, 0}, 20000, 20000,
         {"S150: M35 4000 3 12000", "S150: M31"}, 10001, false, true},
        {"two hits of a series", 9, 1, 1, 0, 30, 2, {0, 0}, 100, 100, {"S150: M35 30 2 60", "S150: M31"}, 40, false, true},
        {"a double strike deals both hits", 31, 1, 1, 0, 0, 2, {0x100, 25}, 1000, 1000, {"S150: M11 281", "S150: M31"}, 719, false, true},
        {"a knock-out: no caption, no side effects", 2, 1, 0, 1, 30, 0, {0, 0}, 100, 100, {}, 0, true, false},
        {"a blow that fells: no side effects", 2, 1, 0, 0, 150, 0, {0, 0}, 100, 100, {"S150: M11 150"}, 0, true, false},
        {"a series that fells", 9, 1, 1, 0, 60, 2, {0, 0}, 100, 100, {"S150: M35 60 2 120"}, 0, true, false},
    };
    for (const auto& c : cases) {
        fresh();
        enemy().hp = c.enemy_hp;
        enemy().max_hp = c.enemy_max;
        // A boost waits for the next attack and is used up by it even when the attack misses, so
        // each row expects 0 afterwards.
        party().attack_boost = 64;
        battle_queue.entries[0] = {3, 500, -1, 0, 0, 0, nullptr};
        result_given = {};
        result_given.hits[0] = c.hit;
        result_given.damage = c.damage;
        result_given.landed = c.landed;
        result_given.effect[9] = c.series;
        result_given.effect[6] = c.knockout;
        // The effect serves as a marker: the code-10 event appears exactly in the rows where the
        // after-hit task ran. After a miss, a knock-out or a fatal blow it must be missing.
        result_given.effect[3] = 20; // status 10, applied only by the after-hit task
        result_given.second_damage[0] = c.second[0];
        result_given.second_damage[1] = c.second[1];
        driven d = use_technique(PARTY, 50, strike_technique(3, c.effect_type));
        EXPECT_EQ(d.captions, c.captions) << c.name;
        EXPECT_EQ(enemy().hp, c.enemy_after) << c.name;
        EXPECT_EQ(d.anims.size(), 1u) << c.name;
        EXPECT_EQ(party().attack_boost, 0) << c.name << ": spent by the attack";
        const battle_action* down = queued(20, ENEMY, 0);
        ASSERT_EQ(down != nullptr, c.falls) << c.name;
        if (down) {
            EXPECT_EQ(down->time, 1) << c.name << ": ahead of all";
            EXPECT_EQ(battle_queue.entries[0].time, 502) << c.name;
        }
        EXPECT_EQ(queued(10, ENEMY, 0) != nullptr, c.after_hit) << c.name;
        EXPECT_EQ(d.counters, 0) << c.name << ": no counter after a technique of kind 3";
    }
}

// Effect 10 in the outcome puts the technique off. The damage of 30 is there to show that it is
// not dealt now, and the boost of 64 is still held because no attack has been made yet. The code-8
// event keeps the technique's number in param_a, and 32767 is the largest time its 16-bit field
// can hold.
TEST_F(BattleTurns, AChargedTechniqueIsUsedAtThePartysNextTurn) {
    result_given.effect[10] = 10;
    result_given.damage = 30;
    party().attack_boost = 64;
    driven d = use_technique(PARTY, 60, strike_technique(2, 10));
    EXPECT_EQ(d.captions, texts{});
    EXPECT_EQ(d.anims.size(), 0u) << "no animation";
    EXPECT_EQ(enemy().hp, 100) << "no damage";
    EXPECT_EQ(party().attack_boost, 64);
    const battle_action* charged = queued(8, PARTY, 0);
    ASSERT_NE(charged, nullptr);
    EXPECT_EQ(charged->param_a, 60);
    EXPECT_EQ(charged->time, 32767);
    EXPECT_EQ(d.counters, 0);
}

// Charging counts as the party's action even though nothing is dealt, so the enemy's waiting
// code-24 event moves from 3000 to 1, as it does after item 10.
TEST_F(BattleTurns, InBattleKindSixAChargedTechniqueMarksTheEnemysAnswer) {
    battle.battle_kind = BATTLE_KIND_SURE_HIT;
    battle.code24_flag = 1;
    battle_queue.entries[2] = {24, 3000, -1, 0, 0, 0, nullptr};
    result_given.effect[10] = 10;
    use_technique(PARTY, 60, strike_technique(2, 10));
    EXPECT_EQ(battle_queue.entries[2].time, 1);
}

// Here the enemy attacks and the party's fighter is the target. A counter is started when the
// target does not hold status 12 after the break test. If it is started but does not come, the
// form gauge grows to 45 instead. A target still held gets neither, which separates a counter that
// failed from one that was not allowed.
TEST_F(BattleTurns, AfterAPhysicalBlowTheTargetStrikesBack) {
    struct {
        const char* name;
        uint8_t motion;
        uint8_t status12;   // of the party's fighter when the turn begins
        uint8_t new_status12; // the blow's status-12 strength, or 0
        int32_t breaks;     // the break test's answer
        bool counter_idle;  // the counter task stays in its state 2
        texts captions;
        const char* counter; // the counter task's arguments, or null
        bool status12_after;
        int16_t gauge; // the party creature's form gauge afterwards
    } cases[] = {
        {"the target strikes back", 0, 0, 0, 0, false, {"Ash: M11 30"}, "0, 30, 0", false, 0},
        {"a counter that does not come: the form gauge", 0, 0, 0, 0, true, {"Ash: M11 30"}, "0, 30, 0", false, 45},
        {"motion 12: no fighter-down event", 12, 0, 0, 0, false, {"Ash: M11 30"}, "0, 30, 1", false, 0},
        {"status 12 broken: and still the counter", 0, BATTLE_STATUS_12, 0, 1, false, {"Ash: M11 30", "Ash: M43"}, "0, 30, 0",
         false, 0},
        {"status 12 holds: no counter, no gauge", 0, BATTLE_STATUS_12, 0, 0, true, {"Ash: M11 30"}, nullptr, true, 0},
        {"status 12 from this blow: no counter", 0, 0, 9, 1, true, {"Ash: M11 30", "Ash: M33"}, nullptr, true, 0},
    };
    for (const auto& c : cases) {
        fresh();
        battle_formulas.battle_status12_break_test = given_test;
        // In the last row the break test would say yes, yet the status stays: a status 12 given by
        // this very blow is not tested in the same turn.
        test_result = c.breaks;
        party().status = c.status12;
        if (c.status12) battle_queue.entries[5] = {12, 700, PARTY, 0, 0, 0, nullptr};
        result_given.hits[0] = 1;
        result_given.damage = 30;
        result_given.effect[5] = c.new_status12;
        driven d = use_technique(ENEMY, 61, strike_technique(2, 0, c.motion), c.counter_idle);
        EXPECT_EQ(d.captions, c.captions) << c.name;
        EXPECT_EQ(party().hp, 70) << c.name;
        EXPECT_EQ(d.counters, c.counter ? 1 : 0) << c.name;
        if (c.counter) {
            EXPECT_EQ(d.counter_args, c.counter) << c.name;
        }
        EXPECT_EQ((party().status & BATTLE_STATUS_12) != 0, c.status12_after) << c.name;
        // Breaking the status early must also free its waiting event, or that event would later
        // end a status 12 given afterwards.
        if (c.status12 && c.breaks) {
            EXPECT_EQ(battle_queue.entries[5].code, 0) << c.name << ": its wearing-off event is freed";
        }
        EXPECT_EQ(records_state.form_gauges[0], c.gauge) << c.name;
    }
}

// The same 30 damage is dealt in both directions. The gauge belongs to the creature that is hit,
// so the enemy's blow brings 45 and the party's own blow leaves it at 0. Kind 3 goes straight to
// the gauge without a counter task.
TEST_F(BattleTurns, AfterATechniqueOfKindThreeTheFormGaugeGrowsForTheEnemysBlowsOnly) {
    struct {
        int32_t side;
        int16_t gauge;
    } cases[] = {{ENEMY, 45}, {PARTY, 0}};
    for (const auto& c : cases) {
        fresh();
        result_given.hits[0] = 1;
        result_given.damage = 30;
        driven d = use_technique(c.side, 62, strike_technique(3));
        EXPECT_EQ(d.counters, 0) << c.side;
        EXPECT_EQ(records_state.form_gauges[0], c.gauge) << c.side;
    }
}

TEST_F(BattleTurns, APartyBlowThatDealsNothingInBattleKindSixIsAnsweredAtOnce) {
    struct {
        const char* name;
        int16_t kind;
        int32_t side;
        uint8_t motion;
        const char* answer; // the enemy flow's arguments, or null
        bool knock_out = false; // the resolution's knock-out mark instead of a miss
    } cases[] = {
        {"a party miss in battle kind 6", 6, PARTY, 0, "1, 0"},
        {"with motion 12", 6, PARTY, 12, "1, 1"},
        {"in another battle kind", 0, PARTY, 0, nullptr},
        {"an enemy miss", 6, ENEMY, 0, nullptr},
        // The rule as given: a knock-out deals nothing and leaves the step word at 0, so the
        // enemy answers at once even though its fighter has just fallen.
        {"a party knock-out in battle kind 6", 6, PARTY, 0, "1, 0", true},
    };
    for (const auto& c : cases) {
        fresh();
        battle.battle_kind = c.kind;
        // hits[0] stays 0 from SetUp, so a row without the knock-out mark is a miss. Both ways
        // lead to no damage dealt, which is what starts the answer.
        result_given.effect[6] = c.knock_out ? 1 : 0;
        driven d = use_technique(c.side, 63, strike_technique(2, 0, c.motion));
        EXPECT_EQ(d.answers, c.answer ? 1 : 0) << c.name;
        EXPECT_EQ(d.counters, 0) << c.name << ": nothing dealt is not struck back";
        if (c.answer) {
            EXPECT_EQ(d.answer_args, c.answer) << c.name;
        }
        if (c.knock_out) {
            EXPECT_EQ(d.captions, texts{}) << c.name << ": no caption for the knock-out";
            EXPECT_EQ(enemy().hp, 0) << c.name;
            EXPECT_NE(queued(20, ENEMY, 0), nullptr) << c.name << ": its fighter-down event";
        }
    }
}

// The formula gives 40 each time, so differences come from what is missing. For the whole side the
// caption shows the largest amount healed: 10 and 20 missing give 20. Fighters at 0 hit points are
// passed over and do not count as missing any. Even numbers cure the current fighter and leave the
// same status on the others; 191 and 197 cure all three.
TEST_F(BattleTurns, HealingAndCuringTechniques) {
    struct {
        const char* name;
        int32_t t;
        int16_t hp[3];
        uint8_t status[3];
        const char* caption;
        int16_t hp_after[3];
        uint8_t status_after[3];
    } cases[] = {
        {"184 heals the current fighter", 184, {50, 100, 100}, {}, "Ash: M34 40", {90, 100, 100}, {}},
        {"185 at most what is missing", 185, {80, 100, 100}, {}, "Ash: M34 20", {100, 100, 100}, {}},
        {"186 at full hit points: no effect", 186, {100, 50, 100}, {}, "M47", {100, 50, 100}, {}},
        {"187 heals the standing side", 187, {50, 90, 0}, {}, "Ash: M34 40", {90, 100, 0}, {}},
        {"188 shows the largest missing", 188, {90, 80, 100}, {}, "Ash: M34 20", {100, 100, 100}, {}},
        {"188 with the side at full hit points", 188, {100, 100, 0}, {}, "M47", {100, 100, 0}, {}},
        {"190 cures status 9", 190, {100, 100, 100}, {0x03, 0x01, 0}, "Ash: M40", {100, 100, 100}, {0x02, 0x01, 0}},
        {"190 without status 9", 190, {100, 100, 100}, {0x02, 0, 0}, "M47", {100, 100, 100}, {0x02, 0, 0}},
        {"191 cures the side", 191, {100, 100, 100}, {0x01, 0x01, 0x03}, "Ash: M40", {100, 100, 100}, {0, 0, 0x02}},
        {"192 cures status 10", 192, {100, 100, 100}, {0x02, 0x02, 0}, "Ash: M41", {100, 100, 100}, {0, 0x02, 0}},
        {"194 cures status 11", 194, {100, 100, 100}, {0x04, 0, 0}, "Ash: M42", {100, 100, 100}, {0, 0, 0}},
        {"196 cures every status", 196, {100, 100, 100}, {0x3F, 0, 0}, "Ash: M44", {100, 100, 100}, {0, 0, 0}},
        {"197 cures every status of the side", 197, {100, 100, 100}, {0x3F, 0x10, 0}, "Ash: M44", {100, 100, 100}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        fresh();
        battle_formulas.battle_heal_amount = given_amount;
        amount_given = 40;
        for (int32_t k = 0; k < 3; k++) {
            party(k).hp = c.hp[k];
            party(k).status = c.status[k];
        }
        driven d = use_technique(PARTY, c.t, strike_technique(4));
        EXPECT_EQ(d.captions, texts{c.caption}) << c.name;
        for (int32_t k = 0; k < 3; k++) {
            EXPECT_EQ(party(k).hp, c.hp_after[k]) << c.name << " fighter " << k;
            EXPECT_EQ(party(k).status, c.status_after[k]) << c.name << " fighter " << k;
        }
        // One sum for both: a technique that does not touch the enemy must start neither a counter
        // nor an enemy flow.
        EXPECT_EQ(d.counters + d.answers, 0) << c.name;
    }
}

// A strength of 64 is half of 128, so each change is half of the stat before bonuses: 20, 15 and
// 32 for the party's stats 1, 2 and 5, and 25, 20 and 40 for the enemy's. The restriction bytes
// protect the enemy alone: the last row has byte 8 set, and the enemy's technique still lowers the
// party's stat 1.
TEST_F(BattleTurns, StatTechniques) {
    struct {
        const char* name;
        int32_t side, t;
        int32_t restriction; // or -1
        const char* caption;
        int32_t target; // side
        // A pointer to the bonus field lets one check read whichever stat the row is about, on all
        // three fighters of the target side.
        int16_t fighter_slot::*bonus;
        int16_t after[3]; // of the target side's fighters
        int16_t code;     // queued for each changed fighter, 0 none
    } cases[] = {
        {"198 raises the actor's stat 1", PARTY, 198, -1, "Ash: M48", PARTY, &fighter_slot::bonus_stat1, {20, 0, 0}, 13},
        {"200 raises stat 2", PARTY, 200, -1, "Ash: M49", PARTY, &fighter_slot::bonus_stat2, {15, 0, 0}, 14},
        {"202 raises stat 5", PARTY, 202, -1, "Ash: M50", PARTY, &fighter_slot::bonus_stat5, {32, 0, 0}, 15},
        {"199 raises the standing side's stat 1", PARTY, 199, -1, "Ash: M48", PARTY, &fighter_slot::bonus_stat1, {20, 20, 0}, 13},
        {"204 lowers the enemy's stat 1", PARTY, 204, -1, "S150: M51", ENEMY, &fighter_slot::bonus_stat1, {-25, 0, 0}, 13},
        {"205 lowers stat 2", PARTY, 205, -1, "S150: M52", ENEMY, &fighter_slot::bonus_stat2, {-20, 0, 0}, 14},
        {"208 lowers stat 5", PARTY, 208, -1, "S150: M53", ENEMY, &fighter_slot::bonus_stat5, {-40, 0, 0}, 15},
        {"204 with restriction byte 8", PARTY, 204, 8, "M47", ENEMY, &fighter_slot::bonus_stat1, {0, 0, 0}, 0},
        {"206 with restriction byte 9", PARTY, 206, 9, "M47", ENEMY, &fighter_slot::bonus_stat2, {0, 0, 0}, 0},
        {"207 with restriction byte 10", PARTY, 207, 10, "M47", ENEMY, &fighter_slot::bonus_stat5, {0, 0, 0}, 0},
        {"204 by the enemy despite byte 8", ENEMY, 204, 8, "Ash: M51", PARTY, &fighter_slot::bonus_stat1, {-20, 0, 0}, 13},
    };
    technique_fixture tech = strike_technique(5);
    tech.effect_strength = 64;
    for (const auto& c : cases) {
        fresh();
        party(2).hp = 0; // not raised with the side
        if (c.restriction >= 0) records_state.restrictions[c.restriction] = 1;
        driven d = use_technique(c.side, c.t, tech);
        EXPECT_EQ(d.captions, texts{c.caption}) << c.name;
        for (int32_t k = 0; k < 3; k++) {
            EXPECT_EQ(battle_slot(c.target, k)->*c.bonus, c.after[k]) << c.name << " fighter " << k;
            // A fighter has an event exactly when its bonus changed. For a blocked row the code is
            // 0, so the left side is false, and it must match a bonus of 0.
            EXPECT_EQ(c.code && queued(c.code, c.target, k) != nullptr, c.after[k] != 0) << c.name << " fighter " << k;
        }
    }
}

TEST_F(BattleTurns, SupportTechniquesOfTheirOwn) {
    technique_fixture tech = strike_technique(5);
    tech.effect_strength = 64;
    tech.effect_type = 14; // technique 212's status: 17
    struct {
        const char* name;
        int32_t t;
        int32_t chance; // the chance tests' answer
        texts captions;
        int16_t queued_code; // for the party's fighter 0, or 0
    } cases[] = {
        {"211 when its chance holds", 211, 1, {"Ash: M68"}, 16},
        {"211 when it fails", 211, 0, {"M47"}, 0},
        {"212 when its chance holds", 212, 1, {"Ash: M69"}, 17},
        {"391 when its chance holds: no caption", 391, 1, {}, 22},
        {"391 when it fails", 391, 0, {"M47"}, 0},
        {"209 boosts the actor's next attack", 209, 0, {"Ash: M54"}, 0},
    };
    for (const auto& c : cases) {
        fresh();
        // Technique 212 takes its status from the effect type, 14 giving event code 17. The others
        // get 0, so that value cannot influence them.
        tech.effect_type = c.t == 212 ? 14 : 0;
        // The three chance formulas all give the same answer, so the cases do not depend on which
        // of them a technique asks.
        battle_formulas.battle_chance_test = given_test;
        battle_formulas.battle_chance_test_b = given_test;
        battle_formulas.battle_species_chance_test = given_test;
        test_result = c.chance;
        battle_queue.entries[0] = {3, 500, -1, 0, 0, 0, nullptr};
        driven d = use_technique(PARTY, c.t, tech);
        EXPECT_EQ(d.captions, c.captions) << c.name;
        if (c.queued_code) {
            EXPECT_NE(queued(c.queued_code, PARTY, 0), nullptr) << c.name;
        }
        // The three possible codes are added together, so an event with the wrong code beside the
        // right one fails the case, as does one after a failed chance.
        EXPECT_EQ(queued_count(16) + queued_count(17) + queued_count(22), c.queued_code ? 1 : 0) << c.name;
        if (c.queued_code == 22) {
            EXPECT_EQ(battle_queue.entries[0].time, 502) << c.name << ": ahead of all";
        }
        // Technique 209 works although its row has a chance answer of 0, so no chance test stands
        // in its way. The boost equals the strength of 64.
        EXPECT_EQ(party().attack_boost, c.t == 209 ? 64 : 0) << c.name;
    }
}

// The drain is 50 x 64 / 128 = 25, or what the party's gauge still holds, such as 10. An enemy at
// 40 fills up to 50, but the party loses the full 25 and the caption says 25. Technique 400 heals
// the given 40 up to the maximum and sets a boost of 32, half of what 209 gives at the same
// strength.
TEST_F(BattleTurns, TheGaugeDrainAndTheEnemysHeal) {
    struct {
        const char* name;
        int32_t t;
        int16_t party_mp, enemy_mp, enemy_hp;
        const char* caption;
        int16_t party_mp_after, enemy_mp_after, enemy_hp_after;
        int16_t enemy_boost;
    } cases[] = {
        {"392 drains max_mp x strength / 128", 392, 40, 0, 100, "S150: M143 25", 15, 25, 100, 0},
        {"392 at most the gauge left", 392, 10, 0, 100, "S150: M143 10", 0, 10, 100, 0},
        {"392 the enemy's gauge at most full", 392, 40, 40, 100, "S150: M143 25", 15, 50, 100, 0},
        {"392 from an empty gauge", 392, 0, 0, 100, "S150: M47", 0, 0, 100, 0},
        {"400 heals the enemy and boosts its attack", 400, 50, 50, 50, "S150: M70", 50, 50, 90, 32},
        {"400 at most to max_hp", 400, 50, 50, 80, "S150: M70", 50, 50, 100, 32},
    };
    technique_fixture tech = strike_technique(5);
    tech.effect_strength = 64;
    for (const auto& c : cases) {
        fresh();
        battle_formulas.battle_heal_amount = given_amount;
        amount_given = 40;
        party().mp = c.party_mp;
        enemy().mp = c.enemy_mp;
        enemy().hp = c.enemy_hp;
        driven d = use_technique(ENEMY, c.t, tech);
        EXPECT_EQ(d.captions, texts{c.caption}) << c.name;
        EXPECT_EQ(party().mp, c.party_mp_after) << c.name;
        EXPECT_EQ(enemy().mp, c.enemy_mp_after) << c.name;
        EXPECT_EQ(enemy().hp, c.enemy_hp_after) << c.name;
        EXPECT_EQ(enemy().attack_boost, c.enemy_boost) << c.name;
    }
}

// Three battles in a row, each started with fresh(). Regeneration queues two events, its end under
// code 5 and its next step under code 6, and the step keeps the technique's number so that later
// steps know their source.
TEST_F(BattleTurns, RegenerationAndRevivalTechniques) {
    technique_fixture tech = strike_technique(4);
    tech.effect_strength = 64;
    {
        driven d = use_technique(PARTY, 189, tech);
        EXPECT_EQ(d.captions, texts{"Ash: M39"});
        EXPECT_NE(queued(5, PARTY, 0), nullptr);
        const battle_action* step = queued(6, PARTY, 0);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->param_a, 189);
    }
    fresh();
    party(1).hp = 0;
    party_stats(1, 300, BATTLE_REGEN_ITEM_ID);
    EXPECT_EQ(use_technique(PARTY, 100, tech).captions, texts{"Bree: M45"});
    EXPECT_EQ(party(1).hp, 100);
    EXPECT_NE(queued(6, PARTY, 1), nullptr);

    fresh();
    party(0).hp = 30;
    party(0).status = BATTLE_STATUS_9 | BATTLE_STATUS_12;
    // The events of statuses 9, 12 and 16 stand at the index equal to their code and must be freed
    // along with the statuses. The code-13 event sits at 20, out of their way, because the end of
    // a bonus has to survive: without it the bonus would not run out.
    for (int16_t code : {9, 12, 16}) battle_queue.entries[code] = {code, 500, PARTY, 0, 0, 0, nullptr};
    battle_queue.entries[20] = {13, 500, PARTY, 0, 0, 0, nullptr}; // a bonus's end stays
    party(1).hp = 0;
    party_stats(1, 300, BATTLE_REGEN_ITEM_ID);
    // Species 0 marks an empty slot. It has 0 hit points like a fallen fighter, so it shows that
    // the technique looks at the species before it revives or raises anyone.
    party(2).species = 0;
    party(2).hp = 0;
    EXPECT_EQ(use_technique(PARTY, 375, tech).captions, texts{"Ash: M46"});
    for (int32_t k = 0; k < 2; k++) {
        EXPECT_EQ(party(k).hp, 100) << k;
        EXPECT_EQ(party(k).status, 0) << k;
        EXPECT_EQ(party(k).bonus_stat2, 15) << k << ": stat 2 raised by 64 / 128";
        EXPECT_NE(queued(14, PARTY, k), nullptr) << k << ": its end queued";
    }
    for (int16_t code : {9, 12, 16}) EXPECT_EQ(battle_queue.entries[code].code, 0) << code;
    EXPECT_EQ(battle_queue.entries[20].code, 13);
    EXPECT_NE(queued(6, PARTY, 1), nullptr) << "the fallen one's regeneration re-armed";
    EXPECT_EQ(queued(6, PARTY, 0), nullptr) << "not the standing one's";
    EXPECT_EQ(party(2).hp, 0) << "an empty slot";
    EXPECT_EQ(party(2).bonus_stat2, 0);
}

// Both rows fit a time of 1000 + 12 x stat 3: 300 gives 4600 and 900 gives 11800. The second row
// reaches the highest power, 127. The captions again have number 97 plus the element, 102 for 5
// and 99 for 2.
TEST_F(BattleTurns, FieldTechniquesSetTheFieldFromTheActorsStat3) {
    struct {
        int16_t stat3;
        uint8_t strength, element;
        int16_t power, time;
        const char* caption;
    } cases[] = {{300, 10, 5, 40, 4600, "M102"}, {900, 40, 2, 127, 11800, "M99"}};
    for (const auto& c : cases) {
        fresh();
        party_stats(0, c.stat3);
        technique_fixture tech = strike_technique(6);
        tech.effect_strength = c.strength;
        tech.element = c.element;
        driven d = use_technique(PARTY, 70, tech);
        EXPECT_EQ(d.captions, texts{c.caption}) << c.stat3;
        EXPECT_EQ(battle.field_element, c.element) << c.stat3;
        EXPECT_EQ(battle.field_power, c.power) << c.stat3;
        ASSERT_EQ(queued_count(7), 1) << c.stat3;
        // The queue is searched by code alone, since queued() would also need the side and fighter
        // of an event that belongs to the field. The count asserted before makes sure that there
        // is exactly one to find.
        for (const battle_action& e : battle_queue.entries) {
            if (e.code == 7) {
                EXPECT_EQ(e.time, c.time) << c.stat3;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// The after-hit task.

TEST_F(BattleTurns, AfterAHitEachSideEffectIsAppliedWithItsCaption) {
    struct {
        const char* name;
        int32_t e;
        uint8_t value;
        texts captions;
        int16_t code; // queued afterwards, or 0
        int32_t side; // of the event
        int32_t param_a; // or -1
        uint8_t status; // the enemy's afterwards
    } cases[] = {
        {"3: status 10", 3, 20, {"S150: M31"}, 10, ENEMY, -1, BATTLE_STATUS_10},
        {"4: status 11", 4, 20, {"S150: M32"}, 11, ENEMY, -1, BATTLE_STATUS_11},
        {"5: status 12", 5, 20, {"S150: M33"}, 12, ENEMY, -1, BATTLE_STATUS_12},
        {"13: status 16 of the party", 13, 1, {"S150: M68"}, 16, PARTY, -1, 0},
        {"26: already applied", 26, 8, {"S150: M51"}, 0, 0, -1, 0},
        {"27: already applied", 27, 8, {"S150: M52"}, 0, 0, -1, 0},
        {"32: one counter", 32, 2, {"S150: M74"}, 0, 0, -1, 0},
        {"32: two bits, one caption", 32, 3, {"S150: M73"}, 0, 0, -1, 0},
        {"33: counter by counter", 33, 5, {"S150: M73", "S150: M75"}, 0, 0, -1, 0},
        {"34: all counters", 34, 7, {"S150: M76"}, 0, 0, -1, 0},
        {"35: the battle ends", 35, 1, {"S150: M72"}, 1, -1, -1, 0},
        {"2: status 9 of its strength", 2, 20, {"S150: M30"}, 9, ENEMY, 20, BATTLE_STATUS_9},
        {"any other: status 9", 7, 4, {"S150: M30"}, 9, ENEMY, 4, BATTLE_STATUS_9},
    };
    technique_fixture status16 = strike_technique(5);
    status16.effect_strength = 10;
    for (const auto& c : cases) {
        fresh();
        // Effect 13 is expected to queue code 16, the event that technique 211 queues in its own
        // turn, so that technique's record is put in place with a strength.
        technique_put(211, status16);
        battle_queue.entries[0] = {3, 500, -1, 0, 0, 0, nullptr};
        technique_result = {};
        technique_result.technique = 50;
        technique_result.effect[c.e] = c.value;
        driven d = after_hit(PARTY);
        EXPECT_EQ(d.captions, c.captions) << c.name;
        // Each effect is set to 0 once it is handled. That is how the task moves on to the next
        // one; an effect left in place would be applied again.
        EXPECT_EQ(technique_result.effect[c.e], 0) << c.name << ": cleared";
        EXPECT_EQ(enemy().status, c.status) << c.name;
        int32_t events = 0;
        for (const battle_action& e : battle_queue.entries) events += e.code != 0;
        // One event is waiting from the start, so a new one makes two. Counting all codes also
        // catches an event queued under a code that the row does not expect.
        EXPECT_EQ(events, c.code ? 2 : 1) << c.name;
        if (!c.code) continue;
        const battle_action* e = queued(c.code, c.side, c.side < 0 ? 0 : 0);
        ASSERT_NE(e, nullptr) << c.name;
        if (c.param_a >= 0) {
            EXPECT_EQ(e->param_a, c.param_a) << c.name;
        }
        if (c.code == 1) {
            EXPECT_EQ(e->time, 1) << c.name << ": ahead of all";
            EXPECT_EQ(battle_queue.end_argument, 0) << c.name;
        }
    }
}

// The held status keeps its single event, which gets a new time in the same entry, and takes the
// new strength of 20. No caption is shown, since the fighter's state has not changed. The old time
// of 7 is an odd value that a new time is unlikely to match.
TEST_F(BattleTurns, AStatus12AlreadyHeldIsOnlyRetimed) {
    enemy().status = BATTLE_STATUS_12;
    battle_queue.entries[3] = {12, 7, ENEMY, 0, 0, 0, nullptr};
    technique_result = {};
    technique_result.effect[5] = 20;
    driven d = after_hit(PARTY);
    EXPECT_EQ(d.captions, texts{});
    EXPECT_EQ(queued_count(12), 1);
    EXPECT_NE(battle_queue.entries[3].time, 7) << "re-timed";
    EXPECT_EQ(enemy().status12_strength, 20);
}

// effect[8] is just the mark; the amount comes from the result's own field. The caption shows what
// was really healed: 80 at 50 of 100 reads 50, and 30 at 90 of 100 reads 10.
TEST_F(BattleTurns, TheDrainHealsTheActor) {
    struct {
        int32_t side;
        int32_t amount;
        int16_t hp, after;
        const char* caption;
    } cases[] = {
        {PARTY, 30, 50, 80, "Ash: M34 30"},
        {PARTY, 80, 50, 100, "Ash: M34 50"},
        {ENEMY, 30, 90, 100, "S150: M34 10"},
    };
    for (const auto& c : cases) {
        fresh();
        battle_slot(c.side, 0)->hp = c.hp;
        technique_result = {};
        technique_result.effect[8] = 1;
        technique_result.amount = c.amount;
        EXPECT_EQ(after_hit(c.side).captions, texts{c.caption}) << c.amount;
        EXPECT_EQ(battle_slot(c.side, 0)->hp, c.after) << c.amount;
    }
}

// The party cannot lose more than it has, and the enemy gains what was lost: from 15, the enemy
// gets 15. An enemy at 45 fills up to 50 while the party still loses 20. The caption reads 20 in
// all three rows because it shows the result's amount, not what was moved.
TEST_F(BattleTurns, TheGaugeDrainMovesThePartysGaugeToTheEnemy) {
    struct {
        int16_t party_mp, enemy_mp;
        int16_t party_after, enemy_after;
    } cases[] = {{15, 0, 0, 15}, {40, 0, 20, 20}, {40, 45, 20, 50}};
    for (const auto& c : cases) {
        fresh();
        party().mp = c.party_mp;
        enemy().mp = c.enemy_mp;
        technique_result = {};
        technique_result.effect[29] = 20;
        technique_result.amount = 20;
        EXPECT_EQ(after_hit(ENEMY).captions, texts{"S150: M143 20"}) << c.party_mp;
        EXPECT_EQ(party().mp, c.party_after) << c.party_mp;
        EXPECT_EQ(enemy().mp, c.enemy_after) << c.party_mp;
    }
}

TEST_F(BattleTurns, AStealGivesTheEnemysHeldItem) {
    struct {
        const char* name;
        int16_t held;
        uint8_t count, after; // in the bag, of item 7
        bool logged;
    } cases[] = {
        {"one more", 7, 3, 4, false},
        {"at most 99", 7, 99, 99, false},
        {"an item past 402 is not given", 500, 3, 3, true},
        {"nor one below 1", -1, 3, 3, true},
    };
    for (const auto& c : cases) {
        fresh();
        gamestate_data.bag[7] = c.count;
        // The whole bag is copied so that the one expected change can be made in the copy and the
        // two compared byte by byte. This catches a write to a wrong count, which matters most for
        // the held numbers 500 and -1 that lie outside the items.
        uint8_t bag[GAMESTATE_ITEMS];
        memcpy(bag, gamestate_data.bag, sizeof bag);
        enemy().held_item = c.held;
        technique_result = {};
        technique_result.effect[12] = 1;
        testing::internal::CaptureStderr();
        driven d = after_hit(PARTY);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(gamestate_data.bag[7], c.after) << c.name;
        bag[7] = c.after;
        EXPECT_EQ(memcmp(bag, gamestate_data.bag, sizeof bag), 0) << c.name << ": no other count changed";
        // The enemy loses its item even when nothing could be given, so the same item cannot be
        // stolen a second time.
        EXPECT_EQ(enemy().held_item, -1) << c.name;
        EXPECT_EQ(log.find("the stolen item") != std::string::npos, c.logged) << c.name << ": " << log;
        ASSERT_EQ(d.captions.size(), 1u) << c.name;
        // The name in the upper window is empty here, so the text starts with the colon.
        if (c.held == 7) {
            EXPECT_EQ(d.captions[0], ": M9 I7") << c.name;
        }
    }
}

// After the effects the task looks at the low byte of second_damage[0] as one more effect, a
// status 9 of that strength. 0x105 gives strength 5 and leaves 0x100, since just the low byte is
// cleared. 0x3C gives 60 after the status 10 of effect 3. The second hit's value of 9 is not
// looked at, though it is not zero.
TEST_F(BattleTurns, TheWalkEndsOnTheFirstHitsLowByte) {
    struct {
        const char* name;
        int32_t first; // second_damage[0]
        texts captions;
        int32_t strength; // of the code-9 event, or 0 for none
        int32_t first_after;
    } cases[] = {
        {"a non-zero low byte: status 9 of that strength", 0x105, {"S150: M30"}, 5, 0x100},
        {"a low byte of 0: nothing", 0x200, {}, 0, 0x200},
        {"with another effect first", 0x3C, {"S150: M31", "S150: M30"}, 60, 0},
    };
    for (const auto& c : cases) {
        fresh();
        technique_result = {};
        technique_result.effect[9] = 1;
        technique_result.second_damage[0] = c.first;
        technique_result.second_damage[1] = 9;
        if (c.first == 0x3C) technique_result.effect[3] = 20;
        driven d = after_hit(PARTY);
        EXPECT_EQ(d.captions, c.captions) << c.name;
        const battle_action* status9 = queued(9, ENEMY, 0);
        ASSERT_EQ(status9 != nullptr, c.strength != 0) << c.name;
        if (status9) {
            EXPECT_EQ(status9->param_a, c.strength) << c.name;
        }
        EXPECT_EQ(technique_result.second_damage[0], c.first_after) << c.name;
        EXPECT_EQ(technique_result.second_damage[1], 9) << c.name;
    }
}

// An effect without a rule of its own falls to status 9, so these three marks need to be passed
// over explicitly. The count of code-9 events would show one that slipped through.
TEST_F(BattleTurns, TheSeriesChargeAndCriticalMarksAreNoSideEffects) {
    technique_result = {};
    technique_result.effect[9] = 1;
    technique_result.effect[10] = 10;
    technique_result.effect[11] = 11;
    driven d = after_hit(PARTY);
    EXPECT_EQ(d.captions, texts{});
    EXPECT_EQ(queued_count(9), 0);
}

// The effects are set in the order 35, 3, 26 and come out as 3, 26, 35: the index decides. Effect
// 35 queues the end of the battle, and by then the lower effects have been applied and shown.
TEST_F(BattleTurns, SideEffectsComeInTheOrderOfTheirTypes) {
    technique_result = {};
    technique_result.effect[35] = 1;
    technique_result.effect[3] = 20;
    technique_result.effect[26] = 8;
    EXPECT_EQ(after_hit(PARTY).captions, (texts{"S150: M31", "S150: M51", "S150: M72"}));
}

}} // namespace
