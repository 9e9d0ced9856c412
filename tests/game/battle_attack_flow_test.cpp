// The attack flow of either side: the attack that the enemy cannot pay for, the outcomes the
// resolution gives (a blow, a miss, a series capped at 9999, a knock-out, effect 35), the break
// of status 12 with the counter that still follows, and the short turn of battle kind 6.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/fightstg_8008B69C.h"
#include "src/fightstg/fightstg_8008CB70.h"
#include "src/fightstg/fightstg_8008EE84.h"
#include "src/fightstg/fightstg_80090C8C.h"
#include "src/fightstg/fightstg_80091534.h"
#include "src/fightstg/fightstg_8009D140.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/wfightmn/wfightmn_800A9FF0.h"

namespace { namespace QLM_UNIT {

// Drives one side's attack flow frame by frame, with the resolution and the status 12 break test
// replaced by functions that give a chosen answer. A case fills result_given and break_answer,
// then run_flow reports the children that the flow made as a flow_run. Those children are read and
// killed without being run, so changes to hit points, status and the event queue do not come from
// a child's frames. The cases share globals, so a table loop calls fresh before it prepares
// anything. The sides are 0 for the party and 16 for the enemy.
enum : int32_t {
    PARTY = BATTLE_SIDE_PARTY,
    ENEMY = BATTLE_SIDE_ENEMY,
    PARTY_ATTACK = 21, // byte 28 of the party species' record
    ENEMY_ATTACK = 22, // byte 8 of the enemy's record
};

using texts = std::vector<std::string>;

// A caption as "name: text numbers" (numbers as the window stores them turned into digits), or
// the text alone for a one-window page.
std::string shown(const task_object* caption) {
    // Text 0 of the upper window is the heading and text 1 the name put into it; a one-window page
    // has no name, so its heading is the whole answer.
    texts upper = battle_caption_texts(caption, 0, 2);
    if (((const battle_caption*)caption)->window_count == 1) return upper[0];
    std::string s = upper[1] + ":";
    for (std::string t : battle_caption_texts(caption, 1, 4)) {
        // An empty text would pass the digit check below without a character being looked at and
        // would leave a stray space, so it is skipped.
        if (t.empty()) continue;
        bool number = true;
        // Digits are stored as 4 to 13: the number 30 arrives as the bytes 7 and 4 and becomes
        // "30". A text such as M11 fails on its letter and is kept as it is.
        for (char c : t) number = number && c >= 4 && c <= 13;
        if (number)
            for (char& c : t) c = (char)(c - 4 + '0');
        s += " " + t;
    }
    return s;
}

// Filled by a case after fresh and before run_flow. As SetUp leaves it, all zero, it is a miss
// that deals nothing.
technique_result_record result_given;
int32_t resolutions = 0;
// Replaces the whole of technique_result, so nothing of an earlier outcome survives a resolution,
// then writes in the side and technique that the flow passed. Those two fields therefore tell what
// the flow asked for, whatever the case prepared.
void given_resolution(int32_t s, int32_t t) {
    resolutions++;
    technique_result = result_given;
    technique_result.side = (uint8_t)s;
    technique_result.technique = t;
}
int32_t break_answer = 0;
// Ignores both arguments, so a case decides the break by itself; nonzero means that the status
// breaks.
int32_t given_break(int32_t, int32_t) { return break_answer; }

// What the flow put in its place, in order.
struct flow_run {
    texts captions;
    int32_t anims = 0;
    int32_t after_hits = 0;
    std::string counter; // the counter task's side, received, no_down_event; empty for none
    std::string answer;  // the kind-6 flow's entry and no_down_event; empty for none
    bool ended = false;
};

// Runs the attack flow of a side one frame at a time, reading and ending each child it makes.
flow_run run_flow(int32_t side) {
    flow_run out;
    task_object* flow = battle_flow_new(side);
    // The limit turns a flow that never reaches its end state into a failure instead of an endless
    // loop.
    for (int32_t frame = 0; frame < 100; frame++) {
        // Kept so that a child already in the slot before this frame is not recorded as a new one.
        task_object* before = place(flow);
        flow->main_fn(flow, flow->work);
        if (flow->state == TASK_STATE_END) {
            heap_objects.task_kill(flow);
            out.ended = true;
            return out;
        }
        // A reference to the flow's own slot, not a copy: the null assigned at the bottom of the
        // loop empties the slot for the flow as well, which is how a child counts as finished
        // here.
        task_object*& child = place(flow);
        if (!child || child == before) continue;
        if (child->main_fn == battle_caption_task) {
            out.captions.push_back(shown(child));
        } else if (child->main_fn == fightstg_8008C590) {
            out.anims++;
        } else if (child->main_fn == battle_after_hit_task) {
            out.after_hits++;
        } else if (child->main_fn == battle_technique_task) {
            // The values are copied into text now because the child is killed at the end of this
            // pass.
            const auto* c = (const battle_counter_record*)child;
            out.counter = std::to_string(c->side) + ", " + std::to_string(c->received) + ", " +
                          std::to_string(c->no_down_event);
        } else if (child->main_fn == battle_flow3_task) {
            const auto* f = (const battle_flow3_record*)child;
            out.answer = std::to_string(f->entry) + ", " + std::to_string(f->no_down_event);
        } else {
            // Each kind of child must be known here, so a flow that starts to make another kind
            // fails instead of having it pass unseen.
            ADD_FAILURE() << "an unknown child";
        }
        heap_objects.task_kill(child);
        child = nullptr;
    }
    ADD_FAILURE() << "the flow did not end";
    heap_objects.task_kill(flow);
    return out;
}

// Party: creature 0 "Ash" of species 383 (its attack technique 21); enemy: key 500 named by
// species name 150 (its attack technique 22); both at 100 of 100 hit points and 50 of 50 gauge.
class BattleAttackFlow : public ::testing::Test {
protected:
    // Both sides get the same hit points, gauge and technique cost, so a difference between a
    // party case and an enemy case comes from the side. The two technique numbers differ so that a
    // mix-up of the sides shows.
    void SetUp() override {
        battle_power_on();
        battle_caption_files();
        main = wfightmn_800A9FF0();
        main->state = 1;
        gamestate_data.party[0] = 0;
        strcpy(gamestate_data.creatures[0].vexling.name, "Ash");
        species_put(0, species_fixture{383});
        records_species[0][28] = PARTY_ATTACK;
        enemy_fixture e{500};
        e.name = 150;
        e.technique = ENEMY_ATTACK;
        battle_file_serve(463, enemy_table_file({e}));
        for (int32_t side : {PARTY, ENEMY}) {
            fighter_slot& f = *battle_slot(side, 0);
            f = {};
            f.species = (int16_t)(side == PARTY ? 383 : 500);
            f.max_hp = f.hp = 100;
            f.max_mp = f.mp = 50;
        }
        technique_fixture plain;
        plain.attack_kind = 3; // no counter of its own kind matters here
        // Against a gauge of 50 the attack can be paid for, unless a case lowers the gauge below
        // 10.
        plain.mp_cost = 10;
        technique_put(PARTY_ATTACK, plain);
        technique_put(ENEMY_ATTACK, plain);
        // The function tables are global. They are copied whole before one entry of each is
        // replaced, and TearDown writes the copies back.
        kept_formulas = battle_formulas;
        kept_resolution = battle_resolve_funcs;
        battle_resolve_funcs.battle_technique_resolve = given_resolution;
        battle_formulas.battle_status12_break_test = given_break;
        result_given = {};
        resolutions = 0;
        break_answer = 0;
    }
    void TearDown() override {
        battle_formulas = kept_formulas;
        battle_resolve_funcs = kept_resolution;
        heap_objects.task_kill(main);
        battle_power_on();
    }
    // A fresh battle for the next case of a table.
    void fresh() {
        // TearDown has to come first: it restores the function tables, and without that SetUp
        // would save the replaced entries as the originals. It also kills the main task of the
        // case before.
        TearDown();
        SetUp();
    }
    task_object* main = nullptr;
    battle_formulas_record kept_formulas{};
    battle_resolve_funcs_record kept_resolution{};
};

fighter_slot& party() { return *battle_slot(PARTY, 0); }
fighter_slot& enemy() { return *battle_slot(ENEMY, 0); }

// The cost is 10, so a gauge of 9 is one short and a gauge of 10 just pays. The unpaid attack must
// end after its one caption, without a resolution, an animation or a counter.
TEST_F(BattleAttackFlow, AnEnemyThatCannotPayShowsItsCaptionAndResolvesNothing) {
    struct {
        int16_t mp;
        bool pays;
    } cases[] = {{9, false}, {0, false}, {10, true}};
    for (const auto& c : cases) {
        fresh();
        enemy().mp = c.mp;
        // The flow must not act on this stale flag when it cannot pay: effect 35 would otherwise
        // take 70 of the party's 100 hit points. In the paying case the resolution overwrites it.
        technique_result.effect[35] = 1; // left over from an earlier resolution
        result_given.hits[0] = 1;
        result_given.damage = 30;
        flow_run r = run_flow(ENEMY);
        EXPECT_TRUE(r.ended) << c.mp;
        if (c.pays) {
            EXPECT_EQ(r.captions, (texts{"S150: M8", "Ash: M11 30"})) << c.mp;
            EXPECT_EQ(resolutions, 1) << c.mp;
            EXPECT_EQ(r.anims, 1) << c.mp;
            EXPECT_EQ(party().hp, 70) << c.mp;
        } else {
            EXPECT_EQ(r.captions, texts{"S150: M141"}) << c.mp;
            EXPECT_EQ(resolutions, 0) << c.mp;
            EXPECT_EQ(r.anims, 0) << c.mp << ": no animation";
            EXPECT_EQ(r.after_hits, 0) << c.mp << ": nothing of an earlier outcome";
            EXPECT_EQ(r.counter, "") << c.mp;
            EXPECT_EQ(party().hp, 100) << c.mp;
            EXPECT_EQ(technique_result.effect[35], 1) << c.mp << ": the last resolution's outcome is left alone";
        }
    }
}

// Each row prepares one outcome and lists what must follow from it. hit goes to hits[0], series to
// effect[9], knockout to effect[6] and drain to effect[35]. In a series the damage is per blow and
// landed is the number of blows: 4000 x 3 is shown as 12000, but 9999 is taken, so 20000 falls to
// 10001 and the counter receives 9999.
TEST_F(BattleAttackFlow, TheOutcomeDecidesWhatIsTaken) {
    struct {
        const char* name;
        int32_t side;
        uint8_t hit, series, knockout, drain;
        int32_t damage;
        int16_t landed;
        // Used for the maximum as well. The capped series needs 20000 here, or the target would
        // fall and no counter would follow.
        int16_t target_hp;
        texts captions; // after the attack's caption
        // Never below zero: a blow of 150 against 100 leaves 0, while the caption still says 150.
        // With effect 35, 15 x 7 / 10 gives 10 and leaves 5, and 1 x 7 / 10 gives 0 and leaves 1.
        // In the last row 7/10 of the party's 100 is 70, so the enemy's 90 becomes 20; 7/10 of its
        // own 90 would have been 63.
        int16_t target_after;
        bool falls;
        int32_t after_hits;
        // The struck side, the damage received and no_down_event. A counter that receives 0 is
        // still made, as the row with one hit point shows, and a fallen target makes none.
        const char* counter; // or empty
    } cases[] = {
        {"a blow", PARTY, 1, 0, 0, 0, 30, 0, 100, {"S150: M11 30"}, 70, false, 1, "16, 30, 0"},
        {"a miss", PARTY, 0, 0, 0, 0, 30, 0, 100, {"S150: M29"}, 100, false, 0, ""},
        {"a series capped at 9999", ENEMY, 1, 1, 0, 0, 4000, 3, 20000, {"Ash: M35 4000 3 12000"}, 10001, false, 1,
         "0, 9999, 0"},
        {"a series below the cap", ENEMY, 1, 1, 0, 0, 30, 2, 100, {"Ash: M35 30 2 60"}, 40, false, 1, "0, 60, 0"},
        {"a knock-out: no caption", PARTY, 1, 0, 1, 0, 30, 0, 100, {}, 0, true, 0, ""},
        {"a blow that fells", PARTY, 1, 0, 0, 0, 150, 0, 100, {"S150: M11 150"}, 0, true, 0, ""},
        {"effect 35 takes 7/10 of the party's hit points", ENEMY, 0, 0, 0, 1, 0, 0, 100, {"Ash: M11 70"}, 30,
         false, 1, "0, 70, 0"},
        {"effect 35 rounds toward zero", ENEMY, 0, 0, 0, 1, 0, 0, 15, {"Ash: M11 10"}, 5, false, 1, "0, 10, 0"},
        {"effect 35 of one hit point takes nothing", ENEMY, 0, 0, 0, 1, 0, 0, 1, {"Ash: M11 0"}, 1, false, 1,
         "0, 0, 0"},
        {"effect 35 of a party attack: 7/10 of the party's hit points taken from the enemy", PARTY, 0, 0, 0, 1, 0,
         0, 90, {"Ash: M11 70"}, 20, false, 1, "16, 70, 0"},
    };
    for (const auto& c : cases) {
        fresh();
        // The side values are 0 and 16, so 16 minus the attacker's side gives the other side.
        int32_t target = ENEMY - c.side;
        battle_slot(target, 0)->hp = c.target_hp;
        battle_slot(target, 0)->max_hp = c.target_hp;
        // Any nonzero value would do; it makes the reset to 0 after the attack visible.
        battle_slot(c.side, 0)->attack_boost = 64;
        result_given.hits[0] = c.hit;
        result_given.damage = c.damage;
        result_given.landed = c.landed;
        result_given.effect[9] = c.series;
        result_given.effect[6] = c.knockout;
        result_given.effect[35] = c.drain;
        flow_run r = run_flow(c.side);
        EXPECT_TRUE(r.ended) << c.name;
        texts want = {c.side == PARTY ? "Ash: M8" : "S150: M8"};
        want.insert(want.end(), c.captions.begin(), c.captions.end());
        EXPECT_EQ(r.captions, want) << c.name;
        EXPECT_EQ(r.anims, 1) << c.name;
        EXPECT_EQ(battle_slot(c.side, 0)->attack_boost, 0) << c.name << ": spent by the attack";
        EXPECT_EQ(battle_slot(target, 0)->hp, c.target_after) << c.name;
        if (target == ENEMY) {
            EXPECT_EQ(party().hp, 100) << c.name << ": the attacking party keeps its hit points";
        }
        EXPECT_EQ(queued_count(20), c.falls ? 1 : 0) << c.name << ": the fighter-down event";
        EXPECT_EQ(r.after_hits, c.after_hits) << c.name;
        EXPECT_EQ(r.counter, c.counter) << c.name;
        EXPECT_EQ(r.answer, "") << c.name;
    }
}

// The counter hangs on the status that the target had when the attack began. The third row has
// break_answer at 1 and still shows no M43, which proves that a status taken during the attack is
// not put to the break test.
TEST_F(BattleAttackFlow, ABrokenStatusTwelveShowsItsCaptionAndTheCounterStillFollows) {
    struct {
        const char* name;
        bool had_status12; // when the attack began
        int32_t breaks;
        texts captions;
        bool status12_after;
        const char* counter;
    } cases[] = {
        {"broken", true, 1, {"Ash: M8", "S150: M11 30", "S150: M43"}, false, "16, 30, 0"},
        {"holds: no counter", true, 0, {"Ash: M8", "S150: M11 30"}, true, ""},
        {"taken during the attack: no break test, no counter", false, 1, {"Ash: M8", "S150: M11 30"}, true, ""},
    };
    for (const auto& c : cases) {
        fresh();
        break_answer = c.breaks;
        if (c.had_status12) {
            enemy().status = BATTLE_STATUS_12;
            // The event lies in a known entry, so the check at the end can see that its code has
            // become 0.
            battle_queue.entries[5] = {12, 700, ENEMY, 0, 0, 0, nullptr};
        }
        result_given.hits[0] = 1;
        result_given.damage = 30;
        // A status 12 taken during the attack: the after-hit task would set it; set it here once
        // the flow has begun.
        flow_run r;
        if (c.had_status12) {
            r = run_flow(PARTY);
        } else {
            // run_flow gives no chance to change a fighter between two frames, so this case has
            // its own loop. It collects just the captions and whether a counter was made.
            task_object* flow = battle_flow_new(PARTY);
            for (int32_t frame = 0; frame < 100 && flow->state != TASK_STATE_END; frame++) {
                flow->main_fn(flow, flow->work);
                if (frame == 0) enemy().status = BATTLE_STATUS_12; // after the attack began
                task_object*& child = place(flow);
                if (child && child->main_fn == battle_caption_task) r.captions.push_back(shown(child));
                // No row expects this word, so a counter made here fails the comparison below.
                if (child && child->main_fn == battle_technique_task) r.counter = "made";
                heap_objects.task_kill(child);
                child = nullptr;
            }
            r.ended = flow->state == TASK_STATE_END;
            heap_objects.task_kill(flow);
        }
        EXPECT_TRUE(r.ended) << c.name;
        EXPECT_EQ(r.captions, c.captions) << c.name;
        EXPECT_EQ((enemy().status & BATTLE_STATUS_12) != 0, c.status12_after) << c.name;
        EXPECT_EQ(r.counter, c.counter) << c.name;
        if (c.had_status12 && c.breaks) {
            EXPECT_EQ(battle_queue.entries[5].code, 0) << c.name << ": its wearing-off event is freed";
        }
    }
}

// result_given stays cleared by fresh, so each of these attacks misses and deals nothing. The
// short turn needs both battle kind 6 and the party as attacker; the other two rows each lack one
// of these.
TEST_F(BattleAttackFlow, InBattleKindSixAPartyAttackForNothingStartsTheShortTurn) {
    struct {
        const char* name;
        int16_t kind;
        int32_t side;
        const char* answer; // the kind-6 flow's entry and no_down_event, or empty
    } cases[] = {
        {"a party miss in battle kind 6", 6, PARTY, "1, 0"},
        {"in another battle kind", 0, PARTY, ""},
        {"an enemy miss in battle kind 6", 6, ENEMY, ""},
    };
    for (const auto& c : cases) {
        fresh();
        battle.battle_kind = c.kind;
        flow_run r = run_flow(c.side);
        EXPECT_TRUE(r.ended) << c.name;
        EXPECT_EQ(r.answer, c.answer) << c.name;
        EXPECT_EQ(r.counter, "") << c.name << ": nothing dealt is not struck back";
        EXPECT_EQ(r.after_hits, 0) << c.name;
    }
}

// The prepared result holds technique 0 and side 0, so the numbers read back, 21 and 22, can have
// come from the flow's own arguments alone.
TEST_F(BattleAttackFlow, ThePartyAttacksWithItsSpeciesTechniqueAndTheEnemyWithItsRecords) {
    for (int32_t side : {PARTY, ENEMY}) {
        fresh();
        run_flow(side);
        EXPECT_EQ(technique_result.technique, side == PARTY ? PARTY_ATTACK : ENEMY_ATTACK) << side;
        EXPECT_EQ(technique_result.side, side) << side;
    }
}

}} // namespace
