// The battle main task: the battle screen's layers, the surprise roll, who acts first, the
// event flow's dispatch by event code, the party's command turn, the flight and the status-11
// music. The tasks of the battle's later pieces are recorded stand-ins here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/sound_recorder.h"
#include "port/game/patches.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_arena_object.h"
#include "src/fightstg/battle_camera.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/fightstg_80088394.h"
#include "src/fightstg/fightstg_8008AAF0.h"
#include "src/fightstg/fightstg_8008CB70.h"
#include "src/fightstg/fightstg_8008D3B4.h"
#include "src/fightstg/fightstg_8008F5D4.h"
#include "src/fightstg/fightstg_80090C8C.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/wfightmn/wfightmn_800A5ECC.h"
#include "src/wfightmn/wfightmn_800A6920.h"
#include "src/wfightmn/wfightmn_800A9FF0.h"
#include "src/wfightmn/wfightmn_flow.h"

namespace { namespace QLM_UNIT {

// Drives the battle main task by hand: a test sets state, sub-state and step to one point of the
// flow, calls the flow's function directly, and then reads the sub-state, the battle queue and the
// task in place 7. The battle record, the queue, the encounter's records, the chance tests and the
// sound functions are globals shared by the tests, so the cases of a table power the game on again
// before they set anything. The order matters: creating the main task empties the battle record,
// so fighters, battle kind and statuses go in after main_task_with_menu. Killing the main task
// ends a case along with the tasks it still keeps in its places.
enum : int32_t { PARTY = BATTLE_SIDE_PARTY, ENEMY = BATTLE_SIDE_ENEMY };

// The game powered on with what a caption and the menus read, and a name for party creature 0.
void power_on() {
    battle_power_on();
    battle_menu_files();
    // Written after the power-on, which puts the game back to its start-up state. Captions about
    // the party's current fighter show this name, so the tests expect "Ash" as parameter 1 of
    // window 0.
    strcpy(gamestate_data.creatures[0].vexling.name, "Ash");
}

// Gives each test a freshly powered-on game and puts back afterwards the globals a test may have
// changed.
class BattleFlow : public ::testing::Test {
protected:
    void SetUp() override {
        power_on();
        // Kept before the test body runs, so that a test may install the sound recorder without
        // undoing it itself.
        kept_play = sound_module.sound_play;
    }
    // The play function goes back first and the power-on comes last, so the next test meets
    // start-up records rather than this test's duel, queue or statuses.
    void TearDown() override {
        sound_module.sound_play = kept_play;
        patches.skip_dialogues_on = 0;
        power_on();
    }
    int32_t (*kept_play)(uint32_t) = nullptr;
};

// The main task as the entry creates it (with an empty battle record: fighters come after),
// with the dispatcher running in place 1.
task_object* main_task_with_menu() {
    // This empties the battle record. A duel put before this call would be lost, which is why
    // callers call duel_put only on the returned task's battle.
    task_object* main = wfightmn_800A9FF0();
    task_object* menu = (task_object*)battle_menu_new();
    menu->main_fn(menu, menu->work); // to its running state
    // With the dispatcher in its place the flow finds it there, and killing the main task takes it
    // along. menus_answer borrows it from this place for a while.
    place(main, BATTLE_MAIN_MENU) = menu;
    return main;
}

// One direct call of the task's main, without the frame's end, the random value and the file cache
// that battle_run_frames adds. A test can therefore check the flow after exactly one step.
void step(task_object* task) { task->main_fn(task, task->work); }

// The cast checks nothing. Place 7 also holds attack and turn tasks, so read it as a caption only
// where the flow should have put one, and test for null before using its windows.
const battle_caption* caption_in(task_object* main) {
    return (const battle_caption*)place(main, BATTLE_MAIN_HANDLER);
}

// What a window of the caption in place 7 shows: its text entry ("M" and the entry number of
// the battle message file), then its parameters (a fighter's name).
std::vector<std::string> shown(task_object* main, int32_t window, size_t count) {
    // The count includes the text entry itself: 1 gives only "M<n>", and 2 adds the first
    // parameter, as in {"M22", "Ash"}.
    return battle_caption_texts(&caption_in(main)->task, window, count);
}

// Inside this namespace it hides the fixtures' function of the same name, which returns a single
// string. A list of one element compares directly with shown(main, window, 1).
std::vector<std::string> entry(int32_t n) { return {"M" + std::to_string(n)}; }

TEST_F(BattleFlow, TheScreenHasSevenLayers) {
    // Each row is a layer's key, its class, its drawing offset and the capacity of its list. The
    // clip is not in the rows because it is the same for all seven: the whole 320 x 240 screen
    // from (0, 0).
    struct {
        int32_t key;
        int32_t cls;
        int16_t x, y;
        int32_t list;
    } rows[] = {
        {0x1000, 1, 160, 120, 0}, {0x1001, 1, 160, 120, 100}, {0x1002, 8, 160, 120, 40}, {0x1003, 1, 160, 120, 100},
        {0x1004, 12, 160, 120, 100}, {0x1005, 1, 0, 0, 0}, {0x1006, 1, 0, 0, 10},
    };
    wfightmn_screen_build();
    for (const auto& r : rows) {
        gfx_layer* layer = gfx_module.gfx_find_layer(r.key);
        // Stops the test here, since the checks below read through the pointer.
        ASSERT_NE(layer, nullptr) << std::hex << r.key;
        EXPECT_EQ(layer->cls, r.cls) << std::hex << r.key;
        // An offset of (160, 120) puts a layer's origin at the middle of the 320 x 240 screen; the
        // last two layers, 0x1005 and 0x1006, count from the top left corner.
        EXPECT_EQ(layer->env.ofs[0], r.x) << std::hex << r.key;
        EXPECT_EQ(layer->env.ofs[1], r.y) << std::hex << r.key;
        EXPECT_EQ(layer->env.clip.x, 0) << std::hex << r.key << ": the drawing offset leaves the clip";
        EXPECT_EQ(layer->env.clip.y, 0) << std::hex << r.key;
        EXPECT_EQ(layer->env.clip.w, 320) << std::hex << r.key;
        EXPECT_EQ(layer->env.clip.h, 240) << std::hex << r.key;
        EXPECT_EQ(layer->list_capacity, r.list) << std::hex << r.key;
    }
}

TEST_F(BattleFlow, TheSurpriseRollFollowsTheFactorAndTheLevels) {
    // The roll compares a threshold t with the random value mod 128. Factor 8 with levels 5 and 10
    // gives t 4, so 131 surprises (131 mod 128 = 3, below 4) and 132 does not (4). With t below 0
    // only low seven bits of 0 succeed, as in 256. The first row also rolls 0 and still fails, so
    // factor 0 overrules that exception.
    struct {
        const char* name;
        uint8_t factor;
        int16_t enemy_level, party_level;
        uint16_t random;
        int32_t surprised;
    } cases[] = {
        {"factor 0 never surprises", 0, 5, 10, 0, 0},
        {"t 4 above r mod 128 = 3", 8, 5, 10, 3, 1},
        {"t 4 not above 4", 8, 5, 10, 4, 0},
        {"the remainder counts", 8, 5, 10, 131, 1},
        {"above the remainder it fails", 8, 5, 10, 132, 0},
        {"low seven bits 0 with t below 0", 8, 30, 10, 256, 1},
        {"t below 0 otherwise never", 8, 30, 10, 1, 0},
    };
    for (const auto& c : cases) {
        power_on();
        // Only the first of the 19 stats, the level, is set; the others stay 0, so the cases
        // differ in nothing but factor, levels and roll.
        int16_t stats[19] = {c.party_level};
        party_put(0, 0, stats);
        encounter_enemy_put(0, DUEL_ENEMY_KEY, c.enemy_level, 16);
        records_state.surprise = c.factor;
        // A table of one value fixes the roll to the case's number.
        battle_random_table({c.random});
        EXPECT_EQ(wfightmn_surprise_test(), c.surprised) << c.name;
    }
}

TEST_F(BattleFlow, TheFasterSideIsLikelierToActFirst) {
    // The enemy goes first when the random value mod 128 is below k, which follows the ratio of
    // the speeds: 10 against 10 gives 8, and 160 against 10 gives 128. As a remainder is at most
    // 127, a k of 128 cannot fail; 135 leaves 7 and so counts like the first row.
    struct {
        const char* name;
        int16_t enemy_speed;
        uint16_t random;
        bool enemy_first;
    } cases[] = {
        {"equal speeds: k 8, r 7", 10, 7, true},
        {"equal speeds: k 8, r 8", 10, 8, false},
        {"equal speeds: r mod 128 = 7", 10, 135, true},
        {"sixteen times faster: k 128", 160, 127, true},
    };
    for (const auto& c : cases) {
        power_on();
        duel_fixture duel = duel_even();
        // Built stat 5 is the speed. The party keeps the 10 of duel_even, so this number alone
        // sets the ratio.
        duel.enemy[5] = c.enemy_speed;
        battle_random_table({c.random});
        task_object* main = main_task_with_menu();
        // Has to follow the creation of the main task, which empties the battle record.
        duel_put(duel);
        // Sub-state 2, step 5 is the point of the set-up where the first turns are queued.
        // Starting there skips the loading and the opening steps.
        main->substate = 2;
        main->step = 5;
        step(main);
        ASSERT_NE(queued(2), nullptr) << c.name;
        ASSERT_NE(queued(3), nullptr) << c.name;
        // Code 2 is the party's turn and code 3 the enemy's.
        int32_t first = c.enemy_first ? 3 : 2, second = c.enemy_first ? 2 : 3;
        EXPECT_EQ(queued(first)->time, 0) << c.name;
        // The slower side waits half of the party's value for kind 0, whichever side it is, so
        // both sides' turns are in the queue from the start and only their times decide the order.
        EXPECT_EQ(queued(second)->time, battle_select_by_kind(PARTY, 0) / 2) << c.name;
        EXPECT_EQ(main->state, 1) << c.name << ": the flow starts";
        heap_objects.task_kill(main);
    }
}

TEST_F(BattleFlow, ASurpriseLetsTheEnemyChooseFirstAndSaysSo) {
    duel_fixture duel = duel_even();
    duel.party_items[5] = BATTLE_REGEN_ITEM;
    // 500 mod 128 is 116, far above the 8 of equal speeds, so the roll by itself would let the
    // party go first. The enemy's time of 0 below can then come only from the surprise.
    battle_random_table({500});
    task_object* main = main_task_with_menu();
    duel_put(duel);
    main->substate = 2;
    main->step = 5;
    // The counter carries the result of the surprise roll into step 5; 1 means the party is
    // surprised.
    main->counter = 1;
    step(main);
    ASSERT_NE(queued(3), nullptr);
    EXPECT_EQ(queued(3)->time, 0);
    ASSERT_NE(queued(2), nullptr);
    EXPECT_EQ(queued(2)->time, battle_select_by_kind(PARTY, 0) / 2);
    ASSERT_NE(queued(6), nullptr) << "item 320 in item slot 5 regenerates";
    EXPECT_EQ(queued(6)->fighter, 0);
    ASSERT_NE(caption_in(main), nullptr);
    EXPECT_EQ(caption_in(main)->window_count, 1) << "a plain text";
    EXPECT_EQ(shown(main, 0, 1), entry(7));
    EXPECT_EQ(main->state, 0) << "the flow waits for the caption";
    // The turns are queued already, but the flow must not take one before the text is gone, so the
    // set-up stays in a step of its own.
    EXPECT_EQ(main->step, 6);
    // CIRCLE pressed on every other frame through the pad, until the caption lets the flow go.
    for (int32_t frame = 0; frame < 40 && main && main->state == 0; frame++)
        main = battle_run_frames(main, 1, {(uint16_t)(frame % 2 ? 0x2000 : 0)});
    // The loop stops after 40 frames or when the task has ended, so a caption that never closes
    // shows up here or in the next check instead of hanging the test.
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->state, 1) << "the caption has ended";
    heap_objects.task_kill(main);
}

TEST_F(BattleFlow, EachEventCodeGoesToItsHandler) {
    // Codes 0 to 26 with the sub-state that takes them (3 for codes above 24).
    const int32_t substates[] = {3, 7, 3, 2, 8, 9, 10, 11, 3, 12, 13, 14, 15, 16, 16, 16, 18, 18, 19, 20, 21, 22,
                                 23, 25, 26, 3, 3};
    // The index is the event code. Code 4, the flight, goes to sub-state 8, which the flight tests
    // below set by hand; codes 13 to 15 share sub-state 16, and 16 and 17 share 18. Codes 0, 2 and
    // 8 go to 3, the command turn, just as the codes above 24 do.
    for (int32_t code = 0; code < (int32_t)std::size(substates); code++) {
        power_on();
        task_object* main = main_task_with_menu();
        main->state = 1;
        main->substate = BATTLE_FLOW_DISPATCH;
        // Step has two uses: at the dispatch it holds the event code, and in a handler it counts
        // that handler's steps. A code left in it would start the handler in the middle.
        main->step = code;
        wfightmn_event_step(main, main->work);
        EXPECT_EQ(main->substate, substates[code]) << "code " << code;
        EXPECT_EQ(main->step, 0) << "code " << code << ": its handler starts at step 0";
        heap_objects.task_kill(main);
    }
}

TEST_F(BattleFlow, TheEnemyTurnDependsOnTheBattleKind) {
    // Kinds 5 and 6 replace the enemy's usual choice with tasks of their own, and the fighter's
    // turn counter moves only when battle_ai_task takes the turn.
    struct {
        int16_t kind;
        task_main_fn task;
        int16_t turns; // of the enemy's current fighter afterwards
    } cases[] = {{0, battle_ai_task, 1}, {4, battle_ai_task, 1}, {5, battle_flow2_task, 0},
                 {6, battle_flow3_task, 0}};
    for (const auto& c : cases) {
        power_on();
        task_object* main = main_task_with_menu();
        // Set after the main task exists, as creating it empties the battle record that holds the
        // kind.
        battle.battle_kind = c.kind;
        main->state = 1;
        main->substate = BATTLE_FLOW_DISPATCH;
        // Event code 3, the enemy's turn; the dispatch passes through sub-state 2 and, in the same
        // call, ends in the wait with the turn's task in place 7.
        main->step = 3;
        wfightmn_event_step(main, main->work);
        EXPECT_EQ(main->substate, BATTLE_FLOW_WAIT) << c.kind;
        ASSERT_NE(place(main, BATTLE_MAIN_HANDLER), nullptr) << c.kind;
        EXPECT_EQ(place(main, BATTLE_MAIN_HANDLER)->main_fn, c.task) << c.kind;
        // Only this task has the battle_flow3_record layout, so the cast has to stay behind the
        // check of the case.
        if (c.task == battle_flow3_task) {
            EXPECT_EQ(((const battle_flow3_record*)place(main, BATTLE_MAIN_HANDLER))->entry, 0) << "the full turn";
        }
        EXPECT_EQ(battle_current_slot(ENEMY)->turns, c.turns) << c.kind;
        heap_objects.task_kill(main);
    }
}

TEST_F(BattleFlow, AnEmptyQueueRunsTheCommandTurn) {
    task_object* main = main_task_with_menu();
    main->state = 1;
    // The first call finds nothing queued and hands on code 0; the second dispatches that code to
    // the command turn. An empty queue therefore gives the party a turn instead of stopping the
    // flow.
    wfightmn_event_step(main, main->work);
    EXPECT_EQ(main->substate, BATTLE_FLOW_DISPATCH);
    EXPECT_EQ(main->step, 0);
    wfightmn_event_step(main, main->work);
    EXPECT_EQ(main->substate, BATTLE_FLOW_COMMAND);
    heap_objects.task_kill(main);
}

TEST_F(BattleFlow, TheFallbackRequeuesBothSidesWhenTheQueueIsEmpty) {
    // 300 mod 128 is 44, not below the 8 of two equal speeds, so the party's turn gets time 0 and
    // the enemy's the later one.
    battle_random_table({300});
    task_object* main = main_task_with_menu();
    duel_put(duel_even());
    main->state = 1;
    main->substate = BATTLE_FLOW_FALLBACK;
    wfightmn_event_step(main, main->work);
    EXPECT_EQ(main->substate, BATTLE_FLOW_TAKE);
    ASSERT_NE(queued(2), nullptr);
    ASSERT_NE(queued(3), nullptr);
    EXPECT_EQ(queued(2)->time, 0);
    EXPECT_EQ(queued(3)->time, battle_select_by_kind(PARTY, 0) / 2);

    // Both turns are still queued from the first part, so this time the earliest one, the party's
    // code 2 at time 0, is taken and nothing is queued again.
    main->substate = 40; // any sub-state past the table falls back too
    wfightmn_event_step(main, main->work);
    EXPECT_EQ(main->substate, BATTLE_FLOW_DISPATCH) << "a queued event is taken instead";
    EXPECT_EQ(main->step, 2);
    heap_objects.task_kill(main);
}

// Button bits of a pad word, as battle_menu_frame and battle_run_frames take them.
enum : uint16_t { DOWN = 0x0040, CIRCLE = 0x2000 };

// The buttons with which the menus of battle_menu_party_put's party answer each outcome of the
// command menu: the command list's row, then the menus that follow it.
std::vector<uint16_t> presses_for(int32_t outcome) {
    // The outcome is not the row of the command list: outcome 1, the flight, is row 5, outcome 4,
    // the technique, row 1, and outcome 3, the item, row 4. The presses count DOWN from row 0 and
    // depend on the lists battle_menu_party_put fills. An empty answer tells command_turn that no
    // button leads to the outcome.
    switch (outcome) {
    case 0: return {CIRCLE};
    case 1: return {DOWN, DOWN, DOWN, DOWN, DOWN, CIRCLE};
    case 2: return {DOWN, DOWN, CIRCLE, DOWN, CIRCLE}; // the set form 401
    case 3: return {DOWN, DOWN, DOWN, DOWN, CIRCLE, CIRCLE}; // item 20
    case 4: return {DOWN, CIRCLE, CIRCLE}; // technique 7
    case 5: return {DOWN, DOWN, DOWN, CIRCLE, CIRCLE, CIRCLE, CIRCLE}; // slot 1, plain
    case 6: return {DOWN, DOWN, DOWN, CIRCLE, DOWN, CIRCLE, CIRCLE, DOWN, CIRCLE}; // slot 2, joint
    default: return {};
    }
}

// Runs the dispatcher and its menus, each button pressed for a frame and followed by frames
// enough for the menus to take it and open what follows, until the dispatcher has answered.
void menus_answer(task_object* main, const std::vector<uint16_t>& presses) {
    // A root of its own lets the dispatcher and its menus run without the main task, whose flow
    // would otherwise move on before the test looks at it.
    task_object* root = battle_idle_task();
    place(root, 0) = place(main, BATTLE_MAIN_MENU);
    // Frames without a button, so the requested menu is open before the first press.
    for (int32_t n = 0; n < 4; n++) battle_menu_frame(root);
    for (uint16_t button : presses) {
        battle_menu_frame(root, button);
        for (int32_t n = 0; n < 4; n++) battle_menu_frame(root);
    }
    // Killing the root takes the tasks in its places with it. Without this line the main task's
    // place 1 would be left pointing at a dead dispatcher.
    place(root, 0) = nullptr; // the dispatcher stays the main task's
    heap_objects.task_kill(root);
}

// The dispatcher as it is once its menu has answered an outcome the menus never report: the
// outcome in its fields, the request done.
void menu_answers(task_object* main, int32_t outcome) {
    auto* menu = (battle_menu_dispatcher*)place(main, BATTLE_MAIN_MENU);
    menu->outcome = outcome;
    // Ends the request, so battle_menu_active gives 0 and the turn reads the outcome just as after
    // a real menu.
    battle_menu_call(BATTLE_MENU_CLOSE);
}

// Runs the command turn from its start to the menu's answer, which the pad gives through the
// menus (or, for an outcome they never report, is written into the dispatcher).
void command_turn(task_object* main, int32_t outcome) {
    // Comes on top of the duel the caller has put: it writes just the bytes the menus need, so the
    // duel's stats stay as they are.
    battle_menu_party_put();
    main->substate = BATTLE_FLOW_COMMAND;
    main->step = 0;
    // A call either works toward the menu's request or, after the answer, acts on the outcome and
    // leaves the sub-state, which ends the loop. The limit of four keeps a turn that never moves
    // on from looping forever; the caller's check of the sub-state then reports it.
    for (int32_t frame = 0; frame < 4 && main->substate == BATTLE_FLOW_COMMAND; frame++) {
        wfightmn_command_turn(main, main->work);
        if (battle_menu_active() == 0) continue;
        std::vector<uint16_t> presses = presses_for(outcome);
        if (presses.empty()) menu_answers(main, outcome);
        else menus_answer(main, presses);
        // A failed assertion leaves only this helper, not the test that called it, so the caller's
        // own checks still run.
        ASSERT_EQ(battle_menu_active(), 0) << outcome << ": the menus answered";
        ASSERT_EQ(((battle_menu_dispatcher*)place(main, BATTLE_MAIN_MENU))->outcome, outcome);
    }
}

TEST_F(BattleFlow, TheCommandMenuOutcomeDecidesTheTurn) {
    // Outcomes 0, 1, 3 and 4 leave a task in place 7 for the flow to wait on; the others only pass
    // on to another sub-state. Outcomes 7 and -1 have no meaning of their own and end in the
    // fallback.
    struct {
        int32_t outcome;
        int32_t substate;
        task_main_fn turn; // the main of the task in place 7 (the party's attack or a turn), or null
        int32_t caption;   // or the text of the caption there, or 0
        int16_t escapes;
        bool marks; // in battle kind 6 with code24_flag
    } cases[] = {
        {0, BATTLE_FLOW_WAIT, fightstg_8008CB70, 0, 0, false},
        {1, BATTLE_FLOW_WAIT, nullptr, 65, 1, true},
        {2, BATTLE_FLOW_FORM, nullptr, 0, 0, true},
        {3, BATTLE_FLOW_WAIT, battle_turn_task, 0, 0, false},
        {4, BATTLE_FLOW_WAIT, battle_turn2_task, 0, 0, false},
        {5, BATTLE_FLOW_SWITCH, nullptr, 0, 0, true},
        {6, BATTLE_FLOW_JOINT_SWITCH, nullptr, 0, 0, false},
        {7, BATTLE_FLOW_FALLBACK, nullptr, 0, 0, false},
        {-1, BATTLE_FLOW_FALLBACK, nullptr, 0, 0, false},
    };
    for (const auto& c : cases) {
        power_on();
        battle_random_table({300});
        task_object* main = main_task_with_menu();
        duel_put(duel_even());
        main->state = 1;
        // The kind and the flag are the condition under which some outcomes bring the queued code
        // 24 forward to time 1. They are set in all rows, so a row that leaves the time alone does
        // so because of its outcome.
        battle.battle_kind = BATTLE_KIND_SURE_HIT;
        battle.code24_flag = 1;
        battle_queue_push24();
        ASSERT_NE(queued(24), nullptr);
        int16_t code24_time = queued(24)->time;
        // Were the time 1 from the start, the check further down could not tell a marked event
        // from an untouched one.
        ASSERT_NE(code24_time, 1);
        command_turn(main, c.outcome);
        EXPECT_EQ(main->substate, c.substate) << c.outcome;
        if (c.turn || c.caption) {
            ASSERT_NE(place(main, BATTLE_MAIN_HANDLER), nullptr) << c.outcome;
            if (c.turn) {
                EXPECT_EQ(place(main, BATTLE_MAIN_HANDLER)->main_fn, c.turn) << c.outcome;
            }
            if (c.turn == fightstg_8008CB70) {
                EXPECT_EQ(((const battle_attack_flow*)place(main, BATTLE_MAIN_HANDLER))->side, PARTY) << c.outcome;
            }
        } else {
            EXPECT_EQ(place(main, BATTLE_MAIN_HANDLER), nullptr) << c.outcome;
        }
        if (c.caption) {
            EXPECT_EQ(shown(main, 0, 2), (std::vector<std::string>{"M22", "Ash"})) << c.outcome << ": the party's";
            EXPECT_EQ(shown(main, 1, 1), entry(c.caption)) << c.outcome;
        }
        EXPECT_EQ(battle.escape_count, c.escapes) << c.outcome;
        // Choosing the flight only queues it as event 4; whether it succeeds is decided later,
        // when the flow takes that event.
        EXPECT_EQ(queued_count(4), c.outcome == 1 ? 1 : 0) << c.outcome;
        EXPECT_EQ(queued(24)->time, c.marks ? 1 : code24_time) << c.outcome;
        EXPECT_EQ(queued_count(2), 1) << c.outcome << ": the party's next turn is queued";
        heap_objects.task_kill(main);
    }
}

TEST_F(BattleFlow, TheChosenItemAndTechniqueGoToTheirTurns) {
    power_on();
    task_object* main = main_task_with_menu();
    duel_put(duel_even());
    command_turn(main, 3); // item 20
    auto* item = (const battle_item_turn*)place(main, BATTLE_MAIN_HANDLER);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->task.main_fn, battle_turn_task);
    EXPECT_EQ(item->item, 20);
    heap_objects.task_kill(main);

