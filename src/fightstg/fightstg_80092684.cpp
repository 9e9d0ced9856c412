// The battle menu dispatcher: the registered task through which the battle asks for a menu. It
// opens the command list and the sub-menus as its children, collects their answers through its
// result word, chains the switch menu to the incoming-form menu, reports the outcome and closes
// the menus again. Not the menus themselves, nor what the battle does with the outcome.
#include <cstdint>

#include "src/fightstg/battle.h"
#include "src/fightstg/battle_camera.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_status.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/task.h"

namespace {

enum : int32_t {
    PLACES = 7,
    HUD = 0,
    LIST = 1, // the command list or the pick menu
    PORTRAIT = 2,
    SUB_MENU = 3,
    INCOMING = 4,
    IDLE_CAMERA = 6,
};

// The command list's rows and the steps of sub-state 2 they lead to.
enum : int32_t {
    COMMAND_ATTACK = 0,
    COMMAND_TECHNIQUE = 1,
    COMMAND_FORM = 2,
    COMMAND_SWITCH = 3,
    COMMAND_ITEM = 4,
    COMMAND_FLEE = 5,
    STEP_COMMANDS = 0,
    STEP_FORM = 1,
    STEP_ITEM = 2,
    STEP_TECHNIQUE = 3,
    STEP_SWITCH = 4,
    CLOSED = 1, // the step of sub-state 0 once the menus are closed
};

// The counter of a request: 0 its menu still has to be opened, then 1 and 2 as menus chain.
enum : int32_t { OPENING = 0, WAITING = 1, WAITING_INCOMING = 2 };

task_object*& place(battle_menu_dispatcher* d, int32_t n) { return ((task_object**)d->task.work)[n]; }

task_object* find_dispatcher() { return heap_objects.heap_objects_find(BATTLE_TASK_CLASS_MENU, -1, -1); }

int32_t current_creature() { return gamestate_data.funcs.gamestate_party_member(battle_current(BATTLE_SIDE_PARTY)); }

void ensure_hud(battle_menu_dispatcher* d) {
    if (!place(d, HUD)) place(d, HUD) = &battle_hud_new()->task;
}

void ensure_portrait(battle_menu_dispatcher* d) {
    if (!place(d, PORTRAIT)) place(d, PORTRAIT) = &battle_portrait_new()->task;
}

void ensure_idle_camera(battle_menu_dispatcher* d) {
    if (!place(d, IDLE_CAMERA)) place(d, IDLE_CAMERA) = fightstg_80087B84();
}

void report(battle_menu_dispatcher* d, int32_t outcome) {
    d->outcome = outcome;
    d->task.set_substate(&d->task, BATTLE_MENU_CLOSE);
}

void close_menus(battle_menu_dispatcher* d) {
    task_object* task = &d->task;
    if (task->step == CLOSED) return;
    d->last_command = COMMAND_ATTACK;
    for (int32_t n = LIST; n < PLACES; n++)
        if (place(d, n)) place(d, n)->set_state(place(d, n), TASK_STATE_END);
    task->set_step(task, CLOSED);
}

void choose_command(battle_menu_dispatcher* d) {
    task_object* task = &d->task;
    if (task->counter == OPENING) {
        ensure_hud(d);
        if (!place(d, LIST)) place(d, LIST) = battle_command_new(d->last_command, &d->result);
        ensure_portrait(d);
        ensure_idle_camera(d);
        d->result = BATTLE_MENU_OPEN;
        task->count(task);
    }
    int32_t choice = d->result;
    // An answer outside the six rows is ignored: the dispatcher waits on.
    if (choice < COMMAND_ATTACK || choice > COMMAND_FLEE) return;
    d->last_command = choice;
    switch (choice) {
    case COMMAND_ATTACK: report(d, BATTLE_OUTCOME_ATTACK); break;
    case COMMAND_TECHNIQUE: task->set_step(task, STEP_TECHNIQUE); break;
    case COMMAND_FORM: task->set_step(task, STEP_FORM); break;
    case COMMAND_SWITCH:
        d->switch_state = 0;
        task->set_step(task, STEP_SWITCH);
        break;
    case COMMAND_ITEM: task->set_step(task, STEP_ITEM); break;
    default: report(d, BATTLE_OUTCOME_FLEE); break;
    }
}

// A sub-menu in place 3 whose answer is the outcome's value: a cancel goes back to the
// command list.
void sub_menu(battle_menu_dispatcher* d, int32_t outcome) {
    task_object* task = &d->task;
    if (task->counter == OPENING) {
        int32_t creature = current_creature();
        task_object* menu = nullptr;
        switch (outcome) {
        case BATTLE_OUTCOME_FORM: menu = battle_form_menu_new(creature, &d->result); break;
        case BATTLE_OUTCOME_ITEM: menu = battle_item_menu_new(&d->result); break;
        default: menu = battle_technique_menu_new(&d->result); break;
        }
        place(d, SUB_MENU) = menu;
        task->count(task);
        return;
    }
    if (d->result == BATTLE_MENU_OPEN) return;
    if (d->result == BATTLE_MENU_CANCELLED) {
        task->set_substate(task, BATTLE_MENU_COMMAND);
        return;
    }
    if (outcome == BATTLE_OUTCOME_FORM) {
        d->value = current_creature();
        d->value2 = d->result;
    } else {
        d->value = d->result;
    }
    report(d, outcome);
}

// The switch menu and then the incoming-form menu: a voluntary switch may bring a joint
// technique and its cancel goes back to the command list; the forced one accepts a plain switch
// only and reopens the switch menu on any cancel.
void switch_menus(battle_menu_dispatcher* d, bool forced) {
    task_object* task = &d->task;
    switch (task->counter) {
    case OPENING:
        if (forced) {
            ensure_idle_camera(d);
            if (!place(d, SUB_MENU)) place(d, SUB_MENU) = battle_switch_menu_new(&d->result, &d->switch_state, 0);
        } else {
            place(d, SUB_MENU) = battle_switch_menu_new(&d->result, &d->switch_state, 1);
        }
        task->count(task);
        return;
    case WAITING: {
        if (d->result == BATTLE_MENU_OPEN) return;
        if (d->result == BATTLE_MENU_CANCELLED) {
            // A forced switch has no cancel: only a switch menu with nobody to send in answers
            // it, which is opened again rather than read as a party slot.
            if (forced) task->set_counter(task, OPENING);
            else task->set_substate(task, BATTLE_MENU_COMMAND);
            return;
        }
        d->value = d->result;
        int32_t creature = gamestate_data.funcs.gamestate_party_member(d->value);
        place(d, INCOMING) = forced ? battle_incoming_menu_new2(d->value, creature, &d->result)
                                    : battle_incoming_menu_new(d->value, creature, &d->result, &d->joint_technique);
        task->count(task);
        return;
    }
    default: {
        int32_t answer = d->result;
        if (answer == BATTLE_MENU_OPEN) return;
        if (answer == BATTLE_MENU_CANCELLED) {
            task->set_counter(task, OPENING);
            return;
        }
        bool joint = (answer & BATTLE_INCOMING_JOINT_MASK) != 0;
        // In the forced switch a joint technique is refused: the menu lets the player choose again.
        if (forced && joint) return;
        d->value2 = answer >> BATTLE_INCOMING_SPECIES_SHIFT;
        report(d, joint ? BATTLE_OUTCOME_JOINT_SWITCH : BATTLE_OUTCOME_SWITCH);
        d->switch_state = 0;
        return;
    }
    }
}

void command_menu(battle_menu_dispatcher* d) {
    switch (d->task.step) {
    case STEP_FORM: sub_menu(d, BATTLE_OUTCOME_FORM); break;
    case STEP_ITEM: sub_menu(d, BATTLE_OUTCOME_ITEM); break;
    case STEP_TECHNIQUE: sub_menu(d, BATTLE_OUTCOME_TECHNIQUE); break;
    case STEP_SWITCH: switch_menus(d, false); break;
    default: choose_command(d); break;
    }
}

void pick_menu(battle_menu_dispatcher* d) {
    task_object* task = &d->task;
    if (task->counter == OPENING) {
        ensure_portrait(d);
        ensure_idle_camera(d);
        place(d, LIST) = battle_pick_new(&d->result, place(d, PORTRAIT), place(d, IDLE_CAMERA));
        d->result = BATTLE_MENU_OPEN;
        task->count(task);
        return;
    }
    if (d->result == BATTLE_MENU_OPEN) return;
    report(d, d->result == 0 ? BATTLE_OUTCOME_ATTACK : BATTLE_OUTCOME_PICK_PASSED);
}

} // namespace

