// The battle's event handlers, each driven through the event flow on an event taken from the
// queue: statuses and bonuses wearing off, regeneration and status-9 damage, the level form
// change and its brackets, a fallen fighter with the victory, the defeat and the enemies that
// come in, battle kind 6's takeover with the learnt technique, the enemy acting at once, and
// the switches and form changes of the command menu. The captions are real and read through
// their windows; the tasks not built yet are recorded stand-ins.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/sound_recorder.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/fightstg_80087BB0.h"
#include "src/fightstg/fightstg_80089CD8.h"
#include "src/fightstg/fightstg_8008B69C.h"
#include "src/fightstg/fightstg_8008F5D4.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/wfightmn/wfightmn_800A9FF0.h"
#include "src/wfightmn/wfightmn_flow.h"

namespace { namespace QLM_UNIT {

// TAKEN is the queue entry that take() overwrites. The tests put their waiting events in entries 1
// to 4, so the event being handled never lands on one of those.
enum : int32_t { PARTY = BATTLE_SIDE_PARTY, ENEMY = BATTLE_SIDE_ENEMY, TAKEN = 10 };
using texts = std::vector<std::string>;


int32_t amount_given = 0;
int32_t given_amount(int32_t, int32_t, int32_t) { return amount_given; }
int32_t given_damage(const battle_action*) { return amount_given; }

// Party: creatures 0 to 2 "Ash", "Bree", "Cole" in slots 0 to 2 (species 383 to 385), the
// current fighter 0. Enemies: keys 500 to 502 in slots 0 to 2 named by species names 150 to
// 152, the current fighter 0. Every fighter at 100 of 100 hit points.
class BattleHandlers : public ::testing::Test {
protected:
    // The order matters: the records are reset first, the main task comes next, and the fighter
    // slots are filled last. Only the two current fighters get a model in the scene, while the
    // other four exist in their slots alone.
    void SetUp() override {
        battle_power_on();
        battle_caption_files();
        // Kept before the recorder goes in, because TearDown() puts this pointer back.
        kept_play = sound_module.sound_play;
        sound_recorder_install();
        // The main task zeroes the battle record: the fighters come after it.
        main = wfightmn_800A9FF0();
        menu = battle_menu_new();
        // Run once by hand, so the dispatcher has had its first frame before a handler asks it for
        // a menu.
        menu->task.main_fn(&menu->task, menu->task.work);
        place(main, BATTLE_MAIN_MENU) = &menu->task;
        place(main, BATTLE_MAIN_SCENE) = battle_scene_new();
        main->state = 1;
        const char* names[] = {"Ash", "Bree", "Cole"};
        std::vector<enemy_fixture> enemies;
        // Creature k sits in party slot k and has species record k, so one index reaches all
        // three. Enemy slot k has key 500 + k and name 150 + k; slot 2, for example, is key 502
        // and shows as "S152".
        for (int16_t k = 0; k < 3; k++) {
            gamestate_data.party[k] = k;
            strcpy(gamestate_data.creatures[k].vexling.name, names[k]);
            species_put((uint32_t)k, species_fixture{(uint16_t)(383 + k)});
            fighter_slot& p = *battle_slot(PARTY, k);
            p = {};
            p.species = (int16_t)(383 + k);
            p.max_hp = p.hp = 100;
            enemy_fixture e{(int16_t)(500 + k)};
            e.name = (int16_t)(150 + k);
            enemies.push_back(e);
            fighter_slot& f = *battle_slot(ENEMY, k);
            f = {};
            f.species = (int16_t)(500 + k);
            f.max_hp = f.hp = 100;
        }
        // The file has to be served after the loop, since the loop collects the three enemies it
        // is built from.
        battle_file_serve(463, enemy_table_file(enemies));
        battle_fighters_serve({383, 384, 385, 500, 501, 502});
        battle_scene_add(PARTY, 383, 1);
        battle_scene_add(ENEMY, 500, 1);
    }
    void TearDown() override {
        sound_module.sound_play = kept_play;
        heap_objects.task_kill(main);
        battle_power_on();
    }

    // The event of a code taken from the queue as the flow takes it, and its handler's
    // sub-state entered at step 0.
    void take(int16_t code, int32_t side, int32_t fighter, int32_t param_a = 0) {
        // Time 0 puts the event ahead of those the tests queue beside it, which wait at times from
        // 50 to 900. The assertion below checks this, as a handler started on another event would
        // make the rest of the test meaningless.
        battle_queue.entries[TAKEN] = {code, 0, side, fighter, param_a, 0, nullptr};
        ASSERT_EQ(battle_queue_earliest(), code);
        // This step uses the event code as the step number of the dispatch sub-state, and one run
        // of the flow turns it into the handler's own sub-state. The first handle() after take()
        // is therefore the handler's step 0.
        main->substate = BATTLE_FLOW_DISPATCH;
        main->step = code;
        wfightmn_event_step(main, main->work);
    }
    // The entry keeps its contents after it is taken, so a test can see whether the handler freed
    // it or gave it a new time.
    battle_action& event() { return battle_queue.entries[TAKEN]; }
    // One frame of the flow.
    void handle() { wfightmn_event_step(main, main->work); }
    task_object* child() { return place(main, BATTLE_MAIN_HANDLER); }
    // The party's model in the scene.
    battle_model_control& party_model() { return *battle_scene_find(PARTY); }
    // The entrance in place 7 has brought its new model in.
    void entrance_enters() {
        // A failed ASSERT leaves only this helper, not the test that called it. The check of
        // main_fn must come before the cast, because place 7 also holds captions, animations and
        // transformations.
        ASSERT_NE(child(), nullptr) << "no entrance";
        ASSERT_EQ(child()->main_fn, fightstg_80086A00) << "not an entrance";
        ((battle_entrance*)child())->entered = 1;
    }
    // The child in place 7 has ended and gone.
    void child_ends() {
        // Handlers wait as long as place 7 is filled, so the pointer must be cleared as well as
        // the task killed. With no child there is nothing to end, and the helper fails instead of
        // killing null.
        ASSERT_NE(child(), nullptr) << "no child to end";
        heap_objects.task_kill(child());
        place(main, BATTLE_MAIN_HANDLER) = nullptr;
    }
    // The dispatcher as it is once a menu has answered: the outcome in its fields, its request
    // done.
    void answer(int32_t outcome, int32_t value, int32_t value2) {
        // For a switch, value is the party slot and value2 the species, as in 2 and 385 for
        // "Cole". For a form, value2 is the species id of the form.
        menu->outcome = outcome;
        menu->value = value;
        menu->value2 = value2;
        battle_menu_call(BATTLE_MENU_CLOSE);
    }
    // Window 0 of the caption in place 7. The default of two texts fits a line that names a
    // fighter, which reads as "M22" followed by the name; captions without a name are read with a
    // count of 1.
    texts upper(size_t count = 2) { return battle_caption_texts(child(), 0, count); }
    texts lower(size_t count = 1) { return battle_caption_texts(child(), 1, count); }

