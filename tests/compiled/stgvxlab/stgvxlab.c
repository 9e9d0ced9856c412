/* STGVXLAB: the entry, the scene, the lab's main task and its screen functions, whose species
   look-ups read the species table. */
#include "lab.h"

#include "screen.h"

/* Sets up the display, loads pictures and texts, closes gaps in the party, then shows the skill
   chart over a moving background. Control passes down a chain of tasks: the entry creates the
   scene, the scene the lab's task, and that task the chart, with the child kept in the parent's
   places. When the chart's place reads null, the lab's task sets state 3 and asks for the return
   map. */
static const int32_t lab_texts[] = {57, 78, 71, 162, 155};

static void lab_load_files(void) {
    struct tim_object tim;
    uint32_t i;
    tim_init(&tim);
    tim_set_image_pos(640, 256);
    tim_upload_file(cdload_module.cdload_get_entry(0x2C6 << 16));
    tim_set_image_pos(320, 256);
    tim_set_palette_pos(640, 0);
    tim_upload_file(cdload_module.cdload_get_entry(0x2C6 << 16 | 2));
    /* The numbers are the texts' first files and the language is added: 57 becomes 59 for language
       2. lab_files_pending must add it the same way, or it would wait for other files. */
    for (i = 0; i < COUNT_OF(lab_texts); i++) cdload_module.cdload_request(records_language + lab_texts[i]);
}

static int32_t lab_files_pending(void) {
    uint32_t i;
    for (i = 0; i < COUNT_OF(lab_texts); i++)
        if (cdload_module.cdload_pending(records_language + lab_texts[i]) == 1) return 1;
    return 0;
}

static const struct lab_species_row* species_row(int32_t species) {
    const struct lab_species_row* row;
    /* A row with species 0 ends the table, so species 0 can never be found. The two look-ups below
       turn a missing row into 0. */
    for (row = lab_species_table; row->species; row++)
        if (row->species == species) return row;
    return 0;
}

static int32_t lab_species_picture(int32_t species) {
    const struct lab_species_row* row = species_row(species);
    return row ? row->picture : 0;
}

static int32_t lab_species_value(int32_t species) {
    const struct lab_species_row* row = species_row(species);
    return row ? row->value : 0;
}

/* The fifth and sixth entries are null and must not be called through this table. */
const struct lab_screen_funcs screen_funcs = {lab_load_files,    lab_files_pending, window_anim_start,   window_anim_step,
                                              0,                 0,                 lab_species_picture, lab_species_value};

/* The party's members moved to the front. */
static void lab_party_compact(struct lab_main* lab) {
    int32_t from, to = 0;
    /* Compacting in place works because to never passes from, so no unread member is overwritten:
       {-1, 4, 2} becomes {4, 2, -1} with a party_count of 2. */
    for (from = 0; from < 3; from++)
        if (gamestate_data.party[from] != -1) gamestate_data.party[to++] = gamestate_data.party[from];
    lab->party_count = to;
    while (to < 3) gamestate_data.party[to++] = -1;
}

static void lab_task(struct task_object* task, void* work) {
    struct lab_main* lab = (struct lab_main*)task;
    struct task_object** places = work;
    struct sprite_object sprite;
    switch (task->state) {
    case 0:
        if (task->substate == 0) {
            screen_funcs.load_files();
            /* Leaving substate 0 keeps the load to a single run; the runs after it only poll. */
            task->next_substate(task);
        } else if (!screen_funcs.files_pending()) {
            task->next_state(task);
            lab->places = 3;
            lab_party_compact(lab);
        }
        break;
    case 1:
        if (task->substate == 0) {
            places[1] = lab_chart_new(lab);
            task->next_substate(task);
        } else if (!places[1]) {
            task->set_state(task, 3);
        }
        sprite_init(&sprite);
        sprite_bind_layer(LAB_LAYER, 7);
        sprite_set_texture(640, 256);
        sprite_draw(cdload_module.cdload_get_entry(0x2C5 << 16), 55, lab->background, lab->background);
        /* The toggle flips between 0 and 1, so the background moves on every second run. It goes
           from 0 to 95 and then wraps to 0. */
        if ((lab->toggle ^= 1) == 0) lab->background = lab->background == 95 ? 0 : lab->background + 1;
        break;
    case 3:
        gamestate_data.funcs.gamestate_set_pending_map(gamestate_data.return_map, 0);
        break;
    }
}

static struct task_object* lab_task_new(void) {
    struct lab_main* lab = (struct lab_main*)task_create(lab_task, 192, 24);
    lab->layer_key = LAB_LAYER;
    return &lab->task;
}

static void stgvxlab_scene(struct task_object* task, void* work) {
    struct task_object** places = work;
    if (task->state != 0) return;
    screen_display(0xF000, 3, LAB_LAYER);
    places[0] = lab_task_new();
    task->next_state(task);
}

PINNED_CODE(stgvxlab_entry) struct task_object* stgvxlab_entry(void) { return task_create(stgvxlab_scene, 128, 8); }
