/* The field's stage entry, its stage task and main task, and the routines the executable's
   flag code calls by address. */
#include "field.h"

/* The main task's states; field_leave can set MAIN_LEAVING whatever the current state is. */
enum { MAIN_SETUP, MAIN_RUNNING, MAIN_LEAVING };

static void field_main_task(struct task_object* task, void* work);

/* Does its work once, in state 0, and leaves that state at the end. It settles new_map before it
   creates the main task, whose setup starts the stage script that may ask field_map_is_new. */
static void field_stage_task(struct task_object* task, void* work) {
    struct task_object** places = work;
    int32_t map;
    if (task->state != 0) return;
    map = gamestate_data.funcs.gamestate_current_map();
    /* Entering the map recorded last keeps new_map at 0, so field_map_is_new leaves the walk slot
       alone and the gauge counter runs on instead of restarting at 16. */
    if (map != gamestate_data.last_field_map) {
        gamestate_data.last_field_map = map;
        gamestate_data.new_map = 1;
        gamestate_data.gauge_counter = 16;
    } else {
        gamestate_data.new_map = 0;
    }
    /* The class lets field_main_find look the task up later. The work area must reach place 29,
       the highest one main_running reads. */
    places[0] = task_create_registered(field_main_task, sizeof(struct field_main), 31 * 8, FIELD_MAIN_CLASS);
    task->next_state(task);
}

PINNED_CODE(field_stage_entry) struct task_object* field_stage_entry(struct task_object* arg) {
    (void)arg;
    return task_create(field_stage_task, 128, 3 * 8);
}

/* field_leave, field_event_by_id and field_open_screen use the result without a test, so they may
   be called only while the main task exists. */
struct field_main* field_main_find(void) { return (struct field_main*)heap_objects.heap_objects_find(FIELD_MAIN_CLASS, -1, -1); }

/* Setup takes one substate at a time over several calls: script, sound, then objects and tiles,
   and at last the running state. */
static void main_setup(struct field_main* m, struct task_object** places) {
    struct task_object* task = &m->task;
    switch (task->substate) {
    case 0:
        field_set_map_data(4, 0);
        /* This clears the map record through special_move, transition_running included, so it must
           come before the script entry fills the record and before field_transition_new raises
           transition_running. */
        field_lookup_funcs.stage_of_map();
        /* The overlay has to be in memory before the entry is called, as the entry may lie in it. */
        if (field_stage_info.script_file) overlay_module.overlay_load_file(field_stage_info.script_file);
        if (field_stage_info.script_entry) places[27] = field_stage_info.script_entry(task);
        gamestate_flags.gamestate_map_enter_flags();
        /* One flag per map number: map 0x200 sets flag 0x2000. */
        gamestate_flags.gamestate_flag_set(0x1E00 + gamestate_data.funcs.gamestate_current_map(), 1);
        places[5] = field_transition_new(1);
        task->next_substate(task);
        break;
    case 1:
        /* Step 0 requests the bank and moves on even when there is none; later calls poll until
           the sound system is idle, so the music starts after its bank has loaded. */
        if (task->step == 0) {
            if (field_stage_info.sound_bank) sound_module.sound_load_bank(field_stage_info.sound_bank);
            task->next_step(task);
        } else if (!sound_module.sound_busy()) {
            if (field_stage_info.music) sound_module.sound_play(field_stage_info.music);
            else sound_module.sound_stop_all();
            task->next_substate(task);
        }
        break;
    case 2:
        /* The script was started two substates earlier, so its init can have filled map_objects
           and tiles_file by now. A map without objects leaves place 26 alone. */
        if (field_stage_info.map_objects) places[26] = field_objects_new();
        places[28] = field_tiles_new(field_stage_info.tiles_file);
        task->next_substate(task);
        break;
    default:
        task->set_state(task, MAIN_RUNNING);
        break;
    }
}

/* Substate 0 watches the pad, substate 3 plays the gate and then leaves, and the others wait for
   the tasks in places 29 and 4 to end. */
