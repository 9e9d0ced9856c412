/* The gauge game a map object starts. */
#include "field.h"

/* Runs a gauge that sweeps back and forth until a button stops it, then starts one of two battles
   or none, as the cell under the value says. The cells come from a packed row chosen in state 0. */
extern const uint8_t field_gauge_rows[9][13];

struct field_gauge {
    struct task_object task;
    struct task_object* player;
    const uint8_t* row;
    int32_t value, step, going_down, wait;
};

/* Cells are packed four to a byte, lowest bits first. Value 0x1200 is cell 18: byte 4, shifted by
   4, so 0xAA gives 2. */
static int32_t cell_of(const uint8_t* row, int32_t value) {
    int32_t cell = value >> 8;
    return row[cell >> 2] >> ((cell & 3) * 2) & 3;
}

static void field_gauge_task(struct task_object* task, void* work) {
    struct field_gauge* g = (struct field_gauge*)task;
    int32_t result;
    (void)work;
    switch (task->state) {
    case 0:
        /* While the counter lasts, each game uses one up and draws from rows 0 to 7. */
        if (gamestate_data.gauge_counter > 0) {
            g->row = field_gauge_rows[pad_random.pad_random_next() & 7];
            gamestate_data.gauge_counter--;
        } else {
            g->row = field_gauge_rows[8];
        }
        g->step = 256;
        task->next_state(task);
        break;
    case 1:
        if ((g->wait += gfx_module.gfx_frame_ticks()) < 90) return;
        g->value += g->going_down ? -g->step : g->step;
        /* 0x3000 is cell 48, in the last of the row's 13 bytes. */
        if (g->value >= 0x3000) g->going_down = 1;
        if (g->value <= 0) g->going_down = 0;
        if (pad_state.pad_pressed(0) & 0x2000) {
            sound_module.sound_play(0x4001B);
            task->next_state(task);
        }
        break;
    case 2:
        /* The value no longer moves; step now only times a delay of 16 to 64 runs. */
        g->step -= (pad_random.pad_random_next() & 3) ? 16 : 4;
        if (g->step > 0) return;
        result = cell_of(g->row, g->value);
        if (result == 1) {
            sound_module.sound_play(0x80045341);
            field_funcs.battle_start(4);
        } else if (result == 2) {
            field_funcs.battle_start(7);
        }
        task->set_state(task, 3);
        break;
    }
}

struct task_object* field_gauge_new(struct task_object* player) {
    struct field_gauge* g = (struct field_gauge*)task_create(field_gauge_task, sizeof *g, 0);
    g->player = player;
    /* Keeps field_objects_task from starting another gauge meanwhile. */
    field_stage_info.event_running = 1;
    return &g->task;
}