    // The first turn has used up the command turn and its queue, so the second choice starts from
    // a new game instead of carrying on.
    power_on();
    main = main_task_with_menu();
    duel_put(duel_even());
    command_turn(main, 4); // technique 7
    auto* technique = (const battle_technique_turn*)place(main, BATTLE_MAIN_HANDLER);
    ASSERT_NE(technique, nullptr);
    EXPECT_EQ(technique->task.main_fn, battle_turn2_task);
    EXPECT_EQ(technique->side, PARTY);
    EXPECT_EQ(technique->technique, 7);
    heap_objects.task_kill(main);
}

// Fixed answers for the chance tests in battle_formulas, 0 for no and 1 for yes whatever the
// argument, so the flight and status tests need no particular random value.
int32_t status11_fails(int32_t) { return 0; }
int32_t status11_succeeds(int32_t) { return 1; }
int32_t escape_fails(int32_t) { return 0; }
int32_t escape_succeeds(int32_t) { return 1; }
int32_t status10_holds(int32_t) { return 1; }

TEST_F(BattleFlow, AFailedFlightStaysQueuedUntilTheNextCommandTurn) {
    battle_random_table({300});
    battle_formulas.battle_escape_test = escape_fails;
    task_object* main = main_task_with_menu();
    duel_put(duel_even());
    main->state = 1;
    battle_queue_push4(PARTY);
    // A later event of the enemy, so the queue is not empty apart from the flight; the next line
    // makes sure that the flight is still the earliest.
    battle_queue_push3(5000);
    ASSERT_EQ(battle_queue_earliest(), 4);
    // The sub-state to which the dispatch sends code 4.
    main->substate = 8;
    wfightmn_flee_step(main, main->work);
    EXPECT_EQ(main->substate, BATTLE_FLOW_TAKE);
    ASSERT_NE(queued(4), nullptr) << "the flight stays queued";
    // A failed flight is not dropped but gets a new time, the party's value for kind 1, and no
    // caption yet. The failure is told at the next command turn, which finds the event still
    // queued, removes it and shows text 66.
    EXPECT_EQ(queued(4)->time, battle_select_by_kind(PARTY, 1));
    EXPECT_EQ(place(main, BATTLE_MAIN_HANDLER), nullptr);

    main->substate = BATTLE_FLOW_COMMAND;
    main->step = 0;
    wfightmn_command_turn(main, main->work);
    EXPECT_EQ(queued(4), nullptr) << "the next command turn drops it";
    ASSERT_NE(caption_in(main), nullptr);
    EXPECT_EQ(shown(main, 0, 2), (std::vector<std::string>{"M22", "Ash"}));
    EXPECT_EQ(shown(main, 1, 1), entry(66));
    heap_objects.task_kill(main);
}

