/* The built-in stage of map 0x210: its entry, init, stage task, choice prompt and the answer
   events' handlers. */
#include "field.h"

/* Sets up the built-in stage and plays at most one scene for the current game mode.
   field_builtin_entry creates the stage task and fills field_stage_info, and the task then starts
   the scene's first event and, once that has gone, its follow-up. The follow-up's constructor is
   field_choice_new, whose prompt starts the event of the chosen answer. That event's completion
   handler sets flags, among them the scene's own clear_flag, which the stage task tests before it
   starts a scene. */
struct field_scene {
    int32_t game_mode;
    uint16_t clear_flag, pad1;
    uint16_t set_flag, pad2;
    int16_t first_event, follow_event;
};
extern const struct field_scene field_builtin_scenes[17];

/* Entry k belongs to scene k. events[0] is the yes event and events[1] the no event, in the order
   the cursor counts. */
struct field_choice_record {
    uint32_t text_entry;
    int16_t events[2];
};
extern const struct field_choice_record field_choice_records[16];

extern uint8_t field_builtin_pieces[4 * 18];
extern uint8_t field_builtin_objects[4 * 24];
extern const void* const field_builtin_actors[2];
extern const int16_t field_builtin_sheets[9 * 8];
extern const struct field_event_record field_builtin_events[68];

struct builtin_stage {
    struct task_object task;
    struct task_object* parent;
    int32_t follow_event;
};

/* The table ends at game mode -1, so that value can't be used for a real scene. */
static int32_t is_scene_mode(int32_t mode) {
    const struct field_scene* s;
    for (s = field_builtin_scenes; s->game_mode != -1; s++)
        if (s->game_mode == mode) return 1;
    return 0;
}

/* Pieces are 18-byte records: byte 0 is the visible switch, byte 1 the type, and a zero in byte 2
   ends the list. Returns null when no piece has the type, so callers must check. */
static uint8_t* first_piece_of_type(int32_t type) {
    uint8_t* piece;
    for (piece = field_stage_info.map_sprites; piece[2]; piece += 18)
        if (piece[1] == type) return piece;
    return 0;
}

static void builtin_stage_task(struct task_object* task, void* work) {
    struct builtin_stage* s = (struct builtin_stage*)task;
    struct task_object** places = work;
    const struct field_scene* scene;
    uint8_t* piece;
    if (task->state == 0) {
        task->next_state(task);
        s->follow_event = 0;
        /* The first piece of type 1 shows only in game modes that have a scene. */
        if ((piece = first_piece_of_type(1))) piece[0] = is_scene_mode(gamestate_data.game_mode);
        places[0] = field_lift_new(826);
        for (scene = field_builtin_scenes; scene->game_mode != -1; scene++) {
            if (scene->game_mode != gamestate_data.game_mode) continue;
            /* The first event needs clear_flag's test to fail and set_flag's to succeed. Otherwise
               follow_event stays 0 and the prompt never comes up. */
            if (!gamestate_flags.gamestate_flag_test(scene->clear_flag, 0) && gamestate_flags.gamestate_flag_test(scene->set_flag, 1)) {
                places[1] = field_event_new(scene->first_event);
                s->follow_event = scene->follow_event;
            }
            /* Only the first row of a game mode counts. */
            break;
        }
    } else if (!places[1] && s->follow_event) {
        /* Slot 1 reads null once the first event has gone. Clearing follow_event afterwards keeps
           the prompt from starting again. */
        places[1] = field_event_new(s->follow_event);
        s->follow_event = 0;
    }
}

struct task_object* field_builtin_entry(struct task_object* parent) {
    /* The size is a literal, so it must be raised if the struct outgrows it. The two slots hold
       the lift and the running event. */
    struct builtin_stage* s = (struct builtin_stage*)task_create(builtin_stage_task, 136, 2 * 8);
    s->parent = parent;
    /* This fills map_sprites, which the stage task walks in state 0. */
    field_builtin_funcs.builtin_init();
    return &s->task;
}

void field_builtin_init(void) {
    field_stage_info.tiles_file = 428;
    field_stage_info.sprites_entry = 0x1AD0000;
    field_stage_info.map_sprites = field_builtin_pieces;
    field_stage_info.map_objects = field_builtin_objects;
    field_stage_info.texture_file = 812;
    field_stage_info.events = field_builtin_events;
    field_stage_info.sprite_sheets = field_builtin_sheets;
    /* Positions carry eight fraction bits, so 103 is stored as 26368. */
    field_stage_info.start_x = 103 << 8;
    field_stage_info.start_y = 291 << 8;
    field_stage_info.start_dir = 0;
    field_stage_info.tint[0] = field_stage_info.tint[1] = field_stage_info.tint[2] = 128;
    field_stage_info.tint[3] = 0;
    field_stage_info.sound_bank = 66;
    field_stage_info.music = is_scene_mode(gamestate_data.game_mode) ? 0x61080000 : 0x61080002;
    /* Each language has its own text file, counted up from 232. */
    field_stage_info.text_file = records_language + 232;
    field_stage_info.actors = field_builtin_actors;
    field_map_funcs.set_map_data(0, 0x1AD0002);
    field_map_funcs.set_map_data(1, 0x1AD0003);
    field_map_funcs.set_map_data(7, 0x1AD0001);
    field_map_funcs.map_is_new(0);
}

