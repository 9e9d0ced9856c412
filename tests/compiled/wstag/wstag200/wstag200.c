/* WSTAG200, map 0x200: its init, its stage task's one decision and its events' handlers. Its
   routines call one another through its routine table. */
#include "../stage.h"

/* Fills field_stage_info for this map and lets a one-shot stage task start an event. stage_entry
   makes the task, then runs the init, both reached through routines. In game mode 3 the task picks
   event 50 or 52, and the handlers below, which wstag200_events names, change the flag or the mode
   that this choice reads. */
extern const struct field_event_record wstag200_events[3];
extern uint8_t wstag200_pieces[3 * 18];
extern uint8_t wstag200_objects[3 * 24];
extern const int16_t wstag200_sheets[4 * 8];
extern const void* const wstag200_actors[2];
extern const struct encounter_record wstag200_encounters;

static void stage_task(struct task_object* task, void* work);
void stage_init(void);

static const struct {
    void (*init)(void);
    task_main task;
} routines = {stage_init, stage_task};

PINNED_CODE(stage_entry) struct task_object* stage_entry(struct task_object* parent) {
    /* stage_task stores one pointer through its work, hence the 8 here where shape.c, whose task
       ignores work, passes 0. */
    struct stage_task* s = (struct stage_task*)task_create(routines.task, 136, 1 * 8);
    s->parent = parent;
    routines.init();
    return &s->task;
}

void stage_init(void) {
    field_stage_info.tiles_file = 406;
    field_stage_info.sprites_entry = 0x1970000;
    field_stage_info.texture_file = 798;
    field_stage_info.map_sprites = wstag200_pieces;
    field_stage_info.map_objects = wstag200_objects;
    field_stage_info.sprite_sheets = wstag200_sheets;
    field_stage_info.actors = wstag200_actors;
    field_stage_info.encounter_areas = (void*)&wstag200_encounters;
    field_stage_info.events = wstag200_events;
    field_stage_info.text_file = records_language + 197;
    field_stage_info.start_x = 1000 << 8;
    field_stage_info.start_y = 236 << 8;
    field_stage_info.start_dir = 1;
    field_stage_info.tint[0] = 84;
    field_stage_info.tint[1] = 103;
    field_stage_info.tint[2] = 150;
    field_stage_info.tint[3] = 0;
    field_stage_info.sound_bank = 4;
    field_stage_info.music = 0x60100000;
    field_map_funcs.set_map_data(0, 0x1970001);
    field_map_funcs.set_map_data(7, 0x1970002);
    field_map_funcs.map_is_new(0);
    /* Modes 20 to 23, 39 and 40 replace the sound bank and music set above, so this must stay
       after those assignments. */
    if ((gamestate_data.game_mode >= 20 && gamestate_data.game_mode <= 23) ||
        (gamestate_data.game_mode >= 39 && gamestate_data.game_mode <= 40)) {
        field_stage_info.sound_bank = 31;
        field_stage_info.music = 0x607C0000;
    }
}

static void stage_task(struct task_object* task, void* work) {
    struct task_object** places = work;
    if (task->state != 0) return;
    if (gamestate_data.game_mode == 3)
        places[0] = field_event_new(gamestate_flags.gamestate_flag_test(0x400D, 0) ? 50 : 52);
    task->next_state(task);
}

void wstag200_event_50_handler(void) {
    gamestate_flags.gamestate_flag_set(0x400D, 1);
    gamestate_flags.gamestate_flag_set(0x7401, 1);
}

/* Leaving mode 3 also keeps a stage task that runs later from starting an event here. */
void wstag200_event_52_handler(void) { gamestate_data.game_mode = 4; }