    int32_t (*kept_play)(uint32_t) = nullptr;
    task_object* main = nullptr;
    battle_menu_dispatcher* menu = nullptr;
};

// Each case takes three frames: the first opens the caption, the second changes nothing while it
// is up, and the third, once it has gone, clears one status bit or one bonus and returns to taking
// events.
TEST_F(BattleHandlers, StatusesAndBonusesWearOffAfterTheirCaption) {
    // Code 13 appears with param_a 0 and with 3, and clears a different bonus each time, so the
    // code alone does not decide which one goes. Code 17 carries param_a 1 and still leaves the
    // bonuses as they were.
    struct {
        const char* name;
        int16_t code;
        int32_t param_a;
        int32_t text;
        uint8_t status_left; // of BATTLE_STATUS_* all set
        int16_t fighter_slot::*bonus; // the bonus cleared, or null
    } cases[] = {
        {"code 10: status 10", 10, 0, 41, (uint8_t)~BATTLE_STATUS_10 & 0x3F, nullptr},
        {"code 11: status 11", 11, 0, 42, (uint8_t)~BATTLE_STATUS_11 & 0x3F, nullptr},
        {"code 12: status 12", 12, 0, 43, (uint8_t)~BATTLE_STATUS_12 & 0x3F, nullptr},
        {"code 13, bonus 0", 13, 0, 91, 0x3F, &fighter_slot::bonus_stat1},
        {"code 14, bonus 1", 14, 1, 92, 0x3F, &fighter_slot::bonus_stat2},
        {"code 15, bonus 2", 15, 2, 93, 0x3F, &fighter_slot::bonus_stat5},
        {"code 13, bonus 3", 13, 3, 94, 0x3F, &fighter_slot::bonus_stat3},
        {"code 16: status 16", 16, 0, 87, (uint8_t)~BATTLE_STATUS_16 & 0x3F, nullptr},
        {"code 17: status 17", 17, 1, 88, (uint8_t)~BATTLE_STATUS_17 & 0x3F, nullptr},
    };
    // Listed in the order of param_a: 0 is bonus_stat1, 1 is bonus_stat2, 2 is bonus_stat5 and 3
    // is bonus_stat3. Note that bonus_stat5 comes before bonus_stat3.
    int16_t fighter_slot::*bonuses[] = {&fighter_slot::bonus_stat1, &fighter_slot::bonus_stat2,
                                        &fighter_slot::bonus_stat5, &fighter_slot::bonus_stat3};
    for (const auto& c : cases) {
        fighter_slot& f = *battle_slot(PARTY, 1);
        // Everything is set again for each case, so a handler that clears one bit or bonus too
        // many is caught by the comparisons at the end of the round.
        f.status = 0x3F;
        for (auto b : bonuses) f.*b = 5;
        take(c.code, PARTY, 1, c.param_a);
        handle();
        ASSERT_NE(child(), nullptr) << c.name;
        EXPECT_EQ(upper(), (texts{"M22", "Bree"})) << c.name << ": fighter 1 named";
        EXPECT_EQ(lower(), texts{entry(c.text)}) << c.name;
        handle();
        EXPECT_EQ(f.status, 0x3F) << c.name << ": not before the caption has ended";
        child_ends();
        handle();
        EXPECT_EQ(main->substate, BATTLE_FLOW_TAKE) << c.name;
        EXPECT_EQ(f.status, c.status_left) << c.name;
        for (auto b : bonuses) EXPECT_EQ(f.*b, b == c.bonus ? 0 : 5) << c.name;
    }
}

// The event stays in the queue and is moved to time 1000 in the first frame, whether or not
// anything is healed. The healing itself waits for the animation, if there is one, and then for
// the caption.
TEST_F(BattleHandlers, RegenerationHealsTheFighterOfItsEvent) {
    struct {
        const char* name;
        int32_t fighter;
        int16_t hp;
        bool animated;
        int16_t healed; // hp afterwards; -1: the event only re-times itself
    } cases[] = {
        {"full hit points: only re-timed", 0, 100, false, -1},
        {"not current: healed without animation", 1, 40, false, 65},
        {"current: animated, healed up to its maximum", 0, 90, true, 100},
    };
    battle_formulas.battle_regen_amount = given_amount;
    // With 25 given, 40 becomes 65, while 90 would become 115 and is held at the maximum of 100.
    amount_given = 25;
    for (const auto& c : cases) {
        battle_slot(PARTY, c.fighter)->hp = c.hp;
        take(6, PARTY, c.fighter, 189);
        // A time other than 0 and 1000, so the check below can only pass if the handler wrote the
        // new one.
        event().time = 7;
        handle();
        EXPECT_EQ(event().code, 6) << c.name << ": the event stays queued";
        EXPECT_EQ(event().time, 1000) << c.name;
        EXPECT_EQ(child() && child()->main_fn == fightstg_8008C590, c.animated) << c.name;
        // At full hit points the handler is done in its first frame, with no animation, caption or
        // healing.
        if (c.healed < 0) {
            EXPECT_EQ(main->substate, BATTLE_FLOW_TAKE) << c.name;
            EXPECT_EQ(child(), nullptr) << c.name;
            EXPECT_EQ(battle_slot(PARTY, c.fighter)->hp, c.hp) << c.name;
            continue;
        }
        // Only the current fighter has a model to animate, so for another fighter the next frame
        // goes straight to the caption.
        if (c.animated) child_ends();
        handle();
        ASSERT_NE(child(), nullptr) << c.name << ": the caption";
        EXPECT_EQ(upper()[1], c.fighter ? "Bree" : "Ash") << c.name;
        EXPECT_EQ(lower(), texts{entry(39)}) << c.name << ": kind 10, its number on the next page";
        // Opening the caption does not heal yet; the hit points change in the frame after it has
        // gone.
        EXPECT_EQ(battle_slot(PARTY, c.fighter)->hp, c.hp) << c.name;
        child_ends();
        handle();
        EXPECT_EQ(battle_slot(PARTY, c.fighter)->hp, c.healed) << c.name;
        EXPECT_EQ(main->substate, BATTLE_FLOW_TAKE) << c.name;
    }
}

// The reaction is chosen before the damage is applied, so the handler has to work out in advance
// whether the fighter will fall. The hit points drop in the frame that follows the reaction,
// together with the caption, and a fall queues event 20.
TEST_F(BattleHandlers, StatusNineDamageHitsOnlyTheCurrentFighter) {
    struct {
        const char* name;
        int32_t side, fighter;
        int16_t hp;
        int32_t damage;
        bool reacts; // place 7 holds the reaction; otherwise nothing is applied
        // 100 less 30 leaves 70. 20 less 30 would be -10 and is stored as 0, and 10 less 10 is
        // exactly 0; both of these count as a fall.
        int16_t hp_after;
        bool falls;
    } cases[] = {
        {"party, current", PARTY, 0, 100, 30, true, 70, false},
        {"party, down to below 0", PARTY, 0, 20, 30, true, 0, true},
        {"enemy, down to exactly 0", ENEMY, 0, 10, 10, true, 0, true},
        {"party, not current", PARTY, 2, 50, 30, false, 50, false},
    };
    battle_formulas.battle_status9_damage = given_damage;
    for (const auto& c : cases) {
        amount_given = c.damage;
        battle_slot(c.side, c.fighter)->hp = c.hp;
        take(9, c.side, c.fighter);
        handle();
        EXPECT_EQ(event().code, 9) << c.name;
        EXPECT_EQ(event().time, 1000) << c.name;
        // A fighter that is not current loses nothing, but its event is still moved to time 1000
        // and so comes round again.
        if (!c.reacts) {
            EXPECT_EQ(main->substate, BATTLE_FLOW_TAKE) << c.name;
            EXPECT_EQ(child(), nullptr) << c.name;
            EXPECT_EQ(battle_slot(c.side, c.fighter)->hp, c.hp) << c.name;
            continue;
        }
        ASSERT_NE(child(), nullptr) << c.name;
        if (c.side == PARTY) {
            EXPECT_EQ(child()->main_fn, fightstg_800880F0) << c.name << ": the party's hit reaction";
            // Reaction 2 is the fall and 1 the plain hit. The enemy's animation task carries the
            // same two values in outcomes[3].
            EXPECT_EQ(((const battle_hit_reaction*)child())->reaction, c.falls ? 2 : 1) << c.name;
        } else {
            EXPECT_EQ(child()->main_fn, fightstg_8008C590) << c.name << ": an animation-script task";
            const auto* anim = (const battle_anim_task*)child();
            EXPECT_EQ(anim->script, 14) << c.name;
            EXPECT_EQ(anim->outcomes[3], c.falls ? 2 : 1) << c.name;
        }
        EXPECT_EQ(battle_slot(c.side, c.fighter)->hp, c.hp) << c.name << ": not before the reaction";
        child_ends();
        handle();
        EXPECT_EQ(battle_slot(c.side, c.fighter)->hp, c.hp_after) << c.name;
        EXPECT_EQ(queued_count(20), c.falls ? 1 : 0) << c.name;
        // The caption gives the full damage, not the hit points really lost: 30 is shown even when
        // the fighter had only 20.
        EXPECT_EQ(lower(2), (texts{entry(85), num(c.damage)})) << c.name;
        child_ends();
        handle();
        EXPECT_EQ(main->substate, BATTLE_FLOW_TAKE) << c.name;
        // Code 0 marks a free entry. Without this the event 20 of a fall would still be queued in
        // the next case and spoil its count.
        for (battle_action& e : battle_queue.entries) e.code = 0;
    }
}

// Party creature 0 at a level; the species record of its base form names forms by bracket:
// byte 80 + b = b + 6, whose table entry b + 5 has the id 401 + b.
void level_forms(int16_t level) {
    // The handler picks the bracket from this level. The bytes it then reads count species records
    // from 1: for bracket 2, byte 82 holds 8, which means table entry 7 with the id 403.
    gamestate_data.creatures[0].vexling.stats[0] = level;
    for (int32_t b = 0; b < 5; b++) {
        species_put((uint32_t)(5 + b), species_fixture{(uint16_t)(401 + b)});
        records_species[0][80 + b] = (uint8_t)(b + 6);
    }
}

// After the caption, one frame changes the species, sets slot_flag, queues event 19 for the end of
// the form and starts the transformation. The hit points are filled only when the model reports
// that it has transformed.
TEST_F(BattleHandlers, TheLevelFormChangeTakesTheFormOfItsBracket) {
    struct {
        int16_t level;
        int16_t form;
    } cases[] = {{1, 401}, {3, 401}, {4, 402}, {18, 402}, {19, 403}, {38, 403}, {39, 404}, {69, 404}, {70, 405}, {99, 405}};
    for (const auto& c : cases) {
        level_forms(c.level);
        fighter_slot& f = *battle_slot(PARTY, 0);
        // The case before left the slot in its special form with full hit points, so the slot is
        // built anew. 30 of 100 makes the later refill visible.
        f = {};
        f.species = 383;
        f.max_hp = 100;
        f.hp = 30;
        // Cleared because the last case left it at BATTLE_MODEL_TRANSFORMED, which would let the
        // handler refill the hit points a frame too early.
        party_model().requested = 0;
        take(18, PARTY, 0);
        handle();
        EXPECT_EQ(lower(), texts{entry(97)}) << c.level;
        child_ends();
        handle();
        EXPECT_EQ(f.species, c.form) << c.level;
        // The fighter's own species is kept here while species holds the form.
        EXPECT_EQ(f.slot_word1, 383) << c.level;
        EXPECT_EQ(f.slot_flag, 1) << c.level;
        EXPECT_EQ(queued_count(19), 1) << c.level;
        ASSERT_NE(child(), nullptr) << c.level;
        EXPECT_EQ(child()->main_fn, fightstg_80089CD8) << c.level << ": the transformation";
        EXPECT_EQ(((const battle_transformation*)child())->species, c.form) << c.level;
        EXPECT_EQ(((const battle_transformation*)child())->flag, 1) << c.level << ": the level-bracket change";
        handle();
        EXPECT_EQ(f.hp, 30) << c.level << ": until the model has transformed";
        party_model().requested = BATTLE_MODEL_TRANSFORMED;
        handle();
        EXPECT_EQ(f.hp, 100) << c.level;
        EXPECT_EQ(main->substate, BATTLE_FLOW_WAIT) << c.level;
        // Frees the event 19 that this case queued, as the next one expects to count exactly one.
        // The transformation still stands in place 7 and is removed by hand below.
        for (battle_action& e : battle_queue.entries) e.code = 0;
        heap_objects.task_kill(child());
        place(main, BATTLE_MAIN_HANDLER) = nullptr;
    }
}

// Status 11 ends with its queued event 11 and its music flag. Status 9 is set beside it to show
// that only the one bit is cleared and the status is not simply zeroed.
TEST_F(BattleHandlers, TheLevelFormChangeEndsStatusEleven) {
    level_forms(10);
    auto* flow = (wfightmn_main_record*)main;
    flow->status11_music = 1;
    battle_slot(PARTY, 0)->status = BATTLE_STATUS_11 | BATTLE_STATUS_9;
    // Queued at time 500, behind the event taken at 0, so it is still waiting when the form change
    // frees it.
    battle_queue.entries[3] = {11, 500, PARTY, 0, 0, 0, nullptr};
    take(18, PARTY, 0);
    handle();
    child_ends();
    handle();
    party_model().requested = BATTLE_MODEL_TRANSFORMED;
    handle();
    EXPECT_EQ(battle_slot(PARTY, 0)->status, BATTLE_STATUS_9);
    EXPECT_EQ(battle_queue.entries[3].code, 0) << "its wearing-off event is freed";
    EXPECT_EQ(flow->status11_music, 0);
}

// The end of the level form change: the fighter is its own species again, in the weak pose when
// it has a quarter of its hit points or less, and the caption follows its entrance.
TEST_F(BattleHandlers, TheLevelFormChangeEndsWithTheFightersOwnSpecies) {
    struct {
        int16_t hp;
        // With a maximum of 100 the limit is 25, and the limit itself counts as weak: 25 gives the
        // weak pose and 26 does not.
        int32_t weak;
    } cases[] = {{25, 1}, {26, 0}, {0, 1}, {100, 0}};
    for (const auto& c : cases) {
        fighter_slot& f = *battle_slot(PARTY, 0);
        f.species = 403;
        f.slot_word1 = 383;
        f.slot_flag = 1;
        f.hp = c.hp;
        records_state.form_gauges[0] = 700;
        battle_queue.entries[4] = {8, 900, PARTY, 0, 0, 0, nullptr};
        // Set to the opposite of the expected pose, so the check passes only if the handler itself
        // has written it.
        party_model().idle = 1 - c.weak;
        take(19, PARTY, 0);
        // This one frame restores the species, ends the special form with its gauge and code-8
        // event, sets the pose and starts the entrance. Only the caption is left for later.
        handle();
        EXPECT_EQ(f.species, 383) << c.hp;
        EXPECT_EQ(f.slot_flag, 0) << c.hp << ": the special form has ended";
        EXPECT_EQ(records_state.form_gauges[0], 0) << c.hp;
        EXPECT_EQ(battle_queue.entries[4].code, 0) << c.hp << ": its code-8 event is freed";
        EXPECT_EQ(party_model().idle, c.weak) << c.hp << ": the pose";
        ASSERT_NE(child(), nullptr) << c.hp;
        const auto* entrance = (const battle_entrance*)child();
        EXPECT_EQ(entrance->task.main_fn, fightstg_80086A00) << c.hp;
        EXPECT_EQ(entrance->species, 383) << c.hp;
        EXPECT_EQ(entrance->side, PARTY) << c.hp;
        EXPECT_EQ(entrance->weak, c.weak) << c.hp;
        handle();
        EXPECT_EQ(child(), &entrance->task) << c.hp << ": no caption while the entrance plays";
        child_ends();
        handle();
        EXPECT_EQ(lower(), texts{entry(98)}) << c.hp;
        EXPECT_EQ(main->substate, BATTLE_FLOW_WAIT) << c.hp;
        child_ends();
        for (battle_action& e : battle_queue.entries) e.code = 0;
    }
}

// Level 10 falls in bracket 1, so byte 81 is the one read. The caption still opens, but the next
// frame finds no form: it writes one message to stderr, leaves the slot alone, queues no event 19
// and goes to the wait.
TEST_F(BattleHandlers, ABracketWithoutAFormLeavesTheSpecies) {
    struct {
        const char* name;
        uint8_t byte;
    } cases[] = {{"byte 0", 0}, {"past the 52 records", 53}};
    for (const auto& c : cases) {
        level_forms(10);
        // Has to follow level_forms(), which has just written 7 to this byte.
        records_species[0][81] = c.byte;
        take(18, PARTY, 0);
        handle();
        child_ends();
        // Captured around this frame alone, because it is the one that looks up the form. The loop
        // below counts the message's occurrences, so a repeated message fails as well as a missing
        // one.
        testing::internal::CaptureStderr();
        handle();
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(battle_slot(PARTY, 0)->species, 383) << c.name;
        EXPECT_EQ(battle_slot(PARTY, 0)->slot_flag, 0) << c.name;
        EXPECT_EQ(queued_count(19), 0) << c.name;
        EXPECT_EQ(child(), nullptr) << c.name << ": no transformation";
        EXPECT_EQ(main->substate, BATTLE_FLOW_WAIT) << c.name;
        size_t lines = 0;
        for (size_t at = log.find("level bracket"); at != std::string::npos; at = log.find("level bracket", at + 1)) lines++;
        EXPECT_EQ(lines, 1u) << c.name << ": " << log;
    }
}

// The first frame clears what the fallen enemy carried and frees its events; the second looks for
// the next standing enemy and starts its entrance. Slot 1 is down too, so the search has to pass
// over it and reach slot 2.
TEST_F(BattleHandlers, AFallenEnemyIsFollowedByTheNextStandingOne) {
    battle_slot(ENEMY, 0)->hp = 0;
    battle_slot(ENEMY, 0)->status = BATTLE_STATUS_10;
    battle_slot(ENEMY, 0)->status10_strength = 9;
    battle_slot(ENEMY, 0)->attack_boost = 64;
    battle_slot(ENEMY, 1)->hp = 0; // slot 2 stands
    battle_queue.entries[4] = {12, 500, ENEMY, 0, 0, 0, nullptr};
    take(20, ENEMY, 0);
    handle();
    EXPECT_EQ(upper(), (texts{"M22", "S150"}));
    EXPECT_EQ(lower(), texts{entry(81)});
    EXPECT_EQ(battle_queue.entries[4].code, 0) << "the fallen enemy's events are freed";
    EXPECT_EQ(battle_slot(ENEMY, 0)->status, 0);
    EXPECT_EQ(battle_slot(ENEMY, 0)->status10_strength, 0);
    EXPECT_EQ(battle_slot(ENEMY, 0)->attack_boost, 0);
    child_ends();
    handle();
    ASSERT_NE(child(), nullptr);
    EXPECT_EQ(child()->main_fn, fightstg_80086A00) << "the entrance";
    EXPECT_EQ(((battle_entrance*)child())->species, 502);
    EXPECT_EQ(((battle_entrance*)child())->side, ENEMY);
    EXPECT_EQ(battle.current_fighter[1], 0) << "the fallen one stays current until the new one has entered";
    handle();
    EXPECT_EQ(battle.current_fighter[1], 0) << "the entrance has not entered yet";
    // The handler watches the entrance's entered flag, and only then makes slot 2 current. The
    // entrance task goes on after that, and the caption waits until it is gone.
    entrance_enters();
    handle();
    EXPECT_EQ(battle.current_fighter[1], 2);
    child_ends();
    handle();
    EXPECT_EQ(upper(1), texts{entry(78)});
    EXPECT_EQ(lower(2), (texts{entry(79), "S152"})) << "its species name";
    EXPECT_EQ(main->substate, BATTLE_FLOW_WAIT);
}

// The other two members still stand, so the fall leads to a forced switch and not to defeat. The
// doubling is cleared in the same frame as the caption opens, and event 21 is queued to announce
// its end.
TEST_F(BattleHandlers, AFallenPartyFighterIsSwitchedOutThroughTheMenu) {
    battle_slot(PARTY, 0)->hp = 0;
    battle_slot(PARTY, 0)->doubled = 1;
    take(20, PARTY, 0);
    handle();
    EXPECT_EQ(lower(), texts{entry(80)});
    EXPECT_EQ(upper(), (texts{"M22", "Ash"}));
    EXPECT_EQ(battle_slot(PARTY, 0)->doubled, 0);
    EXPECT_EQ(queued_count(21), 1) << "the doubling ends";
    child_ends();
    handle();
    EXPECT_EQ(battle_menu_active(), 1) << "the forced switch is asked for";
    EXPECT_EQ(menu->task.substate, BATTLE_MENU_FORCED_SWITCH);
    answer(BATTLE_OUTCOME_SWITCH, 1, 384);
    handle();
    EXPECT_EQ(main->substate, BATTLE_FLOW_SWITCH);
    // Step 0 of the switch would open its caption, entry 56; starting at step 1 goes directly to
    // the entrance.
    EXPECT_EQ(main->step, 1) << "without the switch's opening caption";
}

// No enemy has hit points left, and slot 2 is empty as well, with species 0. The victory queues
// event 1 with the end argument 1. Battle kind 6 differs from kind 0 only in that the victory
// sound is not played.
TEST_F(BattleHandlers, TheLastEnemyFallingWinsTheBattle) {
    for (int16_t kind : {0, 6}) {
        recorded_sounds().clear();
        battle.battle_kind = kind;
        for (int32_t k = 0; k < 3; k++) battle_slot(ENEMY, k)->hp = 0;
        battle_slot(ENEMY, 2)->species = 0;
        // The caption's time is counted from this clock value: at 1100 exactly 100 units have
        // passed and it is still up, and at 1101 it starts to close.
        gfx_module.clock = 1000;
        take(20, ENEMY, 0);
        handle();
        child_ends();
        handle();
        ASSERT_NE(queued(1), nullptr) << kind;
        EXPECT_EQ(battle_queue.end_argument, 1) << kind << ": won";
        EXPECT_EQ(recorded_sounds(), kind == 6 ? std::vector<uint32_t>{} : std::vector<uint32_t>{0x6004001E}) << kind;
        EXPECT_EQ(main->substate, BATTLE_FLOW_VICTORY) << kind;
        EXPECT_EQ(upper(1), texts{entry(82)}) << kind;
        EXPECT_EQ(((battle_caption*)child())->window_count, 1) << kind;
        EXPECT_EQ(party_model().requested, BATTLE_MODEL_TRANSFORMED) << kind;
        // The victory caption stays up for 100 clock units, then closes by itself.
        gfx_module.clock = 1100;
        handle();
        EXPECT_EQ(child()->substate, CAPTION_WAIT_START) << kind << ": still up";
        gfx_module.clock = 1101;
        handle();
        EXPECT_EQ(child()->substate, CAPTION_TIMED) << kind;
        // One more frame puts the caption's task in its end state and returns the flow to taking
        // events.
        handle();
        EXPECT_EQ(child()->state, TASK_STATE_END) << kind;
        EXPECT_EQ(main->substate, BATTLE_FLOW_TAKE) << kind;
        child_ends();
        for (battle_action& e : battle_queue.entries) e.code = 0;
    }
}

// Unlike the victory, the defeat has no timed sub-state of its own: the flow goes to the ordinary
// wait, with the caption in place 7 and the defeat animation in place 6.
TEST_F(BattleHandlers, TheLastPartyFighterFallingLosesTheBattle) {
    for (int32_t k = 0; k < 3; k++) battle_slot(PARTY, k)->hp = 0;
    take(20, PARTY, 0);
    handle();
    child_ends();
    handle();
    EXPECT_EQ(battle_queue.end_argument, 2) << "lost";
    ASSERT_NE(queued(1), nullptr);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x60040008});
    EXPECT_EQ(upper(1), texts{entry(83)});
    EXPECT_EQ(main->substate, BATTLE_FLOW_WAIT);
    ASSERT_NE(place(main, BATTLE_MAIN_EFFECT), nullptr) << "the defeat animation in place 6";
    EXPECT_EQ(place(main, BATTLE_MAIN_EFFECT)->main_fn, fightstg_8008C93C);
}

