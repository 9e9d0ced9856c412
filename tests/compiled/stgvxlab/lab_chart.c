/* The skill chart: the selected creature's base species picture over the chart's panel. */
#include "lab.h"

/* Runs the chart as a task object: state 0 starts the panel's opening animation, and state 1 steps
   it and draws the species picture until pad bit 0x4000 is pressed, which plays a sound and sets
   state 3. The creature is read from the selected party slot once, at creation, so a later change
   of selection does not reach an open chart. */
struct lab_chart {
    struct task_object task;
    struct lab_main* lab;
    int32_t creature;
    struct window_anim panel;
};

static void lab_chart_draw(struct lab_chart* c) {
    struct sprite_object sprite;
    sprite_init(&sprite);
    sprite_bind_layer(LAB_LAYER, 3);
    sprite_set_texture(640, 256);
    sprite_draw(cdload_module.cdload_get_entry(0x2C5 << 16 | 1), screen_funcs.species_picture(lab_base_species[c->creature]),
                24, 40);
}

static void lab_chart_task(struct task_object* task, void* work) {
    struct lab_chart* c = (struct lab_chart*)task;
    (void)work;
    switch (task->state) {
    case 0:
        c->panel.frames = 10;
        screen_funcs.anim_start(&c->panel, 1);
        task->next_state(task);
        break;
    case 1:
        screen_funcs.anim_step(&c->panel);
        lab_chart_draw(c);
        if (pad_state.pad_pressed(0) & 0x4000) {
            sound_module.sound_play(0x800450BD);
            task->set_state(task, 3);
        }
        break;
    }
}

struct task_object* lab_chart_new(struct lab_main* lab) {
    struct lab_chart* c = (struct lab_chart*)task_create(lab_chart_task, 144, 0);
    c->lab = lab;
    /* The kind returned here indexes lab_base_species, so it must be 0 to 7. */
    c->creature = gamestate_data.funcs.gamestate_party_member_kind(lab->selected);
    return &c->task;
}