static void main_running(struct field_main* m, struct task_object** places) {
    struct task_object* task = &m->task;
    if (task->substate == 0) {
        /* An open screen, an event, a special move or a game mode up to 3 keeps the button from
           being read. */
        if (field_stage_info.screen_open || field_stage_info.event_running || field_stage_info.special_move ||
            gamestate_data.game_mode <= 3)
            return;
        if (pad_state.pad_pressed(0) & 8) {
            field_stage_info.screen_open = field_stage_info.event_running = 1;
            task->set_substate(task, 1);
        }
    } else if (task->substate == 3) {
        /* Step 1 has no case and falls to the default, which just lets one call pass between the
           gate effect and the arrival effect. */
        switch (task->step) {
        case 0:
            places[0] = gate_effect_new(m->gate_x, m->gate_y, m->gate_kind);
            sound_module.sound_play(0x40004);
            task->next_step(task);
            break;
        case 2:
            places[2] = arrival_effect_new(m->gate_kind);
            task->next_step(task);
            break;
        case 3:
            /* Leaving waits for the arrival effect to reach state 2; the place is tested first
               because it may be empty. */
            if (places[2] && places[2]->state == 2) {
                gamestate_data.gate_a = m->gate_exit[5];
                gamestate_data.gate_b = m->gate_exit[6];
                m->next_map = m->gate_exit[0];
                m->scene_param = -1;
                m->leave_delay = 0;
                /* Entry positions carry eight fraction bits, so an exit at 160 is stored as 40960.
                   field_leave stores its x and y unshifted, so its callers pass them in this form. */
                field_stage_info.entry_x = m->gate_exit[1] << 8;
                field_stage_info.entry_y = m->gate_exit[2] << 8;
                field_stage_info.entry_dir = m->gate_exit[3];
                task->set_state(task, MAIN_LEAVING);
            }
            break;
        default:
            task->next_step(task);
            break;
        }
    } else if (places[29] == 0 && places[4] == 0) {
        /* Both flags drop together once places 29 and 4 are empty, which lets substate 0 read the
           pad again. */
        field_stage_info.screen_open = field_stage_info.event_running = 0;
        task->set_substate(task, 0);
    }
}

static void field_main_task(struct task_object* task, void* work) {
    struct field_main* m = (struct field_main*)task;
    switch (task->state) {
    case MAIN_SETUP: main_setup(m, work); break;
    case MAIN_RUNNING: main_running(m, work); break;
    case MAIN_LEAVING:
        /* The delay counts frame ticks, not calls: 4 at two ticks a call takes two calls, and the
           third requests the map. The state does not change afterwards, so the request is repeated
           while the task runs. */
        if (m->leave_delay > 0) {
            m->leave_delay -= gfx_module.gfx_frame_ticks();
        } else {
            field_stage_info.transition_running = 1;
            gamestate_data.funcs.gamestate_set_pending_map(m->next_map, m->scene_param);
        }
        break;
    }
}

PINNED_CODE(field_leave) void field_leave(int32_t map, int32_t parameter, int32_t x, int32_t y, int32_t dir) {
    struct field_main* m = field_main_find();
    m->next_map = map;
    m->scene_param = parameter;
    m->leave_delay = 0;
    m->task.set_state(&m->task, MAIN_LEAVING);
    field_stage_info.entry_x = x;
    field_stage_info.entry_y = y;
    field_stage_info.entry_dir = dir;
}

/* A flag of group 72 starts the event its index names. */
PINNED_CODE(field_event_by_id) void field_event_by_id(int32_t b) {
    struct field_main* m = field_main_find();
    TASK_PLACES(&m->task)[3] = field_event_new(field_event_ids[b]);
}

/* A flag of group 61 opens the field's screen. */
PINNED_CODE(field_open_screen) void field_open_screen(int32_t b) {
    struct field_main* m = field_main_find();
    (void)b;
    /* Substate 2 has no case of its own in main_running: it takes the last branch, which clears
       this flag when places 29 and 4 are empty. */
    field_stage_info.event_running = 1;
    TASK_PLACES(&m->task)[4] = task_create(0, 128, 0);
    m->task.set_substate(&m->task, 2);
}
