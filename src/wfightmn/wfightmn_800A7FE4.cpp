// The battle's event flow: one frame takes the next due event, hands it to its handler by
// sub-state and waits for the handler's child; and the handlers of a flight, of a status-11
// turn and of the victory caption's wait.
#include <cstdint>

#include "src/fightstg/battle.h"
#include "src/fightstg/battle_actions.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/fightstg_80088394.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "runtime/core/game_sections.h"
#include "src/main/gfx.h"
#include "src/wfightmn/wfightmn_800A7C00.h"
#include "src/wfightmn/wfightmn_flow.h"

namespace {

// ENEMY_TURN and CAPTION_CLOSED share the value 3 but are unrelated: the first is an event code
// compared in dispatch, the second a state set on the caption's task.
enum : int32_t {
    CAPTION_KIND_TEXT = 2,
    CAPTION_FLED = 67,
    CAPTION_ENEMY_FLED = 95,
    BATTLE_KIND_FLOW2 = 5,
    ENEMY_TURN = 3,
    CAPTION_CLOSED = 3,
};

// The sub-state that takes each event code; codes above 24 are command turns too.
const int8_t code_substates[BATTLE_EVENT_CODES] = {
    3, 7, 3, 2, 8, 9, 10, 11, 3, 12, 13, 14, 15, 16, 16, 16, 18, 18, 19, 20, 21, 22, 23, 25, 26,
};

// Battle kinds 5 and 6 return early with their own flow tasks, so the fighter's turn count rises
// only when the ordinary enemy task is made.
task_object* enemy_turn() {
    if (battle.battle_kind == BATTLE_KIND_FLOW2) return battle_flow2_new();
    if (battle.battle_kind == BATTLE_KIND_SURE_HIT) return battle_flow3_new(0, 0);
    battle_current_slot(BATTLE_SIDE_ENEMY)->turns++;
    return battle_ai_new();
}

// On entry step holds the event code; it is read before the sub-state changes because handlers use
// step for their own progress. Code 4 gives sub-state 8, the flee handler, while a negative code
// or 30 falls back to the command turn. Code 3 maps to the wait sub-state, so its child must be
// stored here for the wait to have something to watch.
void dispatch(task_object* task, task_object** places) {
    int32_t code = task->step;
    int32_t substate = code >= 0 && code < BATTLE_EVENT_CODES ? (int32_t)code_substates[code] : (int32_t)BATTLE_FLOW_COMMAND;
    task->set_substate(task, substate);
    if (code == ENEMY_TURN) places[BATTLE_MAIN_HANDLER] = enemy_turn();
}

} // namespace

// Indexed by sub-state, so the order must match the values in code_substates. The first three
// entries are null because wfightmn_event_step handles those sub-states itself. Entries 4, 5, 6,
// 17 and 24 appear in no code mapping and are reached only by setting the sub-state directly.
GAME_DATA(wfightmn) wfightmn_handler wfightmn_handlers[BATTLE_HANDLERS] = {
    nullptr,           nullptr,           nullptr,           wfightmn_command_turn, wfightmn_800A77B4,
    wfightmn_800A78D8, wfightmn_800A7B08, wfightmn_800A7C00, wfightmn_flee_step,    wfightmn_800A8118,
    wfightmn_800A8260, wfightmn_800A8458, wfightmn_800A84D0, wfightmn_800A8770,     wfightmn_800A8770,
    wfightmn_800A8770, wfightmn_800A88CC, wfightmn_pick_turn, wfightmn_800A8AC8,    wfightmn_800A8BF4,
    wfightmn_800A8E90, wfightmn_800A8F88, wfightmn_800A9584, wfightmn_800A9640,     wfightmn_victory_wait,
    wfightmn_800A988C, wfightmn_800A9C10,
};