// The caption and the entrance run side by side in two places, and the handler needs both to be
// over before it ends. The new enemy does not become current in its own slot; it is moved from
// slot 1 into slot 0, so the current index stays 0.
TEST_F(BattleHandlers, InBattleKindFourTheSecondEnemyComesInAndActsAtOnce) {
    battle.battle_kind = 4;
    battle_slot(ENEMY, 0)->hp = 0;
    // Differs from the usual 100, so finding 80 in slot 0 proves that the whole fighter was moved
    // and not only its species.
    battle_slot(ENEMY, 1)->hp = 80;
    battle_slot(ENEMY, 2)->species = 0;
    battle_queue.entries[2] = {3, 900, -1, 0, 0, 0, nullptr};
    take(20, ENEMY, 0);
    handle();
    // A reference to the place, not a copy of the pointer: it follows what the flow stores there,
    // and setting it to null below empties the place itself.
    task_object*& caption = place(main, BATTLE_MAIN_CAPTION);
    ASSERT_NE(caption, nullptr) << "the caption in a place of its own";
    EXPECT_EQ(battle_caption_texts(caption, 0, 1), texts{entry(139)});
    EXPECT_EQ(child(), nullptr);
    handle();
    EXPECT_EQ(battle.battle_kind, 5) << "the entrance starts on the next frame";
    ASSERT_NE(child(), nullptr);
    EXPECT_EQ(((battle_entrance*)child())->species, 501);
    EXPECT_NE(caption, nullptr) << "under the caption, which still shows";
    entrance_enters();
    handle();
    EXPECT_EQ(battle_slot(ENEMY, 0)->species, 501);
    EXPECT_EQ(battle_slot(ENEMY, 0)->hp, 80);
    EXPECT_EQ(battle_slot(ENEMY, 1)->species, 0);
    EXPECT_EQ(battle.current_fighter[1], 0);
    child_ends();
    handle();
    // The entrance has ended but the caption still shows, so the enemy's turn keeps its time of
    // 900. It drops to 0 in the first frame after the caption has gone.
    EXPECT_EQ(battle_queue.entries[2].time, 900) << "not before the caption is over";
    EXPECT_NE(main->substate, BATTLE_FLOW_WAIT);
    heap_objects.task_kill(caption);
    caption = nullptr;
    handle();
    EXPECT_EQ(battle_queue.entries[2].time, 0) << "its turn is due at once";
    EXPECT_EQ(main->substate, BATTLE_FLOW_WAIT);
}

