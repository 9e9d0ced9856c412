/* The two sprite effects of a gate exit. */
#include "field_effects.h"

/* Plays sprite animations made of several channels, each walking its own list of timed frames. The
   constructors set each channel to the first frame of its list and load the sprite bank, and the
   tasks then step and draw the channels on each run. channel_step does the timing for both
   effects. The gate effect ends when its channels have run out, while the arrival effect goes by
   elapsed ticks. */
struct effect_channel {
    const struct field_effect_frame* frame;
    int32_t left;
};

struct gate_effect {
    struct task_object task;
    int32_t x, y;
    struct effect_channel channels[4];
    struct sprite_object sprite;
    const uint8_t* bank;
};

struct arrival_effect {
    struct task_object task;
    int32_t ticks;
    const struct field_effect_frame* lists;
    struct effect_channel channels[3];
    struct sprite_object sprite;
    const uint8_t* bank;
};

/* Caps a slow frame at 4 ticks, so the gate animation slows down rather than skipping ahead. */
static int32_t frame_ticks(void) {
    int32_t t = gfx_module.gfx_frame_ticks();
    return t > 4 ? 4 : t;
}

/* Steps a channel; 0 once its list has ended. */
static int32_t channel_step(struct effect_channel* c, const struct field_effect_frame* list, int32_t ticks) {
    /* Id 255 ends a list. The channel stays on that frame, so later calls return 0 as well. */
    if (c->frame->id == 255) return 0;
    c->left -= ticks;
    /* Time left over carries into the next frame. With 1 tick left and 4 elapsed, left is -3; a
       next frame of 5 ticks makes it 2. */
    while (c->left <= 0) {
        c->frame++;
        /* Id -1 is a jump whose duration is the index of the frame to go on from, which lets a
           list loop. */
        if (c->frame->id == -1 && list) c->frame = list + c->frame->duration;
        if (c->frame->id == 255) return 0;
        c->left += c->frame->duration;
    }
    return 1;
}

static void gate_effect_task(struct task_object* task, void* work) {
    struct gate_effect* g = (struct gate_effect*)task;
    int32_t i, running = 0, ticks = frame_ticks();
    (void)work;
    for (i = 0; i < 4; i++) {
        if (!channel_step(&g->channels[i], 0, ticks)) continue;
        running = 1;
        /* Frame id 300 draws nothing but still takes up its time, so it works as a pause. */
        if (g->channels[i].frame->id != 300) sprite_draw(g->bank, g->channels[i].frame->id, g->x, g->y);
    }
    if (!running) task->set_state(task, 3);
}

struct task_object* gate_effect_new(int32_t x, int32_t y, int32_t kind) {
    struct gate_effect* g = (struct gate_effect*)task_create(gate_effect_task, sizeof *g, 0);
    int32_t i;
    g->x = x;
    g->y = y;
    for (i = 0; i < 4; i++) {
        g->channels[i].frame = gate_effect_lists[kind][i];
        /* The first frame's time is loaded here because channel_step adds a duration only on
           moving to a new frame. */
        g->channels[i].left = gate_effect_lists[kind][i][0].duration;
    }
    sprite_init(&g->sprite);
    sprite_set_texture(576, 256);
    g->bank = cdload_module.cdload_get_entry(0x1600001);
    return &g->task;
}

static void arrival_effect_task(struct task_object* task, void* work) {
    struct arrival_effect* a = (struct arrival_effect*)task;
    int32_t i, ticks = gfx_module.gfx_frame_ticks();
    (void)work;
    /* A channel's jumps count from the start of its own list, 16 frames after the previous one.
       Looping channels don't matter to the ending. */
    for (i = 0; i < 3; i++)
        if (channel_step(&a->channels[i], a->lists + 16 * i, ticks) && a->channels[i].frame->id != 300)
            sprite_draw(a->bank, a->channels[i].frame->id, 0, 0);
    a->ticks += ticks;
    /* The state test keeps a task that is already ending from being set back to 2. */
    if (a->ticks > 160 && task->state < 2) task->set_state(task, 2);
}

struct task_object* arrival_effect_new(int32_t kind) {
    struct arrival_effect* a = (struct arrival_effect*)task_create(arrival_effect_task, sizeof *a, 0);
    struct tim_object tim;
    int32_t i;
    a->lists = arrival_effect_lists[kind][0];
    for (i = 0; i < 3; i++) {
        a->channels[i].frame = arrival_effect_lists[kind][i];
        a->channels[i].left = arrival_effect_lists[kind][i][0].duration;
    }
    tim_init(&tim);
    tim_set_image_pos(640, 0);
    tim_set_palette_pos(0, 240);
    /* Entry 1 of the file is the image and entry 0, fetched below, the sprite bank. */
    tim_upload_file(cdload_module.cdload_get_entry((kind ? 0x88D : 0x88C) << 16 | 1));
    sound_module.sound_play(kind ? 0x40003 : 0x40018);
    sprite_init(&a->sprite);
    a->bank = cdload_module.cdload_get_entry((kind ? 0x88D : 0x88C) << 16);
    return &a->task;
}
