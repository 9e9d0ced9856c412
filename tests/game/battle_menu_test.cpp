// The battle menu dispatcher: requests are taken only once it runs, the status window opens
// alone, the command menu opens with the portrait view and the idle camera, an answer outside the
// command list's rows leaves it waiting, closing ends every menu but the status window, and
// without a dispatcher nothing is active; and, driven by the pad through the real menus, the
// outcome of every command and of the pick menu, the cancels that reopen the previous menu and
// the forced switch that takes a plain switch only.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/battle_fixtures.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_camera.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_status.h"
#include "src/fightstg/fightstg_8009ADD4.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/records.h"

namespace { namespace QLM_UNIT {

// Drives the battle menu dispatcher frame by frame and checks what it leaves behind. A root idle
// task holds the dispatcher in its work area, so each frame run on the root is how the menus
// advance. A test makes a request, then either feeds buttons to the real menus or writes an answer
// straight into the dispatcher's result field. It then reads the open menus from the dispatcher's
// places and the decision from outcome, value, value2 and joint_technique. The dispatcher must
// have run one frame before it takes a request.
enum : uint16_t { DOWN = 0x0040, CIRCLE = 0x2000, CROSS = 0x4000 };
// Three unrelated sets of numbers share this enum: the sides, the places in the dispatcher's work
// array, and the rows of the command list. PLACES bounds the loops over places 0 to 6; place 5 has
// no name here.
enum : int32_t {
    PARTY = BATTLE_SIDE_PARTY,
    ENEMY = BATTLE_SIDE_ENEMY,
    HUD = 0,
    LIST = 1,
    PORTRAIT = 2,
    SUB_MENU = 3,
    INCOMING = 4,
    IDLE_CAMERA = 6,
    PLACES = 7,
    // Command rows.
    ATTACK = 0,
    TECHNIQUE = 1,
    FORM = 2,
    SWITCH = 3,
    ITEM = 4,
    FLEE = 5,
};

int32_t status11_fails(int32_t) { return 0; }
int32_t status11_succeeds(int32_t) { return 1; }

// The party of battle_menu_party_put; enemies: keys 500 to 502 at 100 of 100 hit points, the
// current fighters slot 0.
class BattleMenu : public ::testing::Test {
protected:
    void SetUp() override {
        battle_power_on();
        battle_menu_files();
        battle_menu_party_put();
        std::vector<enemy_fixture> enemies;
        // The same key goes into the enemy table, the records and the fighter slot, so a look-up
        // from any of them agrees. The slot is cleared before its fields are set, since clearing
        // it afterwards would wipe them.
        for (int16_t k = 0; k < 3; k++) {
            enemies.push_back(enemy_fixture{(int16_t)(500 + k)});
            records_state.enemies[k].species = 500 + k;
            fighter_slot& f = *battle_slot(ENEMY, k);
            f = {};
            f.species = (int16_t)(500 + k);
            f.max_hp = f.hp = 100;
        }
        battle.current_fighter[1] = 0;
        // The served table is the three records and the key-0 end: four of 70 bytes, 280 in all.
        battle_file_serve(463, enemy_table_file(enemies));
        root = battle_idle_task();
        menu = battle_menu_new();
        ((task_object**)root->work)[0] = &menu->task;
    }
    void TearDown() override {
        heap_objects.task_kill(root);
        battle_power_on();
    }