TEST_F(BattleFlow, ASuccessfulFlightEndsTheBattleAfterItsCaption) {
    // Either side can flee, each with a text of its own. The enemy's name is "S0" because the
    // duel's enemy record leaves its species name number at 0.
    struct {
        uint8_t side;
        int32_t text;
        const char* name; // of the side's current fighter
    } cases[] = {{PARTY, 67, "Ash"}, {ENEMY, 95, "S0"}};
    for (const auto& c : cases) {
        power_on();
        battle_formulas.battle_escape_test = escape_succeeds;
        task_object* main = main_task_with_menu();
        duel_put(duel_even());
        main->state = 1;
        battle_queue_push4(c.side);
        ASSERT_EQ(battle_queue_earliest(), 4);
        main->substate = 8;
        wfightmn_flee_step(main, main->work);
        EXPECT_EQ(queued(4), nullptr) << c.text;
        ASSERT_NE(caption_in(main), nullptr) << c.text;
        EXPECT_EQ(shown(main, 1, 1), entry(c.text));
        EXPECT_EQ(shown(main, 0, 2), (std::vector<std::string>{"M22", c.name}));
        // The second call meets the caption still in place 7 and must not end the battle yet; the
        // third, after the place is emptied, queues event 1.
        wfightmn_flee_step(main, main->work);
        EXPECT_EQ(queued(1), nullptr) << "nothing while the caption is up";
        // Ends the caption by hand, as no frame loop runs here: the end state is set, run once,
        // the task killed and its place cleared. The cleared place is what tells the flight step
        // that the caption is over.
        place(main, BATTLE_MAIN_HANDLER)->set_state(place(main, BATTLE_MAIN_HANDLER), TASK_STATE_END);
        step(place(main, BATTLE_MAIN_HANDLER));
        heap_objects.task_kill(place(main, BATTLE_MAIN_HANDLER));
        place(main, BATTLE_MAIN_HANDLER) = nullptr;
        wfightmn_flee_step(main, main->work);
        ASSERT_NE(queued(1), nullptr) << c.text;
        // Event 1 ends the battle, and its first parameter gives the way it ended.
        EXPECT_EQ(queued(1)->param_a, 0) << "fled";
        EXPECT_EQ(main->substate, BATTLE_FLOW_TAKE);
        heap_objects.task_kill(main);
    }
}

