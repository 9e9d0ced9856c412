// The battle menu dispatcher: requests are taken only once it runs, the status window opens
// alone, the command menu opens with the portrait view and the idle camera, an answer outside the
// command list's rows leaves it waiting, closing ends every menu but the status window, and
// without a dispatcher nothing is active.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/battle_fixtures.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/battle_status.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/main/standin_calls.h"

namespace {

enum : int32_t {
    PARTY = BATTLE_SIDE_PARTY,
    ENEMY = BATTLE_SIDE_ENEMY,
    HUD = 0,
    LIST = 1,
    PORTRAIT = 2,
    SUB_MENU = 3,
    IDLE_CAMERA = 6,
    PLACES = 7,
};

void idle(task_object*, void*) {}

// Party: creatures 0 to 2 "Ash", "Bree", "Cole" in slots 0 to 2 (species 383 to 385); enemies:
// keys 500 to 502. Every fighter at 100 of 100 hit points, the current fighters slot 0.
class BattleMenu : public ::testing::Test {
protected:
    void SetUp() override {
        battle_power_on();
        battle_caption_files();
        const char* names[] = {"Ash", "Bree", "Cole"};
        std::vector<enemy_fixture> enemies;
        for (int16_t k = 0; k < 3; k++) {
            gamestate_data.party[k] = k;
            strcpy(gamestate_data.creatures[k].vexling.name, names[k]);
            fighter_slot& p = *battle_slot(PARTY, k);
            p = {};
            p.species = (int16_t)(383 + k);
            p.max_hp = p.hp = 100;
            enemies.push_back(enemy_fixture{(int16_t)(500 + k)});
            records_state.enemies[k].species = 500 + k;
            fighter_slot& f = *battle_slot(ENEMY, k);
            f = {};
            f.species = (int16_t)(500 + k);
            f.max_hp = f.hp = 100;
        }
        battle_file_serve(463, enemy_table_file(enemies));
        root = task_create(idle, (int32_t)sizeof(task_object), (int32_t)TASK_PLACE_SIZE);
        menu = battle_menu_new();
        ((task_object**)root->work)[0] = &menu->task;
    }
    void TearDown() override {
        heap_objects.task_kill(root);
        battle_power_on();
    }

    void frames(int32_t n = 1) { root = battle_run_frames(root, n); }
    task_object* at(int32_t n) const { return ((task_object**)menu->task.work)[n]; }
    // The dispatcher past its first frame, with a request taken and run for a frame.
    void request(int32_t n) {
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
    EXPECT_EQ(menu->task.substate, BATTLE_MENU_COMMAND);
    EXPECT_EQ(battle_menu_active(), 1);
}

TEST_F(BattleMenu, WithoutADispatcherNothingIsActive) {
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
    task_object* hud = at(HUD);
    request(BATTLE_MENU_STATUS);
    EXPECT_EQ(at(HUD), hud) << "a second request keeps the window";
}

TEST_F(BattleMenu, TheCommandRequestOpensTheListWithThePortraitViewAndTheIdleCamera) {
    uint32_t portraits = standin_call_count("battle_portrait_view_task");
    uint32_t cameras = standin_call_count("fightstg_80087B84");
    request(BATTLE_MENU_COMMAND);
    for (int32_t n : {HUD, LIST, PORTRAIT, IDLE_CAMERA}) EXPECT_NE(at(n), nullptr) << n;
    for (int32_t n : {(int32_t)SUB_MENU, 4, 5}) EXPECT_EQ(at(n), nullptr) << n;
    EXPECT_EQ(at(HUD)->main_fn, battle_hud_task);
    EXPECT_EQ(standin_call_count("fightstg_80087B84"), cameras + 1);
    frames();
    EXPECT_EQ(standin_call_count("battle_portrait_view_task"), portraits + 1) << "the portrait view runs";
    EXPECT_EQ(menu->result, BATTLE_MENU_OPEN);
    EXPECT_EQ(battle_menu_active(), 1);
}

TEST_F(BattleMenu, AnAnswerPastTheSixCommandsIsIgnored) {
    request(BATTLE_MENU_COMMAND);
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

} // namespace
