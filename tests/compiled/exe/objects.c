/* The drawing objects, message windows, fades and window animations. */
#include "objects.h"

#include "cdload.h"
#include "library.h"
#include "sound.h"

/* Sets up sprites, image uploads, message windows, fades and window animations, mostly by
   recording values in their objects. The sprite and TIM setters act on the object last passed to
   sprite_init or tim_init, so initialise one, finish its settings, then go on to the next; that
   object must stay alive meanwhile. Windows and fades are tasks whose state advances when their
   task function runs, while a window animation moves only when its owner calls window_anim_step. */
static struct sprite_object *current_sprite;
static struct tim_object *current_tim;

void sprite_init(struct sprite_object *sprite) {
    memset(sprite, 0, sizeof *sprite);
    sprite->scale[0] = sprite->scale[1] = sprite->scale[2] = 4096;
    sprite->follow_scroll = 1;
    sprite->colour[0] = sprite->colour[1] = sprite->colour[2] = 128;
    current_sprite = sprite;
}

void sprite_set_texture(int32_t x, int32_t y) {
    current_sprite->texture_x = x;
    current_sprite->texture_y = y;
}

void sprite_set_palette8(int32_t x, int32_t y) {
    current_sprite->palette8_x = x;
    /* Stored relative to row 256, so a y of 480 is kept as 224. */
    current_sprite->palette8_y = y - 256;
}

void sprite_bind_layer(int32_t key, int32_t n) {
    current_sprite->layer_key = key;
    current_sprite->ot_entry = n;
}

/* Only records what to show: a second call replaces the first, and the bank is kept by pointer, so
   it must stay loaded. */
void sprite_draw(const uint8_t *bank, int32_t id, int32_t x, int32_t y) {
    current_sprite->bank = bank;
    current_sprite->frame = id;
    current_sprite->x = x;
    current_sprite->y = y;
}

void tim_init(struct tim_object *tim) {
    memset(tim, 0, sizeof *tim);
    tim->work_size = 43008;
    current_tim = tim;
}

void tim_set_image_pos(int32_t x, int32_t y) {
    current_tim->image_x = x;
    current_tim->image_y = y;
}

void tim_set_palette_pos(int32_t x, int32_t y) {
    current_tim->palette_x = x;
    current_tim->palette_y = y;
}

/* Every entry of a loaded file, 64 pixel units apart. */
void tim_upload_file(const uint8_t *buffer) {
    const uint32_t *offsets = (const uint32_t *)buffer;
    int16_t rectangle[4];
    uint32_t n;
    /* Word 0 is the entry count and the words after it are byte offsets from the file's start.
       With image_x 320, the third entry lands at x 448; each must supply 64 by 256 sixteen-bit
       units, or 32768 bytes. */
    for (n = 0; n < offsets[0]; n++) {
        rectangle[0] = (int16_t)(current_tim->image_x + 64 * n);
        rectangle[1] = (int16_t)current_tim->image_y;
        rectangle[2] = 64;
        rectangle[3] = 256;
        LoadImage(rectangle, (const uint32_t *)(buffer + offsets[n + 1]));
    }
}

static void message_window_task(struct task_object *task, void *work) {
    struct message_window *window = (struct message_window *)task;
    (void)work;
    /* The window waits in state 0 until message_show_entry gives it a text. */
    if (task->state == 0 && window->text) task->next_state(task);
}

struct message_window *message_open(int32_t layer_key, int32_t set, int32_t x, int32_t y) {
    struct message_window *window =
        (struct message_window *)task_create(message_window_task, sizeof(struct message_window), 6 * 8);
    window->layer_key = layer_key & 0xFFFF;
    /* Set 0 and anything above 3 fall back to set 1. */
    window->set = set >= 1 && set <= 3 ? set : 1;
    window->x = x;
    window->y = y;
    return window;
}

void message_show_entry(struct message_window *window, const uint8_t *file, int32_t entry) {
    /* A negative entry means file is itself the text. Otherwise entry 2 reads word 3, past the
       leading word, as an offset from the file's start. The text is not copied, so the file must
       outlive its display. */
    window->text = entry < 0 ? file : file + ((const uint32_t *)file)[entry + 1];
    window->entry = entry;
    window->visible = 1;
}

void message_show_number(struct message_window *window, int32_t n, int32_t value) {
    if (n >= 0 && n < 6) window->numbers[n] = value;
}

/* The task must stay the first member, because the code casts between the two pointer types. */
struct fade_task {
    struct task_object task;
    int32_t layer_key, ot_entry, direction, level, step;
};

static void fade_task(struct task_object *task, void *work) {
    struct fade_task *fade = (struct fade_task *)task;
    (void)work;
    if (task->state != 1) return;
    /* The step is added before the limits are tested; otherwise a fade would end at its own
       starting level. */
    fade->level += fade->step;
    if (fade->level <= 0 || fade->level >= 0xFF00) {
        fade->level = fade->level <= 0 ? 0 : 0xFF00;
        task->next_state(task);
    }
}

struct task_object *fade_new(int32_t layer_key) {
    struct fade_task *fade = (struct fade_task *)task_create(fade_task, sizeof(struct fade_task), 0);
    fade->layer_key = layer_key;
    return &fade->task;
}

void fade_start(struct task_object *task, int32_t direction, int32_t steps) {
    struct fade_task *fade = (struct fade_task *)task;
    task->set_state(task, 1);
    task->set_substate(task, 1);
    fade->direction = direction;
    fade->level = direction ? 0xFF00 : 0;
    /* steps must not be 0. With 16 the step is 4080 and the end comes on run 16; with 7 it is
       9325, which reaches only 65275, so an eighth run clamps it. */
    fade->step = direction ? -0xFF00 / steps : 0xFF00 / steps;
}

void window_anim_start(struct window_anim *anim, int32_t open) {
    anim->running = 1;
    if (open) {
        sound_module.sound_play(0x40019);
        anim->value = 0;
        anim->step = 4096 / anim->frames;
    } else {
        sound_module.sound_play(0x4001A);
        anim->value = 4096;
        /* Closing goes at twice the speed: with 8 frames, opening adds 512 for 8 steps and closing
           takes off 1024 for 4. frames must be set, and not 0, before the start. */
        anim->step = 2 * (-4096 / anim->frames);
    }
}

int32_t window_anim_step(struct window_anim *anim) {
    if (!anim->running) return 1;
    anim->value += anim->step;
    /* Clamping makes the last value exact when 4096 does not divide evenly, as with 10 frames,
       whose step of 409 ends on the eleventh call. */
    if (anim->value >= 4096 || anim->value <= 0) {
        anim->value = anim->value > 0 ? 4096 : 0;
        anim->running = 0;
        return 1;
    }
    return 0;
}
