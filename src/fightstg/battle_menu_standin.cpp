// A stand-in of the battle menus that the dispatcher opens (the command list, the form, item,
// technique, switch and incoming-form menus and the pick menu): each is recorded, marks its
// result word open and stays open, answering nothing, until it is ended.
#include "src/fightstg/battle_menu.h"

#include "src/main/standin_calls.h"

namespace {

void menu_idle(task_object*, void*) {}

task_object* open_menu(int32_t* result) {
    *result = BATTLE_MENU_OPEN;
    return task_create(menu_idle, (int32_t)sizeof(task_object), 0);
}

} // namespace

task_object* battle_command_new(int32_t start_row, int32_t* result) {
    standin_call("battle_command_new", "%d", start_row);
    return open_menu(result);
}

task_object* battle_form_menu_new(int32_t creature, int32_t* result) {
    standin_call("battle_form_menu_new", "%d", creature);
    return open_menu(result);
}

task_object* battle_item_menu_new(int32_t* result) {
    standin_call("battle_item_menu_new");
    return open_menu(result);
}

task_object* battle_technique_menu_new(int32_t* result) {
    standin_call("battle_technique_menu_new");
    return open_menu(result);
}

task_object* battle_switch_menu_new(int32_t* result, int32_t*, int32_t cancel_allowed) {
    standin_call("battle_switch_menu_new", "%d", cancel_allowed);
    return open_menu(result);
}

task_object* battle_incoming_menu_new(int32_t slot, int32_t creature, int32_t* result, int32_t*) {
    standin_call("battle_incoming_menu_new", "%d, %d", slot, creature);
    return open_menu(result);
}

task_object* battle_incoming_menu_new2(int32_t slot, int32_t creature, int32_t* result) {
    standin_call("battle_incoming_menu_new2", "%d, %d", slot, creature);
    return open_menu(result);
}

task_object* battle_pick_new(int32_t* result, task_object*, task_object*) {
    standin_call("battle_pick_new");
    return open_menu(result);
}