TEST_F(BattleFlow, StatusesTenAndElevenTakeTheTurnAway) {
    struct {
        uint8_t status;
        int32_t substate;
        int32_t caption;
    } cases[] = {{BATTLE_STATUS_10, BATTLE_FLOW_WAIT, 86}, {BATTLE_STATUS_11, BATTLE_FLOW_PICK, 0}};
    for (const auto& c : cases) {
        power_on();
        // Makes status 10 hold for certain. The row of status 11 has the same answer installed but
        // goes to the pick turn, where that status has a test of its own.
        battle_formulas.battle_status10_turn_test = status10_holds;
        task_object* main = main_task_with_menu();
        duel_put(duel_even());
        // After duel_put, which fills the slot anew.
        battle_current_slot(PARTY)->status = c.status;
        main->substate = BATTLE_FLOW_COMMAND;
        main->step = 0;
        wfightmn_command_turn(main, main->work);
        wfightmn_command_turn(main, main->work);
        EXPECT_EQ(main->substate, c.substate) << (int)c.status;
        if (c.caption) {
            ASSERT_NE(caption_in(main), nullptr);
            EXPECT_EQ(shown(main, 1, 1), entry(c.caption));
            EXPECT_EQ(queued_count(2), 1) << "the turn is lost, the next one queued";
        }
        heap_objects.task_kill(main);
    }
}

