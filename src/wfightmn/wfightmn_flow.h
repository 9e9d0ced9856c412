// The battle main task of WFIGHTMN: its record, its set-up and event flow, and the handlers of
// the events that the flow takes from the queue, by the sub-state that runs them.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    BATTLE_MAIN_PLACES = 9,
    BATTLE_MAIN_LOADER = 0,
    BATTLE_MAIN_MENU = 1,
    BATTLE_MAIN_CAMERA = 2,
    BATTLE_MAIN_LIGHTS = 3,
    BATTLE_MAIN_ARENA = 4,
    BATTLE_MAIN_SCENE = 5,   // the battle scene
    BATTLE_MAIN_EFFECT = 6,  // the opening camera sweep, later the defeat animation
    BATTLE_MAIN_HANDLER = 7, // the child of the running event handler
    BATTLE_MAIN_CAPTION = 8, // a handler's caption that shows while its child runs in place 7
    BATTLE_HANDLERS = 27,    // slots 0 to 2 stay empty
    BATTLE_MAIN_LAYER = 0x1001,
    BATTLE_ARENA_FADE_IN = 60,
    BATTLE_STATUS11_MUSIC = 0x60040000,
    BATTLE_VICTORY_WAIT = 100, // clock units the victory caption stays up
};

// Sub-states of the event flow.
enum : int32_t {
    BATTLE_FLOW_TAKE = 0,
    BATTLE_FLOW_DISPATCH = 1,
    BATTLE_FLOW_WAIT = 2,
    BATTLE_FLOW_COMMAND = 3,
    BATTLE_FLOW_FORM = 4,
    BATTLE_FLOW_SWITCH = 5,
    BATTLE_FLOW_JOINT_SWITCH = 6,
    BATTLE_FLOW_PICK = 17,
    BATTLE_FLOW_VICTORY = 24,
    BATTLE_FLOW_FALLBACK = -1,
};

// The registered class-12 task that runs the battle.
struct wfightmn_main_record {
    task_object task;
    int32_t caption_args[3];
    int32_t wait_start; // gfx_clock when the victory caption came up
    int32_t wait_time;
    int32_t status11_music; // 1 while the status-11 music plays
};

// The main task's child places, at the start of its work area.
inline task_object** places_of(void* work) { return (task_object**)work; }

using wfightmn_handler = void (*)(task_object* task, void* work);
extern wfightmn_handler wfightmn_handlers[BATTLE_HANDLERS];

void wfightmn_main_task(task_object* task, void* work);
// One frame of the event flow.
void wfightmn_event_step(task_object* task, void* work);
// Event codes 0, 2 and 8: the party's command turn.
void wfightmn_command_turn(task_object* task, void* work);
// Event code 4: a flight.
void wfightmn_flee_step(task_object* task, void* work);
// The turn of a party fighter with status 11.
void wfightmn_pick_turn(task_object* task, void* work);
// Keeps the victory caption up for its wait time.
void wfightmn_victory_wait(task_object* task, void* work);
// A caption of a kind in place 7, started at once with the task's caption_args.
void wfightmn_caption_show(task_object* task, void* work, int32_t kind);

// The handlers of the other events.
void wfightmn_800A77B4(task_object* task, void* work);
void wfightmn_800A78D8(task_object* task, void* work);
void wfightmn_800A7B08(task_object* task, void* work);
void wfightmn_800A8118(task_object* task, void* work);
void wfightmn_800A8260(task_object* task, void* work);
void wfightmn_800A8458(task_object* task, void* work);
void wfightmn_800A84D0(task_object* task, void* work);
void wfightmn_800A8770(task_object* task, void* work);
void wfightmn_800A88CC(task_object* task, void* work);
void wfightmn_800A8AC8(task_object* task, void* work);
void wfightmn_800A8BF4(task_object* task, void* work);
void wfightmn_800A8E90(task_object* task, void* work);
void wfightmn_800A8F88(task_object* task, void* work);
void wfightmn_800A9584(task_object* task, void* work);
void wfightmn_800A9640(task_object* task, void* work);
void wfightmn_800A988C(task_object* task, void* work);
void wfightmn_800A9C10(task_object* task, void* work);
// Ends the party's current fighter's special form state.
void wfightmn_800A7328();
