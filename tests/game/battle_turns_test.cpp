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
#include "src/fightstg/battle_actions.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8008D3B4.h"
#include "src/fightstg/fightstg_8008F5D4.h"
#include "src/fightstg/fightstg_80091534.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009D140.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/main/standin_calls.h"
#include "src/wfightmn/wfightmn_800A9FF0.h"
#include "src/wfightmn/wfightmn_flow.h"

namespace {

enum : int32_t { PARTY = BATTLE_SIDE_PARTY, ENEMY = BATTLE_SIDE_ENEMY, KEPT = 5 };
using texts = std::vector<std::string>;

task_object*& place(task_object* task, int32_t n = 0) { return ((task_object**)task->work)[n]; }

// A window keeps a number as digit glyphs from 4: read back as digits.
std::string readable(const std::string& s) {
    for (char c : s)
        if (c < 4 || c > 13) return s;
    std::string out = s;
    for (char& c : out) c = (char)(c - 4 + '0');
    return out;
}

// What a caption shows: a one-window page its text; else the name in the upper window, then
// the lower window's text and its parameters ("Ash: M34 30").
std::string shown(const task_object* caption) {
    texts upper = battle_caption_texts(caption, 0, 2);
    if (((const battle_caption*)caption)->window_count == 1) return upper[0];
    std::string s = upper[1] + ":";
    for (const std::string& t : battle_caption_texts(caption, 1, 4))
        if (!t.empty()) s += " " + readable(t);
    return s;
}

// What a driven task put in its place, in order.
struct driven {
    texts captions;
    std::vector<battle_anim_task> anims;
    int32_t counters = 0; // counter tasks made
    int32_t answers = 0;  // enemy flows made
    bool ended = false;
};

void end_child(task_object*& child) {
    heap_objects.task_kill(child);
    child = nullptr;
}

// Runs a task one frame at a time: each caption and animation it puts in its place is read and
// then ended, an after-hit task is driven the same way, a counter task ends at once or (with
// keep_counter) stays there in its state 2; → once the task has ended, which kills it.
void drive(task_object* task, driven& out, bool keep_counter = false) {
    for (int32_t frame = 0; frame < 200; frame++) {
        uint32_t anims = standin_call_count("battle_anim_new");
        uint32_t counters = standin_call_count("battle_technique_new");
        uint32_t answers = standin_call_count("battle_flow3_new");
        task->main_fn(task, task->work);
        if (task->state == TASK_STATE_END) {
            heap_objects.task_kill(task);
            out.ended = true;
            return;
        }
        task_object*& child = place(task);
        if (!child) continue;
        if (child->main_fn == battle_caption_task) {
            out.captions.push_back(shown(child));
            end_child(child);
        } else if (child->main_fn == battle_after_hit_task) {
            drive(child, out);
            child = nullptr;
        } else if (standin_call_count("battle_anim_new") > anims) {
            out.anims.push_back(*(const battle_anim_task*)child);
            end_child(child);
        } else if (standin_call_count("battle_technique_new") > counters) {
            out.counters++;
            if (keep_counter) child->state = 2;
            else end_child(child);
        } else if (standin_call_count("battle_flow3_new") > answers) {
            out.answers++;
            end_child(child);
        }
    }
    ADD_FAILURE() << "the task did not end";
}

int32_t queued_count(int16_t code) {
    int32_t n = 0;
    for (const battle_action& e : battle_queue.entries) n += e.code == code;
    return n;
}

const battle_action* queued(int16_t code, int32_t side, int32_t fighter) {
    for (const battle_action& e : battle_queue.entries)
        if (e.code == code && e.side == side && e.fighter == fighter) return &e;
    return nullptr;
}

int32_t amount_given = 0;
int32_t given_amount(int32_t, int32_t) { return amount_given; }
int32_t test_result = 0;
int32_t given_test(int32_t, int32_t) { return test_result; }

technique_result_record result_given;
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
            species_put((uint32_t)k, species_fixture{(uint16_t)(383 + k)});
            fighter_slot& p = *battle_slot(PARTY, k);
            p = {};
            p.species = (int16_t)(383 + k);
            p.max_hp = p.hp = 100;
            p.max_mp = p.mp = 50;
            enemy_fixture e{(int16_t)(500 + k)};
            e.name = (int16_t)(150 + k);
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
        battle_file_serve(463, enemy_table_file(enemies));
        battle_random_table({6});
        kept_formulas = battle_formulas;
        kept_resolution = battle_resolve_funcs;
        battle_resolve_funcs.battle_technique_resolve = given_resolution;
        result_given = {};
        battle_scene_standin_model = {};
    }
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
        TearDown();
        SetUp();
    }

    // Party creature k with its stats and its stat 3.
    static void party_stats(int32_t k, int16_t stat3, int16_t item4 = 0) {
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
        item_put(item, item_fixture{0, 0, 0, 0, {}, 0, v});
        gamestate_data.bag[item] = KEPT;
        driven d;
        drive(battle_turn_new(item), d);
        EXPECT_TRUE(d.ended) << item;
        EXPECT_EQ(gamestate_data.bag[item], KEPT - 1) << item << ": one used";
        if (!d.captions.empty()) {
            EXPECT_EQ(d.captions[0], "Ash: M9 I" + std::to_string(item));
            d.captions.erase(d.captions.begin());
        }
        return d;
    }

    // Side s's turn with technique t (its record as given), the resolution's outcome being
    // result_given; the first caption names the technique (or its quiet text).
    driven use_technique(int32_t s, int32_t t, const technique_fixture& tech, bool keep_counter = false) {
        technique_put(t, tech);
        driven d;
        drive(battle_turn2_new(s, t), d, keep_counter);
        EXPECT_TRUE(d.ended) << t;
        std::string named = s == PARTY ? "Ash" : "S150";
        if (!d.captions.empty()) {
            EXPECT_EQ(d.captions[0], tech.motion_kind == 12 ? named + ": M58" : named + ": M9 K" + std::to_string(t));
            d.captions.erase(d.captions.begin());
        }
        return d;
    }

    // The after-hit task of side s on the outcome in technique_result.
    driven after_hit(int32_t s) {
        driven d;
        drive(fightstg_80091B54(s), d);
        EXPECT_TRUE(d.ended);
        return d;
    }

    task_object* main = nullptr;
    battle_formulas_record kept_formulas{};
    battle_resolve_funcs_record kept_resolution{};
};

