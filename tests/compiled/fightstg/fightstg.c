/* FIGHTSTG: the battle's entry and scene, a battle task that plays the opening effects, and the
   effect model's stand-in. */
#include "battle.h"

#include "screen.h"

/* Runs a short scene through a chain of tasks. The entry creates the scene task, whose first pass
   sets up the display and starts the battle task; that one spawns two opening effects, waits until
   both their slots in its work memory read null, then sets map 0x1400 as pending. Apart from this
   chain, battle_model_new creates a task that uploads a texture, counts frames and reports its end
   through a flag the caller owns. */
enum { LAYER = 0x1004, OPENING_SPRITE = 1000, OPENING_EFFECT = 39 };

struct battle_model {
    /* Must stay first, since battle_model_task casts its task_object pointer straight to
       battle_model. */
    struct task_object task;
    uint32_t model, base;
    int32_t texture_x, texture_y;
    /* Has to stay valid until the task stores 1 here, on the pass that lifts frames above 60. */
    int32_t* finished;
    int32_t frames;
};

static void battle_model_task(struct task_object* task, void* work) {
    struct battle_model* m = (struct battle_model*)task;
    (void)work;
    if (task->state == 0) {
        tim_upload_file(cdload_module.cdload_get_entry(m->base));
        task->next_state(task);
    } else if (++m->frames > 60) {
        *m->finished = 1;
        task->set_state(task, 3);
    }
}

struct task_object* battle_model_new(uint32_t model, uint32_t base, int32_t texture_x, int32_t texture_y, int32_t* finished) {
    struct battle_model* m = (struct battle_model*)task_create(battle_model_task, sizeof *m, 0);
    m->model = model;
    m->base = base;
    m->texture_x = texture_x;
    m->texture_y = texture_y;
    m->finished = finished;
    return &m->task;
}

static void battle_task(struct task_object* task, void* work) {
    static const struct battle_point centre = {0, 0, 0, 0}, level = {0, 0, 0, 0};
    struct task_object** places = work;
    switch (task->state) {
    case 0:
        places[0] = fightstg_80089BE4(OPENING_SPRITE, &centre);
        places[1] = fightstg_80089844(OPENING_EFFECT, &centre, &level);
        cdload_module.cdload_request(fightstg_800897F8(OPENING_EFFECT));
        task->next_state(task);
        break;
    case 1:
        if (!places[0] && !places[1]) task->set_state(task, 3);
        break;
    case 3:
        gamestate_data.funcs.gamestate_set_pending_map(0x1400, 0);
        break;
    }
}

static void fightstg_scene(struct task_object* task, void* work) {
    struct task_object** places = work;
    if (task->state != 0) return;
    screen_display(0x14000, 3, LAYER);
    places[0] = task_create(battle_task, 256, 4 * 8);
    task->next_state(task);
}

PINNED_CODE(fightstg_entry) struct task_object* fightstg_entry(void) { return task_create(fightstg_scene, 128, 8); }