    void frames(int32_t n = 1) {
        // The root is replaced by what each frame returns, so a test must go through this or press
        // and not keep its own copy of the root.
        for (int32_t k = 0; k < n; k++) root = battle_menu_frame(root);
    }
    // A button pressed for one frame, then frames enough for the menus to take it and open
    // what follows.
    void press(uint16_t button) {
        // Five frames in all, one with the button and four without. The frames without it also
        // release the button: held over, it would count as pressed in its first frame only, and a
        // second CIRCLE in a row would go unseen.
        root = battle_menu_frame(root, button);
        frames(4);
    }
    void press_all(const std::vector<uint16_t>& buttons) {
        for (uint16_t b : buttons) press(b);
    }
    // The command list's row chosen: DOWN to it, then CIRCLE.
    void command(int32_t row) {
        // The presses are counted from wherever the cursor stands, without looking at it. From a
        // list on row 0, SWITCH is three DOWNs and a CIRCLE, 20 frames.
        for (int32_t r = 0; r < row; r++) press(DOWN);
        press(CIRCLE);
    }
    // Reads the place afresh at each call; a null means no menu is open there.
    task_object* at(int32_t n) const { return ((task_object**)menu->task.work)[n]; }
    // The dispatcher past its first frame, with a request taken and run for a frame.
    void request(int32_t n) {
        // A dispatcher in state 0 would drop the request, so it is first given the frame that
        // brings it to state 1.
        if (menu->task.state != 1) frames();
        battle_menu_call(n);
        frames();
    }