// Technique 443's bytes are 100 + i but its type (byte 10), 0; technique 7 is the party's last
// one.
uint8_t template_byte(int32_t i) { return i == 10 ? 0 : (uint8_t)(100 + i); }
// Technique n starts at byte (n - 1) * 18, so 443 is at row 442 and 7 at row 6. Bytes not listed
// by the case are 0 in technique 7, while the template's differ from one another, which shows
// where each learnt byte came from.
void template_fixture(const std::vector<std::pair<int32_t, uint8_t>>& bytes) {
    uint8_t* source = records_techniques + 442 * 18;
    for (int32_t i = 0; i < 18; i++) source[i] = template_byte(i);
    uint8_t* t = records_techniques + 6 * 18;
    memset(t, 0, 18);
    for (auto [at, value] : bytes) t[at] = value;
    battle.kind_word = 7;
}

// Event 23 moves the enemy of slot 2 into slot 0 and sets battle kind 6. When the entrance is
// over, technique 440 is built from template 443, with some bytes replaced according to the
// party's last technique, and the caption names that technique.
TEST_F(BattleHandlers, TheThirdEnemyTakesOverAndLearnsThePartysTechnique) {
    struct {
        const char* name;
        std::vector<std::pair<int32_t, uint8_t>> technique; // byte, value
        // With type 5, bytes 10 to 12 come from the party's technique and 13 to 15 from the type
        // table, here 0, 22 and 50. With type 7 only bytes 10 to 12 change, so byte 13 stays at
        // the template's 113. For type 0, bytes 7 and 8 are taken over and the motion in byte 7
        // selects 13 to 15.
        std::vector<std::pair<int32_t, uint8_t>> changed;   // technique 440's bytes not from 443
    } cases[] = {
        {"type 5: its row of the type table", {{10, 5}, {11, 30}, {12, 40}},
         {{10, 5}, {11, 30}, {12, 40}, {13, 0}, {14, 22}, {15, 50}}},
        {"type 7: no row, the type bytes only", {{10, 7}, {11, 30}, {12, 40}}, {{10, 7}, {11, 30}, {12, 40}}},
        {"type 0 with motion 7: the motion table", {{7, 7}, {8, 9}}, {{7, 7}, {8, 9}, {10, 0}, {13, 49}, {14, 65}, {15, 64}}},
        {"type 0 with motion 9: the end row's zeros", {{7, 9}, {8, 9}}, {{7, 9}, {8, 9}, {10, 0}, {13, 0}, {14, 0}, {15, 0}}},
        {"type 5 with motion 3: the type's row stays", {{7, 3}, {8, 9}, {10, 5}}, {{7, 3}, {8, 9}, {10, 5}, {11, 0}, {12, 0}, {13, 0}, {14, 22}, {15, 50}}},
        {"type 9 with motion 1: a plain copy", {{7, 1}, {10, 9}}, {}},
        {"byte 16 is 5: a plain copy", {{7, 7}, {10, 5}, {16, 5}}, {}},
        {"byte 16 is 12: a plain copy", {{7, 7}, {10, 5}, {16, 12}}, {}},
    };
    for (const auto& c : cases) {
        template_fixture(c.technique);
        // The round before left kind 6 and an empty slot 2, so both are set up again before the
        // event is taken.
        battle.battle_kind = 0;
        battle.current_fighter[1] = 0;
        battle_slot(ENEMY, 2)->species = 502;
        battle_slot(ENEMY, 2)->hp = 77;
        take(23, -1, 0);
        handle();
        EXPECT_EQ(battle.battle_kind, 6) << c.name;
        EXPECT_EQ(((battle_entrance*)child())->species, 502) << c.name;
        entrance_enters();
        handle();
        EXPECT_EQ(battle_slot(ENEMY, 0)->species, 502) << c.name;
        EXPECT_EQ(battle_slot(ENEMY, 0)->hp, 77) << c.name;
        EXPECT_EQ(battle_slot(ENEMY, 2)->species, 0) << c.name;
        child_ends();
        handle();
        const uint8_t* learnt = records_techniques + 439 * 18;
        // Starts from the template's value and lets the case's list override it, so a byte that
        // changed without being listed fails too.
        for (int32_t i = 0; i < 18; i++) {
            int32_t expected = template_byte(i);
            for (auto [at, value] : c.changed)
                if (at == i) expected = value;
            EXPECT_EQ(learnt[i], expected) << c.name << ": byte " << i;
        }
        EXPECT_EQ(upper(1), texts{entry(140)}) << c.name;
        EXPECT_EQ(lower(2), (texts{entry(9), "K7"})) << c.name;
        child_ends();
        handle();
        handle();
        EXPECT_EQ(main->substate, BATTLE_FLOW_WAIT) << c.name;
    }
}