TEST_F(BattleFlow, ThePickTurnAttacksOrLosesTheTurn) {
    struct {
        int32_t outcome;
        int32_t substate;
    } cases[] = {{0, BATTLE_FLOW_WAIT}, {-1, BATTLE_FLOW_TAKE}};
    for (const auto& c : cases) {
        power_on();
        task_object* main = main_task_with_menu();
        duel_put(duel_even());
        // The names are those of the status test, not of the turn: when it fails the outcome is 0
        // and the fighter attacks, when it succeeds the outcome is -1 and the turn is lost.
        battle_formulas.battle_status11_turn_test = c.outcome == 0 ? status11_fails : status11_succeeds;
        main->substate = BATTLE_FLOW_PICK;
        main->step = 0;
        // The first call opens the pick menu and the second, after the answer, acts on its
        // outcome.
        wfightmn_pick_turn(main, main->work);
        EXPECT_EQ(battle_menu_active(), 1) << c.outcome;
        // CIRCLE picks a row; after a success, once the message's windows are open, a second
        // one ends it.
        std::vector<uint16_t> presses = {CIRCLE};
        // Each entry takes five frames in menus_answer, one with the button and four without. The
        // four zeros make 20 frames, 24 with those after the first CIRCLE, which gives the
        // message's windows time to open before the second press.
        if (c.outcome != 0) presses.insert(presses.end(), {0, 0, 0, 0, CIRCLE});
        menus_answer(main, presses);
        ASSERT_EQ(battle_menu_active(), 0) << c.outcome;
        wfightmn_pick_turn(main, main->work);
        EXPECT_EQ(main->substate, c.substate) << c.outcome;
        EXPECT_EQ(place(main, BATTLE_MAIN_HANDLER) != nullptr, c.outcome == 0) << c.outcome;
        // The party's next turn is queued either way, so a lost turn does not drop the party out
        // of the order.
        EXPECT_EQ(queued_count(2), 1) << c.outcome;
        heap_objects.task_kill(main);
    }
}

