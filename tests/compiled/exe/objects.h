/* The drawing objects every stage uses: sprite and TIM image objects (one of each current),
   message windows, the full-screen fade task and the window open and close animation. */
#ifndef OBJECTS_H
#define OBJECTS_H
#include "console.h"
#include "heap.h"

struct sprite_object {
    int32_t layer_key, ot_entry;
    int32_t texture_x, texture_y, palette8_x, palette8_y;
    int32_t scale[3];
    int32_t follow_scroll;
    uint8_t colour[3];
    int32_t frame, x, y;
    const uint8_t *bank;
};

struct tim_object {
    int32_t work_size;
    int32_t image_x, image_y, palette_x, palette_y;
};

/* A window's open or close animation: value runs 0 to 4096 in frames frames. */
struct window_anim {
    int32_t frames, step, value, running;
};

struct message_window {
    struct task_object task;
    int32_t layer_key, set, x, y;
    const uint8_t *text;
    int32_t entry, visible;
    int32_t numbers[6]; /* by record: the number a text inserts there */
};

void sprite_init(struct sprite_object *sprite);
void sprite_set_texture(int32_t x, int32_t y);
void sprite_set_palette8(int32_t x, int32_t y);
void sprite_bind_layer(int32_t key, int32_t n);
void sprite_draw(const uint8_t *bank, int32_t id, int32_t x, int32_t y);

void tim_init(struct tim_object *tim);
void tim_set_image_pos(int32_t x, int32_t y);
void tim_set_palette_pos(int32_t x, int32_t y);
void tim_upload_file(const uint8_t *buffer);

struct message_window *message_open(int32_t layer_key, int32_t set, int32_t x, int32_t y);
void message_show_entry(struct message_window *window, const uint8_t *file, int32_t entry);
/* The number as the text of record n: record 0 is shown, 1 to 5 where a text inserts them. */
void message_show_number(struct message_window *window, int32_t n, int32_t value);

struct task_object *fade_new(int32_t layer_key);
void fade_start(struct task_object *fade, int32_t direction, int32_t steps);

void window_anim_start(struct window_anim *anim, int32_t open);
int32_t window_anim_step(struct window_anim *anim);

#endif