fighter_slot& party(int32_t k = 0) { return *battle_slot(PARTY, k); }
fighter_slot& enemy(int32_t k = 0) { return *battle_slot(ENEMY, k); }

// ---------------------------------------------------------------------------------------
// The item turn.

TEST_F(BattleTurns, ItemsOnThePartysFighter) {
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
        if (c.restriction >= 0) records_state.restrictions[c.restriction] = 1;
        driven d = use_item(c.item, c.v);
        EXPECT_EQ(d.captions, texts{c.caption}) << c.name;
        EXPECT_EQ(f.bonus_stat1, c.after[0]) << c.name;
        EXPECT_EQ(f.bonus_stat2, c.after[1]) << c.name;
        EXPECT_EQ(f.bonus_stat5, c.after[2]) << c.name;
        std::vector<int16_t> codes;
        for (int16_t code : {13, 14, 15})
            if (queued(code, c.side, 0)) codes.push_back(code);
        EXPECT_EQ(codes, c.codes) << c.name;
    }
}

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
        EXPECT_EQ(queued_count(13) + queued_count(14), c.code ? 1 : 0) << c.name;
        if (c.code) {
            EXPECT_NE(queued(c.code, ENEMY, 0), nullptr) << c.name;
        }
    }
}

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
    battle_queue.entries[4] = {7, 9000, -1, 0, 0, 0, nullptr};
    use_item(78);
    EXPECT_EQ(queued_count(7), 1);
    EXPECT_EQ(battle_queue.entries[4].time, 2000) << "the kind-8 time of r = 6, raised to its minimum";
}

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
        battle_scene_pose_last = {};
        use_item(c.item, c.v);
        EXPECT_NE(battle_scene_pose_last.scene, nullptr) << c.item;
        EXPECT_EQ(battle_scene_pose_last.key, 0) << c.item;
        EXPECT_EQ(battle_scene_pose_last.pose, c.pose) << c.item;
    }
}

} // namespace
