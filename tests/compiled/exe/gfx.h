/* The frame: clocks in 1/60 s units (8.8), the two primitive buffers, the display and drawing
   indexes and up to 30 drawing layers under keys. */
#ifndef GFX_H
#define GFX_H
#include "console.h"

/* Shares the frame's state and its functions in one record, so callers reach both the clocks and
   the layer calls through gfx_module. The layer type stays opaque here, and only the code that
   defines it can look inside. */
enum { GFX_LAYERS = 30 };

struct gfx_layer;

struct gfx_module_record {
    /* Called on every vsync with hook_argument when not null, before any display swap, so it has
       to be short. */
    void (*vsync_hook)(int32_t argument);
    int32_t hook_argument;
    /* Each _acc member holds the 8.8 sum and its partner the whole units taken from it in
       gfx_end_frame; an _acc of 614 reads as 2. */
    int32_t frame_clock, frame_clock_acc;
    int32_t clock, clock_acc;
    int32_t frame_ticks, frame_ticks_acc;
    uint8_t *packet;
    uint8_t *buffers[2];
    int32_t buffer_size;
    int32_t display_index, drawing_index;
    int16_t displays[2][10];
    struct gfx_layer *layers[GFX_LAYERS];
    int32_t keys[GFX_LAYERS];
    void (*gfx_reset)(void);
    void (*gfx_create_buffers)(int32_t size);
    uint8_t *(*gfx_packet_ptr)(void);
    void (*gfx_set_packet_ptr)(uint8_t *packet);
    void (*gfx_free_buffers)(void);
    void (*gfx_install_vsync_callback)(void);
    void (*gfx_end_frame)(int32_t run);
    struct gfx_layer *(*gfx_add_layer)(const int16_t *rect, int32_t class_, int32_t key);
    int32_t (*gfx_remove_layer)(int32_t key);
    void (*gfx_init_display)(int32_t w, int32_t h, int32_t double_, int32_t rgb24);
    void (*gfx_set_display_area)(int32_t x, int32_t y);
    struct gfx_layer *(*gfx_find_layer)(int32_t key);
    void (*gfx_move_layer)(int32_t key, int32_t target, int32_t offset);
    int32_t (*gfx_frame_clock)(void);
    int32_t (*gfx_clock)(void);
    int32_t (*gfx_frame_ticks)(void);
};

extern struct gfx_module_record gfx_module PINNED(gfx_module);
extern int32_t gfx_initialized PINNED(gfx_initialized);
extern volatile int32_t gfx_frame_pending PINNED(gfx_frame_pending);

/* Lets one vsync pass. */
void gfx_wait(void);

#endif
