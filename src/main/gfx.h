// The frame module: clocks, primitive buffers, drawing layers, the frame end and the vsync
// callback. A recorded stand-in until the frame module is built: it sets the display areas,
// installs the vsync callback and makes every frame last one vsync, and draws nothing.
#pragma once
#include <cstdint>

#include "runtime/psyq/libgpu_types.h"

struct gfx_layer;

enum : uint32_t { GFX_LAYERS = 30 };

struct gfx_module_record {
    void (*vsync_hook)(int32_t argument);
    int32_t vsync_hook_argument;
    int32_t frame_clock, frame_clock_accumulator;
    int32_t clock, clock_accumulator;
    int32_t frame_ticks, frame_ticks_accumulator;
    uint8_t* packet;
    uint8_t* buffers[2];
    int32_t buffer_size;
    int32_t display_index;
    int32_t drawing_index;
    disp_env display[2];
    gfx_layer* layers[GFX_LAYERS];
    int32_t keys[GFX_LAYERS];
    void (*gfx_reset)();
    void (*gfx_create_buffers)(int32_t size);
    uint8_t* (*gfx_packet_ptr)();
    void (*gfx_set_packet_ptr)(uint8_t* packet);
    void (*gfx_free_buffers)();
    void (*gfx_install_vsync_callback)();
    void (*gfx_end_frame)(int32_t run);
    gfx_layer* (*gfx_add_layer)(const vram_rect* rect, int32_t cls, int32_t key);
    int32_t (*gfx_remove_layer)(int32_t key);
    void (*gfx_init_display)(int32_t w, int32_t h, int32_t double_buffer, int32_t rgb24);
    void (*gfx_set_display_area)(int32_t x, int32_t y, int32_t w, int32_t h);
    gfx_layer* (*gfx_find_layer)(int32_t key);
    void (*gfx_move_layer)(int32_t key, int32_t target, int32_t offset);
    int32_t (*gfx_frame_clock)();
    int32_t (*gfx_clock)();
    int32_t (*gfx_frame_ticks)();
};

extern gfx_module_record gfx_module;
extern int32_t gfx_initialized;
extern int32_t gfx_frame_pending;

void gfx_reset();
void gfx_create_buffers(int32_t size);
uint8_t* gfx_packet_ptr();
void gfx_set_packet_ptr(uint8_t* packet);
void gfx_free_buffers();
void gfx_install_vsync_callback();
void gfx_end_frame(int32_t run);
gfx_layer* gfx_add_layer(const vram_rect* rect, int32_t cls, int32_t key);
int32_t gfx_remove_layer(int32_t key);
void gfx_init_display(int32_t w, int32_t h, int32_t double_buffer, int32_t rgb24);
void gfx_set_display_area(int32_t x, int32_t y, int32_t w, int32_t h);
gfx_layer* gfx_find_layer(int32_t key);
void gfx_move_layer(int32_t key, int32_t target, int32_t offset);
int32_t gfx_frame_clock();
int32_t gfx_clock();
int32_t gfx_frame_ticks();
void gfx_vsync_callback();