void battle_menu_dispatcher_task(task_object* task, void*) {
    if (task->state == 2 || task->state == TASK_STATE_END) return;
    if (task->state != 1) {
        task->next_state(task);
        return;
    }
    auto* d = (battle_menu_dispatcher*)task;
    switch (task->substate) {
    case BATTLE_MENU_STATUS:
        ensure_hud(d);
        task->set_substate(task, BATTLE_MENU_CLOSE);
        break;
    case BATTLE_MENU_COMMAND: command_menu(d); break;
    case BATTLE_MENU_PICK: pick_menu(d); break;
    case BATTLE_MENU_FORCED_SWITCH: switch_menus(d, true); break;
    default: close_menus(d); break;
    }
}

battle_menu_dispatcher* battle_menu_new() {
    return (battle_menu_dispatcher*)task_create_registered(battle_menu_dispatcher_task,
                                                           (int32_t)sizeof(battle_menu_dispatcher),
                                                           PLACES * (int32_t)TASK_PLACE_SIZE, BATTLE_TASK_CLASS_MENU);
}

void battle_menu_call(int32_t n) {
    task_object* d = find_dispatcher();
    if (d && d->state == 1) d->set_substate(d, n);
}

// Changed from the console, which read the sub-state through the missing task: no dispatcher
// answers 0.
int32_t battle_menu_active() {
    task_object* d = find_dispatcher();
    if (!d) return 0;
    return d->substate != 0 ? 1 : 0;
}