// kind_word 0 stands for no last technique. It must be set after template_fixture(), which puts 7
// there. Technique 440 then equals the template in each of its 18 bytes, and the handler goes on
// to the wait without a caption.
TEST_F(BattleHandlers, WithoutALastTechniqueTheTakeoverCopiesTheTemplateSilently) {
    template_fixture({{10, 5}});
    battle.kind_word = 0;
    take(23, -1, 0);
    handle();
    entrance_enters();
    handle();
    child_ends();
    handle();
    for (int32_t i = 0; i < 18; i++) EXPECT_EQ(records_techniques[439 * 18 + i], template_byte(i)) << i;
    EXPECT_EQ(child(), nullptr) << "no caption";
    handle();
    EXPECT_EQ(main->substate, BATTLE_FLOW_WAIT);
}

// The enemy's queued turn at 800 is freed and a new one queued at time 1, so only one code-3 event
// exists afterwards. Both lowered bonuses return to 0, and it is all done in one frame without a
// child.
TEST_F(BattleHandlers, CodeTwentyFourLetsTheEnemyActAtOnce) {
    battle_queue.entries[1] = {3, 800, -1, 0, 0, 0, nullptr};
    battle_queue.entries[2] = {2, 50, 0, 0, 0, 0, nullptr};
    battle_slot(ENEMY, 0)->bonus_stat2 = -4;
    battle_slot(ENEMY, 0)->bonus_stat3 = -6;
    take(24, -1, 0);
    handle();
    EXPECT_EQ(battle_queue.entries[1].code, 0) << "the queued enemy turn is freed";
    // An ASSERT, because the lines below read through queued(3), which needs such an event to
    // exist.
    ASSERT_EQ(queued_count(3), 1);
    EXPECT_EQ(queued(3)->time, 1);
    EXPECT_EQ(queued(3)->side, -1);
    EXPECT_GT(battle_queue.entries[2].time, 1) << "ahead of every other event";
    EXPECT_EQ(battle_slot(ENEMY, 0)->bonus_stat2, 0);
    EXPECT_EQ(battle_slot(ENEMY, 0)->bonus_stat3, 0);
    EXPECT_EQ(main->substate, BATTLE_FLOW_WAIT);
}

