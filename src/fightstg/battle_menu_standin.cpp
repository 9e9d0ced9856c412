// A stand-in of the battle menu dispatcher: requests are recorded, and a request other than
// closing is answered on the dispatcher's next frame with the answer that
// battle_menu_standin_answer holds. The info panel is one too: recorded, it draws nothing and
// ends once it is told to leave.
#include "src/fightstg/battle_menu.h"

#include "runtime/core/game_sections.h"
#include "src/main/heap.h"
#include "src/main/standin_calls.h"

GAME_BSS(fightstg) battle_menu_answer battle_menu_standin_answer;

namespace {

enum : int32_t { MENU_PLACES = 7 };

void menu_main(task_object* task, void*) {
    if (task->state != 1) {
        task->next_state(task);
        return;
    }
    if (task->substate == BATTLE_MENU_CLOSE) return;
    auto* menu = (battle_menu_dispatcher*)task;
    menu->outcome = battle_menu_standin_answer.outcome;
    menu->value = battle_menu_standin_answer.value;
    menu->value2 = battle_menu_standin_answer.value2;
    task->set_substate(task, BATTLE_MENU_CLOSE);
}

// The panel's words as the form menus create it.
struct info_panel {
    task_object task;
    int32_t creature;
    int32_t page;
    int32_t row;
};

void panel_main(task_object* task, void*) {
    if (task->state == 0) task->next_state(task);
    if (task->state == 2) task->set_state(task, TASK_STATE_END);
}

task_object* find_menu() { return heap_objects.heap_objects_find(BATTLE_TASK_CLASS_MENU, -1, -1); }

} // namespace

battle_menu_dispatcher* battle_menu_new() {
    standin_call("battle_menu_new");
    return (battle_menu_dispatcher*)task_create_registered(menu_main, (int32_t)sizeof(battle_menu_dispatcher),
                                                           MENU_PLACES * (int32_t)TASK_PLACE_SIZE,
                                                           BATTLE_TASK_CLASS_MENU);
}

void battle_menu_call(int32_t n) {
    standin_call("battle_menu_call", "%d", n);
    task_object* menu = find_menu();
    if (menu && menu->state == 1) menu->set_substate(menu, n);
}

int32_t battle_menu_active() {
    task_object* menu = find_menu();
    return menu && menu->substate != 0 ? 1 : 0;
}

task_object* battle_info_panel_new(int32_t creature, int32_t page, int32_t row) {
    standin_call("battle_info_panel_new", "%d, %d, %d", creature, page, row);
    auto* panel = (info_panel*)task_create(panel_main, (int32_t)sizeof(info_panel), 0);
    panel->creature = creature;
    panel->page = page;
    panel->row = row;
    return &panel->task;
}