TEST_F(BattleFlow, StatusElevenPlaysItsOwnMusicWhileAPartyFighterHasIt) {
    sound_recorder_install();
    task_object* main = main_task_with_menu();
    records_state.battle_music = 0x60040011;
    main->state = 1;
    main->substate = BATTLE_FLOW_WAIT;
    // A task that never ends keeps the flow in its wait, so the steps below change nothing but the
    // music.
    place(main, BATTLE_MAIN_HANDLER) = battle_idle_task(0); // the flow waits
    step(main);
    EXPECT_TRUE(recorded_sounds().empty());
    // The status is looked for in the whole party, here in slot 2. Two steps with it and one
    // without must give just two sounds: the status music once, then the encounter's music again,
    // so the music is started on a change and not on each step.
    battle_slot(PARTY, 2)->status = BATTLE_STATUS_11;
    step(main);
    step(main);
    battle_slot(PARTY, 2)->status = 0;
    step(main);
    EXPECT_EQ(recorded_sounds(), (std::vector<uint32_t>{0x60040000, 0x60040011}));
    heap_objects.task_kill(main);
}

}} // namespace

namespace { namespace QLM_UNIT {

// A plain function pointer cannot carry data, so the recorded banks are kept in a global, which
// the test clears before use.
std::vector<int32_t> banks;
void record_bank(int32_t bank) { banks.push_back(bank); }

TEST_F(BattleFlow, TheSetUpLoadsTheMusicBankThenPlaysAndStartsTheResidentTasks) {
    sound_recorder_install();
    auto kept_bank = sound_module.sound_load_bank;
    sound_module.sound_load_bank = record_bank;
    banks.clear();
    // The shift binds before the or: 5 << 18 is 0x140000, and the word becomes 0x60140011. The
    // bank is read from the bits at 18 and up, so 5 is expected below; bit 18, already set in
    // 0x60040011, belongs to the 5 as well.
    records_state.battle_music = 0x60040011 | 5 << 18;
    records_state.arena_id = 9;
    EXPECT_EQ(heap_objects.heap_objects_find(BATTLE_TASK_CLASS_MENU, -1, -1), nullptr);
    // Created without main_task_with_menu, as here the set-up itself has to make the dispatcher.
    task_object* main = wfightmn_800A9FF0();
    step(main); // the screen, then the bank
    EXPECT_NE(gfx_module.gfx_find_layer(0x1006), nullptr);
    EXPECT_EQ(banks, std::vector<int32_t>{5});
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{(uint32_t)records_state.battle_music}) << "played once the bank is in";
    EXPECT_EQ(main->substate, 2);
    // The resident tasks come one step after the screen and the music, all of them in this single
    // step.
    step(main);
    task_object* dispatcher = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_MENU, -1, -1);
    ASSERT_NE(dispatcher, nullptr) << "the menu dispatcher";
    EXPECT_EQ(place(main, BATTLE_MAIN_MENU), dispatcher);
    EXPECT_EQ(dispatcher->main_fn, battle_menu_dispatcher_task);
    auto* camera = (const battle_camera*)place(main, BATTLE_MAIN_CAMERA);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(&camera->task, heap_objects.heap_objects_find(BATTLE_TASK_CLASS_CAMERA, -1, -1)) << "the camera, registered";
    EXPECT_EQ(camera->task.main_fn, battle_camera_task);
    EXPECT_EQ(camera->layer, 0x1001) << "on the battle's 3-D layer";
    auto* arena = (const battle_arena*)place(main, BATTLE_MAIN_ARENA);
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(&arena->task, heap_objects.heap_objects_find(BATTLE_TASK_CLASS_ARENA, -1, -1)) << "the arena, registered";
    EXPECT_EQ(arena->task.main_fn, battle_set_task);
    EXPECT_EQ(arena->arena_id, 9) << "the encounter's arena";
    EXPECT_EQ(arena->fade_in, 60);
    EXPECT_EQ(place(main, BATTLE_MAIN_SCENE), heap_objects.heap_objects_find(BATTLE_TASK_CLASS_SCENE, -1, -1))
        << "the scene, registered";
    EXPECT_EQ(place(main, BATTLE_MAIN_SCENE)->main_fn, fightstg_80087BB0);
    auto* lights = (const battle_lights*)place(main, BATTLE_MAIN_LIGHTS);
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(heap_objects.heap_objects_find(BATTLE_TASK_CLASS_LIGHTS, -1, -1), &lights->task) << "the lights, registered";
    EXPECT_EQ(lights->task.main_fn, fightstg_8008AAF0);
    EXPECT_EQ(lights->layer, 0x1001) << "on the battle's 3D layer";
    for (int32_t p = BATTLE_MAIN_MENU; p <= BATTLE_MAIN_SCENE; p++) EXPECT_NE(place(main, p), nullptr) << p;
    // Still one load: the second step did not ask for the bank again.
    EXPECT_EQ(banks.size(), 1u);
    // The fixture keeps only the play function, so this test puts the bank loader back itself.
    sound_module.sound_load_bank = kept_bank;
    heap_objects.task_kill(main);
}