// Counter 0 means the escape has not yet succeeded. Success shows a caption in the handler place,
// and later calls wait for that place to empty before queueing the end event with the fled
// outcome.
void wfightmn_flee_step(task_object* task, void* work) {
    auto* main = (wfightmn_main_record*)task;
    task_object** places = places_of(work);
    battle_action& e = battle_queue.entries[battle_queue.current_index];
    if (task->counter == 0) {
        int32_t side = e.side;
        if (battle_formulas.battle_escape_test(side) != 0) {
            task->counter = 1;
            e.code = 0;
            main->caption_args[0] = side == BATTLE_SIDE_PARTY ? CAPTION_FLED : CAPTION_ENEMY_FLED;
            main->caption_args[1] = side == BATTLE_SIDE_PARTY ? 0 : side;
            wfightmn_caption_show(task, work, CAPTION_KIND_TEXT);
        } else {
            // A failed attempt keeps its event code and only gets a new time, so the entry stays
            // in the queue as a flight.
            e.time = battle_time_narrow(battle_queue_funcs.battle_select_by_kind((uint8_t)side, 1));
            task->set_substate(task, BATTLE_FLOW_TAKE);
        }
        return;
    }
    if (places[BATTLE_MAIN_HANDLER]) return;
    battle_queue_push1(BATTLE_END_FLED);
    task->set_substate(task, BATTLE_FLOW_TAKE);
}

void wfightmn_caption_show(task_object* task, void* work, int32_t kind) {
    battle_caption_show(&places_of(work)[BATTLE_MAIN_HANDLER], kind, ((wfightmn_main_record*)task)->caption_args);
}

// Step 0 opens the menu and later calls wait until it is no longer active. An attack starts a flow
// task and waits for it; other outcomes go straight back to taking events.
void wfightmn_pick_turn(task_object* task, void* work) {
    task_object** places = places_of(work);
    if (task->step == 0) {
        battle_menu_call(BATTLE_MENU_PICK);
        task->next_step(task);
        return;
    }
    if (battle_menu_active() != 0) return;
    auto* menu = (battle_menu_dispatcher*)places[BATTLE_MAIN_MENU];
    if (menu->outcome != BATTLE_OUTCOME_ATTACK) {
        task->set_substate(task, BATTLE_FLOW_TAKE);
    } else {
        places[BATTLE_MAIN_HANDLER] = battle_flow_new(BATTLE_SIDE_PARTY);
        task->set_substate(task, BATTLE_FLOW_WAIT);
    }
    // Both outcomes queue the party's next event, even while the attack's flow task is still
    // running.
    battle_queue_push2(battle_queue_funcs.battle_select_by_kind(BATTLE_SIDE_PARTY, 0));
}

// Relies on wait_start and wait_time being set before this sub-state is entered. A missing caption
// ends the wait at once.
void wfightmn_victory_wait(task_object* task, void* work) {
    auto* main = (wfightmn_main_record*)task;
    auto* caption = (battle_caption*)places_of(work)[BATTLE_MAIN_HANDLER];
    if (task->step == 0) {
        if (!caption) {
            task->set_substate(task, BATTLE_FLOW_TAKE);
            return;
        }
        // The comparison is strict: with a start of 100 and a wait of 30, clock 130 still waits
        // and 131 goes on.
        if (gfx_module.gfx_clock() - main->wait_start > main->wait_time) {
            caption->show_timed(caption);
            task->next_step(task);
        }
        return;
    }
    if (caption) caption->task.set_state(&caption->task, CAPTION_CLOSED);
    task->set_substate(task, BATTLE_FLOW_TAKE);
}

// Each call runs one branch, so taking an event, dispatching it and running its handler fall on
// successive calls. The code travels from take to dispatch in step.
void wfightmn_event_step(task_object* task, void* work) {
    task_object** places = places_of(work);
    int32_t substate = task->substate;
    if (substate == BATTLE_FLOW_TAKE) {
        task->set_substate(task, BATTLE_FLOW_DISPATCH);
        task->step = battle_queue_funcs.battle_queue_earliest();
    } else if (substate == BATTLE_FLOW_DISPATCH) {
        dispatch(task, places);
    } else if (substate == BATTLE_FLOW_WAIT) {
        if (!places[BATTLE_MAIN_HANDLER]) task->set_substate(task, BATTLE_FLOW_TAKE);
    } else if (substate > BATTLE_FLOW_WAIT && substate < BATTLE_HANDLERS) {
        wfightmn_handlers[substate](task, work);
    } else {
        // Reached when the sub-state is outside the known range. A non-zero code is dispatched on
        // the next call; a zero code first queues two events, the second at half the party's
        // selected value, rounded toward zero (45 gives 22), and then returns to taking.
        task->set_substate(task, BATTLE_FLOW_DISPATCH);
        task->step = battle_queue_funcs.battle_queue_earliest();
        if (task->step == 0) {
            battle_queue_push2(0);
            battle_queue_push3(battle_queue_funcs.battle_select_by_kind(BATTLE_SIDE_PARTY, 0) / 2);
            task->set_substate(task, BATTLE_FLOW_TAKE);
        }
    }
}
