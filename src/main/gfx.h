// The frame module: clocks, primitive buffers, drawing layers, the frame end and the vsync
// callback. Game time is counted in 1/60 s units in 8.8 fixed point: a vsync adds 256 at 60 Hz
// and 307 at 50 Hz, so the game runs at one speed in both video modes.
#pragma once
#include <cstdint>

#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/libgpu_types.h"

enum : uint32_t { GFX_LAYERS = 30 };
enum : int32_t {
    GFX_VSYNC_UNITS_60HZ = 256, // 8.8 clock units a vsync adds
    GFX_VSYNC_UNITS_50HZ = 307,
    GFX_LIST_HEAD_KEY = 0x7FFFFFFF,
};

struct gfx_layer;
using gfx_call = void (*)(void* object, gfx_layer* layer, int32_t argument);

// One node of a layer's call list.
struct gfx_call_node {
    int32_t key;
    int32_t argument;
    gfx_call function;
    void* object;
    gfx_call_node* next;
};

// A drawing layer: its draw environment, one ordering table per drawing index, a call list
// run at the frame end, and the view and light matrices it restores before that list.
struct gfx_layer {
    draw_env env;
    ot_tag* tables[2];
    int32_t length; // 2^class entries
    int32_t cls;
    int16_t scroll[2];
    int32_t pos[2]; // 8.8
    int32_t list_capacity, list_count;
    gfx_call_node* nodes; // node 0 is the head
    int32_t view_saved, projection;
    gte_matrix view[2];
    int32_t light_saved;
    gte_matrix light[2];
    void (*set_clip_pos)(gfx_layer* layer, int32_t x, int32_t y);
    void (*set_clip_size)(gfx_layer* layer, int32_t w, int32_t h);
    void (*set_draw_offset)(gfx_layer* layer, int32_t x, int32_t y);
    void (*set_scroll)(gfx_layer* layer, int32_t x, int32_t y);
    void (*get_pos)(gfx_layer* layer, int32_t* out);
    void (*set_pos)(gfx_layer* layer, int32_t x, int32_t y);
    void (*add_pos)(gfx_layer* layer, int32_t dx, int32_t dy);
    void (*get_rect)(gfx_layer* layer, vram_rect* out);
    void (*set_background)(gfx_layer* layer, int32_t r, int32_t g, int32_t b);
    void (*draw)(gfx_layer* layer);
    void (*clear_ot)(gfx_layer* layer);
    ot_tag* (*ot_entry)(gfx_layer* layer, int32_t index);
    ot_tag* (*ot_entry_z)(gfx_layer* layer, int32_t z);
    ot_tag* (*ot_current)(gfx_layer* layer);
    int32_t (*get_class)(gfx_layer* layer);
    void (*list_create)(gfx_layer* layer, int32_t n);
    void (*list_insert)(gfx_layer* layer, gfx_call function, void* object, int32_t key, int32_t argument);
    void (*list_append)(gfx_layer* layer, gfx_call function, void* object);
    void (*list_run)(gfx_layer* layer);
    void (*apply_view)(gfx_layer* layer);
    void (*save_view)(gfx_layer* layer, int32_t flag, int32_t distance);
    void (*apply_light)(gfx_layer* layer);
    void (*save_light)(gfx_layer* layer, int32_t flag);
    void (*destroy)(gfx_layer* layer);
};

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