// Event 5 looks for the fighter's code-6 event. With item 320 worn the event stays but its param_a
// drops from 189 to 0; without the item it is freed. The caption shows in both cases, and with no
// such event nothing shows.
TEST_F(BattleHandlers, TheEndOfARegenerationKeepsTheEventOfTheRegenerationItem) {
    struct {
        const char* name;
        int16_t item;
        bool queued_regen;
        int16_t code_after; // of the code-6 event
        // Freeing an entry clears only its code, so 189 is still found in the freed one.
        int32_t param_after;
    } cases[] = {
        {"item 320 worn: kept with param 0", 320, true, 6, 0},
        {"no item: freed", 0, true, 0, 189},
        {"no regeneration: nothing", 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        gamestate_data.creatures[0].vexling.equipped[4] = c.item;
        battle_queue.entries[3] = {(int16_t)(c.queued_regen ? 6 : 0), 700, PARTY, 0, 189, 0, nullptr};
        take(5, PARTY, 0);
        handle();
        EXPECT_EQ(battle_queue.entries[3].code, c.code_after) << c.name;
        if (c.queued_regen) {
            EXPECT_EQ(battle_queue.entries[3].param_a, c.param_after) << c.name;
            EXPECT_EQ(lower(), texts{entry(90)}) << c.name;
            child_ends();
        } else {
            EXPECT_EQ(child(), nullptr) << c.name;
        }
        EXPECT_EQ(main->substate, BATTLE_FLOW_WAIT) << c.name;
    }
}

// Events 7 and 21 both finish in a single frame: the record is cleared, the caption opens and the
// flow goes to the wait. The first caption has to be removed before the second event is taken.
TEST_F(BattleHandlers, SmallEventsShowTheirCaption) {
    battle.field_element = 4;
    battle.field_power = 9;
    take(7, -1, 0);
    handle();
    EXPECT_EQ(upper(1), texts{entry(106)});
    EXPECT_EQ(battle.field_element, 0);
    EXPECT_EQ(battle.field_power, 0);
    child_ends();

    battle_slot(PARTY, 2)->doubled = 1;
    take(21, PARTY, 2);
    handle();
    EXPECT_EQ(battle_slot(PARTY, 2)->doubled, 0);
    EXPECT_EQ(upper(), (texts{"M22", "Cole"}));
    EXPECT_EQ(lower(), texts{entry(89)});
    EXPECT_EQ(main->substate, BATTLE_FLOW_WAIT);
}

// slot_word1 is still 0 from the fixture, so here the species 383 cannot have come from that
// field. The form's boost and its code-8 event go in the same frame, and the caption follows the
// entrance.
TEST_F(BattleHandlers, TheBaseFormReturns) {
    fighter_slot& f = *battle_slot(PARTY, 0);
    f.species = 402;
    f.attack_boost = 32;
    battle_queue.entries[3] = {8, 900, PARTY, 0, 0, 0, nullptr};
    take(22, PARTY, 0);
    handle();
    EXPECT_EQ(f.species, 383);
    EXPECT_EQ(f.attack_boost, 0);
    EXPECT_EQ(battle_queue.entries[3].code, 0) << "its code-8 event is freed";
    EXPECT_EQ(((battle_entrance*)child())->species, 383);
    child_ends();
    handle();
    EXPECT_EQ(lower(), texts{entry(71)});
    EXPECT_EQ(main->substate, BATTLE_FLOW_WAIT);
}

// The function is called directly, without an event. With the flag at 0 it must leave the gauge
// and both events untouched; with 1 it frees events 19 and 8 and empties the gauge.
TEST_F(BattleHandlers, TheSpecialFormEndsOnlyWhenItsFlagIsSet) {
    for (uint8_t flag : {0, 1}) {
        battle_slot(PARTY, 0)->slot_flag = flag;
        records_state.form_gauges[0] = 700;
        battle_queue.entries[3] = {19, 900, PARTY, 0, 0, 0, nullptr};
        battle_queue.entries[4] = {8, 900, PARTY, 0, 0, 0, nullptr};
        wfightmn_800A7328();
        EXPECT_EQ(battle_slot(PARTY, 0)->slot_flag, 0) << (int)flag;
        EXPECT_EQ(battle_queue.entries[3].code, flag ? 0 : 19) << (int)flag;
        EXPECT_EQ(battle_queue.entries[4].code, flag ? 0 : 8) << (int)flag;
        EXPECT_EQ(records_state.form_gauges[0], flag ? 0 : 700) << (int)flag;
    }
}

TEST_F(BattleHandlers, TheFormChosenInTheMenuTransforms) {
    species_put(5, species_fixture{401});
    // Byte 85 of the form's record supplies the name in the caption: 33 is read back as "S33".
    records_species[5][85] = 33;
    answer(BATTLE_OUTCOME_FORM, 0, 401);
    // No event leads here, so the sub-state is entered by hand at step 0, with the menu's answer
    // already in the dispatcher.
    main->substate = BATTLE_FLOW_FORM;
    main->step = 0;
    handle();
    EXPECT_EQ(battle_slot(PARTY, 0)->species, 401);
    ASSERT_NE(child(), nullptr);
    EXPECT_EQ(child()->main_fn, fightstg_80089CD8) << "the transformation";
    EXPECT_EQ(((const battle_transformation*)child())->species, 401);
    EXPECT_EQ(((const battle_transformation*)child())->flag, 0) << "a form chosen in the menu";
    child_ends();
    handle();
    EXPECT_EQ(upper(), (texts{"M22", "Ash"}));
    EXPECT_EQ(lower(2), (texts{entry(55), "S33"})) << "the form's name";
    EXPECT_EQ(main->substate, BATTLE_FLOW_WAIT);
}

// The steps are the opening caption, the entrance, the change of the current fighter once it has
// entered, and the closing caption with the new fighter's name. The doubling of the one who leaves
// ends with the change, which also queues event 21.
TEST_F(BattleHandlers, TheSwitchBringsTheChosenMemberIn) {
    answer(BATTLE_OUTCOME_SWITCH, 2, 385);
    battle_slot(PARTY, 0)->doubled = 1;
    main->substate = BATTLE_FLOW_SWITCH;
    main->step = 0;
    handle();
    EXPECT_EQ(lower(), texts{entry(56)});
    child_ends();
    handle();
    EXPECT_EQ(((battle_entrance*)child())->species, 385);
    EXPECT_EQ(battle.current_fighter[0], 0) << "until the new one has entered";
    handle();
    EXPECT_EQ(battle.current_fighter[0], 0) << "the entrance has not entered yet";
    entrance_enters();
    handle();
    EXPECT_EQ(battle.current_fighter[0], 2);
    EXPECT_EQ(battle_slot(PARTY, 2)->species, 385);
    EXPECT_EQ(battle_slot(PARTY, 0)->doubled, 0);
    EXPECT_EQ(queued_count(21), 1);
    child_ends();
    handle();
    EXPECT_EQ(upper(), (texts{"M22", "Cole"}));
    EXPECT_EQ(lower(), texts{entry(57)});
    EXPECT_EQ(main->substate, BATTLE_FLOW_WAIT);
}

// The party's joint technique runs first as a turn task. Only when it has ended does the flow
// check the enemies: it goes on to the switch if one still stands, and otherwise returns to taking
// events.
TEST_F(BattleHandlers, TheJointSwitchGoesOnToTheSwitchWhileAnEnemyStands) {
    for (bool enemy_stands : {true, false}) {
        // The standing enemy is in slot 1 while the current one, slot 0, is down, so the check
        // must cover more than the current enemy.
        for (int32_t k = 0; k < 3; k++) battle_slot(ENEMY, k)->hp = enemy_stands && k == 1 ? 5 : 0;
        menu->joint_technique = 77;
        main->substate = BATTLE_FLOW_JOINT_SWITCH;
        main->step = 0;
        handle();
        auto* turn = (const battle_technique_turn*)child();
        ASSERT_NE(turn, nullptr) << enemy_stands;
        EXPECT_EQ(turn->task.main_fn, battle_turn2_task) << enemy_stands;
        EXPECT_EQ(turn->side, PARTY) << enemy_stands;
        EXPECT_EQ(turn->technique, 77) << enemy_stands;
        child_ends();
        handle();
        EXPECT_EQ(main->substate, enemy_stands ? BATTLE_FLOW_SWITCH : BATTLE_FLOW_TAKE) << enemy_stands;
    }
}

}} // namespace