    task_object* root = nullptr;
    battle_menu_dispatcher* menu = nullptr;
};

TEST_F(BattleMenu, ARequestInTheFrameOfCreationDoesNothing) {
    battle_menu_call(BATTLE_MENU_COMMAND);
    EXPECT_EQ(menu->task.substate, 0);
    EXPECT_EQ(battle_menu_active(), 0);
    frames();
    EXPECT_EQ(menu->task.state, 1);
    for (int32_t n = 0; n < PLACES; n++) EXPECT_EQ(at(n), nullptr) << "nothing opened: place " << n;
    battle_menu_call(BATTLE_MENU_COMMAND);
    // The request is taken in the call itself: the substate changes and the menu counts as active
    // before another frame has run.
    EXPECT_EQ(menu->task.substate, BATTLE_MENU_COMMAND);
    EXPECT_EQ(battle_menu_active(), 1);
}

TEST_F(BattleMenu, WithoutADispatcherNothingIsActive) {
    // The root's pointer is cleared by hand after the kill, so that the tree does not keep the
    // address of a destroyed task.
    heap_objects.task_kill(&menu->task);
    ((task_object**)root->work)[0] = nullptr;
    ASSERT_EQ(heap_objects.heap_objects_find(BATTLE_TASK_CLASS_MENU, -1, -1), nullptr);
    EXPECT_EQ(battle_menu_active(), 0);
    battle_menu_call(BATTLE_MENU_COMMAND); // finds nobody to ask
    EXPECT_EQ(battle_menu_active(), 0);
}

TEST_F(BattleMenu, TheStatusRequestOpensTheStatusWindowAloneAndIsDoneAtOnce) {
    request(BATTLE_MENU_STATUS);
    ASSERT_NE(at(HUD), nullptr);
    EXPECT_EQ(at(HUD)->main_fn, battle_hud_task);
    EXPECT_EQ(battle_menu_active(), 0);
    for (int32_t n = LIST; n < PLACES; n++) EXPECT_EQ(at(n), nullptr) << n;
    // Kept to compare after the second request: the same address shows that the window was not
    // opened anew.
    task_object* hud = at(HUD);
    request(BATTLE_MENU_STATUS);
    EXPECT_EQ(at(HUD), hud) << "a second request keeps the window";
}

TEST_F(BattleMenu, TheCommandRequestOpensTheListWithThePortraitViewAndTheIdleCamera) {
    request(BATTLE_MENU_COMMAND);
    for (int32_t n : {HUD, LIST, PORTRAIT, IDLE_CAMERA}) EXPECT_NE(at(n), nullptr) << n;
    for (int32_t n : {(int32_t)SUB_MENU, 4, 5}) EXPECT_EQ(at(n), nullptr) << n;
    EXPECT_EQ(at(HUD)->main_fn, battle_hud_task);
    EXPECT_EQ(at(IDLE_CAMERA)->main_fn, fightstg_8008718C) << "the idle camera";
    // The places are filled after the request's own frame, but the portrait view's function and
    // layer are looked at only after one more.
    frames();
    EXPECT_EQ(at(PORTRAIT)->main_fn, battle_portrait_view_task);
    EXPECT_NE(gfx_module.gfx_find_layer(4105), nullptr) << "the portrait view runs: its window's layer is up";
    EXPECT_EQ(menu->result, BATTLE_MENU_OPEN);
    EXPECT_EQ(battle_menu_active(), 1);
}

TEST_F(BattleMenu, AnAnswerPastTheSixCommandsIsIgnored) {
    request(BATTLE_MENU_COMMAND);
    // The rows are 0 to 5, so 6 is the first answer outside them and tests the bound exactly. The
    // answer is written where the list would put its own.
    for (int32_t answer : {6, 7, 100}) {
        menu->result = answer;
        frames(3);
        EXPECT_EQ(battle_menu_active(), 1) << answer << ": still waiting";
        EXPECT_EQ(menu->task.substate, BATTLE_MENU_COMMAND) << answer;
        EXPECT_EQ(menu->task.step, 0) << answer;
        EXPECT_EQ(menu->last_command, 0) << answer << " is not kept";
    }
    menu->result = 5;
    frames();
    EXPECT_EQ(battle_menu_active(), 0) << "a row of the list is taken";
    EXPECT_EQ(menu->outcome, BATTLE_OUTCOME_FLEE);
}

TEST_F(BattleMenu, ClosingEndsEveryMenuButTheStatusWindow) {
    request(BATTLE_MENU_COMMAND);
    task_object* hud = at(HUD);
    // Set by hand, because the field is 0 from the start and its reset by closing would not show
    // otherwise.
    menu->last_command = 4;
    battle_menu_call(BATTLE_MENU_CLOSE);
    frames();
    EXPECT_EQ(menu->last_command, 0);
    EXPECT_EQ(menu->task.step, 1) << "closed";
    for (int32_t n = LIST; n < PLACES; n++) EXPECT_EQ(at(n), nullptr) << n << ": ended";
    EXPECT_EQ(at(HUD), hud);
    EXPECT_EQ(hud->state, 1) << "the status window stays";
    frames(3);
    EXPECT_EQ(at(HUD), hud);
}

TEST_F(BattleMenu, EachCommandsMenusLeadToItsOutcome) {
    const struct {
        const char* name;
        int32_t row;
        std::vector<uint16_t> then; // in the menus that follow
        int32_t outcome, value, value2;
        int32_t joint;  // joint_technique
        int16_t mp[3]; // the party's technique points after
    } cases[] = {
        {"attack", ATTACK, {}, BATTLE_OUTCOME_ATTACK, -9, -9, -9, {30, 30, 30}},
        {"flee", FLEE, {}, BATTLE_OUTCOME_FLEE, -9, -9, -9, {30, 30, 30}},
        {"the set form", FORM, {DOWN, CIRCLE}, BATTLE_OUTCOME_FORM, 0, 401, -9, {30, 30, 30}},
        {"the item", ITEM, {CIRCLE}, BATTLE_OUTCOME_ITEM, 20, -9, -9, {30, 30, 30}},
        {"the base form's technique, paid", TECHNIQUE, {CIRCLE}, BATTLE_OUTCOME_TECHNIQUE, 7, -9, -9, {20, 30, 30}},
        {"a plain switch to slot 1", SWITCH, {CIRCLE, CIRCLE, CIRCLE}, BATTLE_OUTCOME_SWITCH, 1, 384, -9, {30, 30, 30}},
        {"a plain switch to the partner", SWITCH, {DOWN, CIRCLE, CIRCLE, CIRCLE}, BATTLE_OUTCOME_SWITCH, 2, 385, -9,
         {30, 30, 30}},
        {"a joint switch, both paying", SWITCH, {DOWN, CIRCLE, CIRCLE, DOWN, CIRCLE}, BATTLE_OUTCOME_JOINT_SWITCH, 2,
         385, 50, {20, 30, 20}},
    };
    // The outcome fields start at -9, so a field the command does not write must still read -9, as
    // value does after an attack. The points go back to 30 for each case because a technique costs
    // 10: the joint switch takes slots 0 and 2 to 20 and leaves slot 1 at 30.
    for (const auto& c : cases) {
        for (int32_t k = 0; k < 3; k++) battle_slot(PARTY, k)->mp = 30;
        menu->outcome = menu->value = menu->value2 = menu->joint_technique = -9;
        request(BATTLE_MENU_COMMAND);
        frames(3);
        command(c.row);
        press_all(c.then);
        EXPECT_EQ(battle_menu_active(), 0) << c.name;
        EXPECT_EQ(menu->outcome, c.outcome) << c.name;
        EXPECT_EQ(menu->value, c.value) << c.name;
        EXPECT_EQ(menu->value2, c.value2) << c.name;
        EXPECT_EQ(menu->joint_technique, c.joint) << c.name;
        EXPECT_EQ(menu->switch_state, 0) << c.name;
        for (int32_t k = 0; k < 3; k++) EXPECT_EQ(battle_slot(PARTY, k)->mp, c.mp[k]) << c.name << " slot " << k;
        // One more frame for the menus to end before their places are checked.
        frames();
        for (int32_t n = LIST; n < PLACES; n++) EXPECT_EQ(at(n), nullptr) << c.name << ": closed " << n;
        EXPECT_NE(at(HUD), nullptr) << c.name;
    }
}

TEST_F(BattleMenu, CancellingTheIncomingFormMenuReopensTheSwitchMenuAndThatTheCommandList) {
    request(BATTLE_MENU_COMMAND);
    frames(3);
    command(SWITCH);
    task_object* first_switch_menu = at(SUB_MENU);
    ASSERT_NE(first_switch_menu, nullptr);
    press(CIRCLE);
    ASSERT_NE(at(INCOMING), nullptr) << "the incoming-form menu for slot 1";
    // The chosen slot is already in value while the form is still being picked.
    EXPECT_EQ(menu->value, 1);
    press(CROSS);
    EXPECT_EQ(at(INCOMING), nullptr);
    ASSERT_NE(at(SUB_MENU), nullptr) << "the switch menu again";
    // The substate stays the command request all the way back; the step tells the stages apart, 4
    // for the switch menu and 0 for the command list.
    EXPECT_EQ(menu->task.substate, BATTLE_MENU_COMMAND);
    EXPECT_EQ(menu->task.step, 4);
    EXPECT_EQ(at(LIST), nullptr) << "not the command list";
    EXPECT_EQ(battle_menu_active(), 1);
    press(CROSS);
    EXPECT_EQ(at(SUB_MENU), nullptr);
    ASSERT_NE(at(LIST), nullptr) << "the command list again";
    EXPECT_EQ(menu->task.step, 0);
    EXPECT_EQ(battle_menu_active(), 1);
    command(FLEE);
    EXPECT_EQ(menu->outcome, BATTLE_OUTCOME_FLEE) << "the list still answers";
}

TEST_F(BattleMenu, CancellingASubMenuReopensTheCommandList) {
    for (int32_t row : {TECHNIQUE, FORM, ITEM}) {
        request(BATTLE_MENU_COMMAND);
        frames(3);
        command(row);
        ASSERT_NE(at(SUB_MENU), nullptr) << row;
        press(CROSS);
        EXPECT_EQ(at(SUB_MENU), nullptr) << row;
        ASSERT_NE(at(LIST), nullptr) << row << ": the command list again";
        // The list keeps its cursor in the first place of its own work area.
        const auto* cursor = (const battle_cursor*)((task_object**)at(LIST)->work)[0];
        ASSERT_NE(cursor, nullptr) << row;
        EXPECT_EQ(cursor->row, row) << "it opens on the command last chosen";
        EXPECT_EQ(battle_menu_active(), 1) << row;
        // Closing puts the last command back to 0, so the next list opens on row 0. Without it the
        // list would open on TECHNIQUE, row 1, and the two DOWNs meant for FORM would stop on row
        // 3, the switch.
        battle_menu_call(BATTLE_MENU_CLOSE);
        frames();
    }
}

TEST_F(BattleMenu, TheForcedSwitchHasNoCancelAndTakesAPlainSwitch) {
    // The current fighter has fallen, the situation in which a switch is forced.
    battle_slot(PARTY, 0)->hp = 0;
    request(BATTLE_MENU_FORCED_SWITCH);
    frames(3);
    EXPECT_NE(at(SUB_MENU), nullptr);
    ASSERT_NE(at(IDLE_CAMERA), nullptr);
    EXPECT_EQ(at(IDLE_CAMERA)->main_fn, fightstg_8008718C) << "the idle camera";
    EXPECT_EQ(at(LIST), nullptr) << "no command list";
    task_object* switch_menu = at(SUB_MENU);
    press(CROSS);
    EXPECT_EQ(at(SUB_MENU), switch_menu) << "CROSS does nothing";
    EXPECT_EQ(battle_menu_active(), 1);
    // DOWN moves from slot 1 to slot 2, the partner.
    press_all({DOWN, CIRCLE});
    ASSERT_NE(at(INCOMING), nullptr);
    press(CROSS); // out of the incoming-form menu: the switch menu again
    EXPECT_EQ(at(INCOMING), nullptr);
    EXPECT_NE(at(SUB_MENU), nullptr);
    // The reopened menu starts on slot 1 again, not on the partner left before: the three CIRCLEs
    // end with value 1 and form 384.
    press_all({CIRCLE, CIRCLE, CIRCLE});
    EXPECT_EQ(battle_menu_active(), 0);
    EXPECT_EQ(menu->outcome, BATTLE_OUTCOME_SWITCH);
    EXPECT_EQ(menu->value, 1);
    EXPECT_EQ(menu->value2, 384);
}

TEST_F(BattleMenu, TheForcedSwitchDoesNotAcceptAJointAnswer) {
    request(BATTLE_MENU_FORCED_SWITCH);
    frames(3);
    press(CIRCLE); // slot 1
    ASSERT_NE(at(INCOMING), nullptr);
    // The incoming-form menu's answers as it writes them: a joint one, then a plain one.
    menu->result = 1 | 385 << 4;
    frames(3);
    EXPECT_EQ(battle_menu_active(), 1) << "a joint technique is refused";
    EXPECT_NE(at(INCOMING), nullptr);
    menu->result = 385 << 4;
    frames();
    EXPECT_EQ(battle_menu_active(), 0);
    EXPECT_EQ(menu->outcome, BATTLE_OUTCOME_SWITCH);
    EXPECT_EQ(menu->value2, 385);
}

TEST_F(BattleMenu, ThePickMenuAnswersAttackOnAFailedTestAndPassesOnASuccess) {
    // The test is a function pointer shared by the whole program, so it is put back at the end.
    // The checks in between are all EXPECTs, which carry on after a failure; an ASSERT would
    // return early and leave the replacement in place.
    auto kept = battle_formulas.battle_status11_turn_test;
    const struct {
        const char* name;
        int32_t (*test)(int32_t);
        std::vector<uint16_t> presses;
        int32_t outcome;
    } cases[] = {
        {"failed", status11_fails, {CIRCLE}, BATTLE_OUTCOME_ATTACK},
        {"succeeded: after its message", status11_succeeds, {CIRCLE, CIRCLE}, BATTLE_OUTCOME_PICK_PASSED},
    };
    for (const auto& c : cases) {
        battle_formulas.battle_status11_turn_test = c.test;
        menu->outcome = -9;
        request(BATTLE_MENU_PICK);
        frames(3);
        EXPECT_NE(at(LIST), nullptr) << c.name << ": the pick menu";
        EXPECT_NE(at(PORTRAIT), nullptr) << c.name;
        EXPECT_NE(at(IDLE_CAMERA), nullptr) << c.name;
        EXPECT_EQ(at(HUD), nullptr) << c.name << ": the status window is not asked for";
        press(c.presses[0]);
        // Only the presses after the first wait for the message; the failed case has one press and
        // skips this loop.
        for (size_t k = 1; k < c.presses.size(); k++) {
            frames(20); // the message's windows open
            press(c.presses[k]);
        }
        EXPECT_EQ(battle_menu_active(), 0) << c.name;
        EXPECT_EQ(menu->outcome, c.outcome) << c.name;
        frames();
    }
    battle_formulas.battle_status11_turn_test = kept;
}

}} // namespace
