/* STQLTITL: the entry, the scene, the title's load task, its main task and the sequence that
   builds the title and acts on the player's choice. */
#include "title.h"

#include "memcard.h"
#include "screen.h"

/* Loads the title's sound bank and pictures, builds the title on a timed sequence and picks the
   next map from the player's choice or a timeout. The scene creates the load task, which waits for
   the sound, uploads the pictures and creates the main task; that one creates the backdrop and
   runs the sequence. The backdrop's scripts stay still until the sequence calls its start method.
   The end travels upwards: the main task sets state 3, and the load task follows once its place
   reads null. */
enum {
    LAYER = 0x1000,
    TITLE_BANK = 71,
    TITLE_MUSIC = 0x611C0000,
    MAP_NEW_GAME = 0x02D7,
    MAP_MEMORY_CARD = 0x0C00,
    MAP_INTRO_JAPANESE = 0x0E01,
    MAP_INTRO = 0x0E02,
    FIELD_FILE = 358,
    START = 0x0008,
};

uint32_t title_logo_description;

struct title_main {
    struct task_object task;
    struct task_object* parent;
    int32_t ticks, result;
    int32_t layer_key, slot;
};

void title_images_load(void) {
    /* The language indexes the table unchecked, so it must be 0 to 6. */
    const struct title_logo_entries* logo = &title_logo_table[records_language];
    struct tim_object tim;
    int32_t i;
    tim_init(&tim);
    tim_set_image_pos(640, 256);
    tim_set_palette_pos(0, 496);
    tim_upload_file(cdload_module.cdload_get_entry(logo->strips));
    /* A second palette row keeps these pictures from overwriting the strips' palette at row 496. */
    tim_set_palette_pos(0, 499);
    for (i = 0; i < 4; i++) {
        /* Entries 4 to 7 go side by side at x 768, 832, 896 and 960, the places the backdrop draws
           from. */
        tim_set_image_pos(768 + 64 * i, 0);
        tim_upload_file(cdload_module.cdload_get_entry(0x0887 << 16 | (4 + i)));
    }
    title_logo_description = logo->description;
}

const struct title_screen_funcs stqltitl_screen_funcs = {title_images_load, window_anim_start, window_anim_step};

/* 1 once the title has acted on the player's choice. */
static int32_t title_start_game(struct title_main* t) {
    switch (t->result) {
    case 1:
        gamestate_data.funcs.gamestate_new_game();
        gamestate_data.funcs.gamestate_reset_clock();
        records_state.records_clear_choice();
        memcard_funcs.memcard_save_prefix();
        gamestate_data.funcs.gamestate_set_pending_map(MAP_NEW_GAME, 0);
        break;
    case 2:
        gamestate_data.funcs.gamestate_new_game();
        records_state.records_clear_choice();
        memcard_funcs.memcard_save_prefix();
        gamestate_data.funcs.gamestate_set_pending_map(MAP_MEMORY_CARD, 0);
        break;
    default:
        /* The || binds before the ?:, so a language other than 0 gets MAP_INTRO. Language 0 gets
           MAP_INTRO_JAPANESE, unless that was the previous map; then it gets MAP_INTRO, so the two
           can alternate between timeouts. */
        gamestate_data.funcs.gamestate_set_pending_map(
            records_language || gamestate_data.funcs.gamestate_previous_map() == MAP_INTRO_JAPANESE ? MAP_INTRO
                                                                                                     : MAP_INTRO_JAPANESE,
            0);
        break;
    }
    return 1;
}

/* Returns 0 while the sequence runs and 1 once the next map is set. Substep 0 jumps to 2, which
   waits for 10 ticks; substeps 3, 4 and 5 wait for 12 each before the player can choose in 6. */
static int32_t title_sequence(struct title_main* t, struct task_object** places) {
    struct task_object* task = &t->task;
    struct title_backdrop* backdrop;
    switch (task->substate) {
    case 0:
        t->ticks = 0;
        task->set_substate(task, 2);
        break;
    case 2:
        if (t->ticks <= 9) break;
        t->ticks = 0;
        sound_module.sound_play(TITLE_MUSIC);
        task->next_substate(task);
        break;
    case 3:
    case 4:
        if (t->ticks <= 11) break;
        t->ticks = 0;
        task->next_substate(task);
        break;
    case 5:
        if (t->ticks <= 11) break;
        t->ticks = 0;
        backdrop = (struct title_backdrop*)places[6];
        /* title_task has put the backdrop in places[6] in its state 0, before this sequence first
           runs. */
        backdrop->start(&backdrop->task);
        task->next_substate(task);
        break;
    case 6:
        /* Start is tested first, so it wins over a timeout in the same run. Ticks were cleared on
           leaving substep 5, so the 600 count only the wait for the player. */
        if (pad_state.pad_pressed(0) & START) t->result = 1;
        else if (t->ticks > 600) t->result = 3;
        if (!t->result) break;
        /* Requested one run before title_start_game sets the map; the timeout requests nothing. */
        if (t->result == 1) cdload_module.cdload_request(FIELD_FILE);
        task->next_substate(task);
        break;
    default:
        return title_start_game(t);
    }
    /* Added after the switch, so a substep sees the ticks of earlier runs only. The waiting cases
       must therefore break and not return, or time would stand still. */
    t->ticks += gfx_module.gfx_frame_ticks();
    return 0;
}

static void title_task(struct task_object* task, void* work) {
    struct title_main* t = (struct title_main*)task;
    struct task_object** places = work;
    switch (task->state) {
    case 0:
        task->next_state(task);
        places[6] = title_backdrop_new(0);
        t->ticks = 0;
        break;
    case 1:
        if (title_sequence(t, places)) task->set_state(task, 3);
        break;
    case 3:
        sound_module.sound_stop_sequence(TITLE_MUSIC);
        break;
    }
}

static struct task_object* title_task_new(struct task_object* parent) {
    /* Seven places of 8 bytes, the last being the backdrop's places[6]. */
    struct title_main* t = (struct title_main*)task_create(title_task, 368, 7 * 8);
    t->parent = parent;
    t->layer_key = LAYER;
    t->slot = 2;
    return &t->task;
}

static void title_load_task(struct task_object* task, void* work) {
    struct task_object** places = work;
    switch (task->state) {
    case 0:
        /* Returning with the state unchanged tries again on the next run, so the upload waits for
           the bank that title_load_new asked for. */
        if (sound_module.sound_busy()) return;
        task->next_state(task);
        stqltitl_screen_funcs.images_load();
        break;
    case 1:
        if (task->substate == 0) {
            places[0] = title_task_new(task);
            task->next_substate(task);
        } else if (!places[0]) {
            task->set_state(task, 3);
        }
        break;
    }
}

static struct task_object* title_load_new(void) {
    struct task_object* task = task_create(title_load_task, 136, 8);
    sound_module.sound_load_bank(TITLE_BANK);
    return task;
}

static void stqltitl_scene(struct task_object* task, void* work) {
    struct task_object** places = work;
    if (task->state != 0) return;
    /* Only a map with a low byte of 0 builds the title; for another the scene just moves on with
       no child. */
    if ((gamestate_data.funcs.gamestate_current_map() & 0xFF) == 0) {
        screen_display(0x14000, 2, LAYER);
        places[0] = title_load_new();
    }
    task->next_state(task);
}

PINNED_CODE(stqltitl_entry) struct task_object* stqltitl_entry(void) { return task_create(stqltitl_scene, 128, 3 * 8); }