TEST_F(BattleFlow, TheLoaderHandlesOneFilePerFrame) {
    const int32_t files[] = {1110, 1950, 1966, 2017, 2019, 646, 1109};
    // Filler bytes are enough, as the test counts the loader's frames and looks at none of the
    // contents.
    for (int32_t file : files) battle_file_serve(file, std::vector<uint8_t>(16, 0));
    for (int32_t file : {127, 78, 162, 155, 106, 99}) battle_file_serve(records_language + file, {1, 2, 3, 4});
    task_object* root = battle_idle_task();
    place(root, 0) = wfightmn_load_new();
    // Its first frame starts it; then the request, 1110, four sheets, the frees, the texts'
    // request and their check: nine frames more; the frame after, an ended task goes.
    battle_run_frames(root, 9);
    ASSERT_NE(place(root, 0), nullptr);
    // The start, the request, 1110, four sheets, the frees and the texts' request make 1 + 1 + 1 +
    // 4 + 1 + 1 = 9 frames, so only the check of the texts is left.
    EXPECT_NE(place(root, 0)->state, TASK_STATE_END) << "still loading after nine frames";
    battle_run_frames(root, 1);
    ASSERT_NE(place(root, 0), nullptr);
    EXPECT_EQ(place(root, 0)->state, TASK_STATE_END) << "the tenth frame checks the texts";
    // The ended task stays in its place for the rest of the frame in which it ended; the next
    // frame removes it and empties the place.
    battle_run_frames(root, 1);
    EXPECT_EQ(place(root, 0), nullptr) << "ended after the last check";
    heap_objects.task_kill(root);
}

}} // namespace