/* The two-way prompt of a scene. */
struct field_choice {
    struct task_object task;
    int32_t kind;
    int32_t cursor;
    struct window_anim anim;
    struct message_window* window;
};

/* Substates run in order: start the window animation, open the window when it is done, read the
   pad, start the answer's event, then wait for that event. */
static void field_choice_task(struct task_object* task, void* work) {
    struct field_choice* c = (struct field_choice*)task;
    struct task_object** places = work;
    uint16_t pressed;
    switch (task->substate) {
    case 0:
        c->anim.frames = 10;
        window_anim_start(&c->anim, 1);
        task->next_substate(task);
        break;
    case 1:
        if (window_anim_step(&c->anim)) {
            c->window = message_open(0x1002, 1, 40, 160);
            /* The language goes into the upper half of the entry number, which is the file. The
               lower half, the entry within it, stays the same. */
            message_show_entry(c->window,
                               cdload_module.cdload_get_entry(field_choice_records[c->kind].text_entry + (records_language << 16)), -1);
            places[0] = &c->window->task;
            task->next_substate(task);
        }
        break;
    case 2:
        pressed = pad_state.pad_repeat(0);
        /* The cursor stays 0 or 1, so it can index events directly. A press against either end
           makes no move and no sound. */
        if ((pressed & 0x10) && c->cursor > 0) {
            c->cursor--;
            sound_module.sound_play(0x8004513E);
        } else if ((pressed & 0x40) && c->cursor < 1) {
            c->cursor++;
            sound_module.sound_play(0x8004513E);
        } else if (pad_state.pad_pressed(0) & 0x2000) {
            sound_module.sound_play(0x8004503C);
            task->set_substate(task, 3);
        }
        break;
    case 3:
        places[4] = field_event_new(field_choice_records[c->kind].events[c->cursor]);
        task->next_substate(task);
        break;
    default:
        /* The prompt ends only after the answer's event has left slot 4. */
        if (!places[4]) task->set_state(task, 3);
        break;
    }
}

/* The prompt of the scene whose first event's follow-up this event is. */
struct task_object* field_choice_new(struct task_object* event) {
    struct field_choice* c = (struct field_choice*)task_create(field_choice_task, sizeof *c, 5 * 8);
    /* The event's id is the first field after its task_object. Follow-ups are numbered 1332 + 5k,
       so event 1342 gives scene 2. */
    c->kind = (*(int32_t*)((uint8_t*)event + sizeof(struct task_object)) - 1332) / 5;
    return &c->task;
}

/* Scenes 0 to 11 share a flag in pairs, while 12 to 15 have one each. */
static const uint16_t scene_flags[16] = {0x707E, 0x707E, 0x707F, 0x707F, 0x7080, 0x7080, 0x7081, 0x7081,
                                         0x7082, 0x7082, 0x7083, 0x7083, 0x7084, 0x7085, 0x7086, 0x7087};
static const uint16_t reward_flags[16] = {0x8B19, 0x8B1F, 0x8B1A, 0x8B20, 0x8489, 0x8495, 0x847C, 0x8462,
                                          0x8ADE, 0x8AE8, 0x8AF4, 0x8AF3, 0x8B01, 0x8B0D, 0x8B02, 0x8B0F};

static void answer_yes(int32_t k) {
    gamestate_flags.gamestate_flag_set(scene_flags[k], 1);
    gamestate_flags.gamestate_flag_set(reward_flags[k], 1);
    gamestate_flags.gamestate_flag_set(0x400 + k, 1);
}

/* Both answers set flag 0x400 + k, so a scene counts as done either way, but only yes sets the
   scene and reward flags. For scene 3 that is 0x403. */
#define ANSWERS(k) \
    void field_answer_yes_##k(void) { answer_yes(k); } \
    void field_answer_no_##k(void) { gamestate_flags.gamestate_flag_set(0x400 + k, 1); }
ANSWERS(0) ANSWERS(1) ANSWERS(2) ANSWERS(3) ANSWERS(4) ANSWERS(5) ANSWERS(6) ANSWERS(7)
ANSWERS(8) ANSWERS(9) ANSWERS(10) ANSWERS(11) ANSWERS(12) ANSWERS(13) ANSWERS(14) ANSWERS(15)
