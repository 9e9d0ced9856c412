/* The frame's clocks, buffers, displays and layers. */
#include "gfx.h"

#include "gamestate.h"
#include "heap.h"
#include "library.h"
#include "records.h"

/* Paces the frame and keeps the layers drawn in it, reached by other code through the gfx_module
   table. gfx_vsync runs on the vertical blank, advancing the clocks and swapping the display when
   a frame is pending; gfx_end_frame raises that flag, waits for the swap, draws the layers and
   turns to the other buffer. The callback must therefore be installed before gfx_end_frame or
   gfx_wait is called, or their loops do not end. Layers sit packed from place 0 in drawing order,
   with their keys in a parallel array that must move with them. */
struct gfx_layer {
    int16_t draw_env[32];
    uint32_t *tables[2];
    int32_t length, class_;
    void (*destroy)(struct gfx_layer *layer);
    void (*draw)(struct gfx_layer *layer);
};

int32_t gfx_initialized PINNED(gfx_initialized);
/* Raised by gfx_end_frame and cleared by gfx_vsync; it is volatile because the waiting loop sees
   it change from inside the callback. */
volatile int32_t gfx_frame_pending PINNED(gfx_frame_pending);
static volatile int32_t vsync_count;

/* One vsync in 1/256 steps of a 1/60 s unit. At 50 Hz a vsync lasts 1.2 units, and 1.2 * 256 is
   about 307, so the clocks run at nearly the same speed on both rates. */
static int32_t tick_units(void) { return records_60hz ? 256 : 307; }

static void gfx_vsync(void) {
    int32_t units = tick_units();
    gfx_module.clock_acc += units;
    gfx_module.frame_ticks_acc += units;
    gamestate_data.play_acc += units;
    if (gfx_module.vsync_hook) gfx_module.vsync_hook(gfx_module.hook_argument);
    if (gfx_frame_pending) {
        /* The swap happens only here, during the blank, so a finished frame never replaces the
           shown one halfway down the screen. */
        gfx_module.display_index = gfx_module.display_index == 0;
        PutDispEnv(gfx_module.displays[gfx_module.display_index]);
    }
    gfx_frame_pending = 0;
    vsync_count++;
}

/* Compares for a change, not for a larger value, so a wrapped counter still ends the wait. */
void gfx_wait(void) {
    int32_t seen = vsync_count;
    while (vsync_count == seen) continue;
}

static int32_t gfx_remove_layer(int32_t key);

/* The first call only sets the indexes, since there is nothing to tear down. Later calls remove
   the layers and forget the buffers without freeing them, so gfx_free_buffers has to come first if
   they are still held. */
static void gfx_reset(void) {
    if (!gfx_initialized) {
        gfx_initialized = 1;
        gfx_module.display_index = 0;
        gfx_module.drawing_index = 1;
        return;
    }
    while (gfx_module.layers[0]) gfx_remove_layer(gfx_module.keys[0]);
    gfx_module.packet = 0;
    gfx_module.buffers[0] = gfx_module.buffers[1] = 0;
    gfx_module.buffer_size = 0;
    gfx_module.display_index = gfx_module.drawing_index = 0;
}

/* Both buffers are size bytes, and packets start in the one for the current drawing index, so that
   index must be set beforehand. */
static void gfx_create_buffers(int32_t size) {
    gfx_module.buffer_size = size;
    gfx_module.buffers[0] = heap_funcs.heap_alloc_top(size, 2);
    gfx_module.buffers[1] = heap_funcs.heap_alloc_top(size, 2);
    gfx_module.packet = gfx_module.buffers[gfx_module.drawing_index];
}

static uint8_t *gfx_packet_ptr(void) { return gfx_module.packet; }

static void gfx_set_packet_ptr(uint8_t *packet) { gfx_module.packet = packet; }

/* Clearing each pointer makes a second call harmless, but packet keeps its old address until it is
   set again. */
static void gfx_free_buffers(void) {
    int32_t i;
    for (i = 0; i < 2; i++) {
        if (gfx_module.buffers[i]) heap_funcs.heap_free(gfx_module.buffers[i]);
        gfx_module.buffers[i] = 0;
    }
}

static void gfx_install_vsync_callback(void) { VSyncCallback(gfx_vsync); }

static void gfx_end_frame(int32_t run) {
    int32_t i, units;
    (void)run;
    DrawSync(0);
    gfx_frame_pending = 1;
    while (gfx_frame_pending) gfx_wait();
    if (gfx_module.packet)
        for (i = 0; i < GFX_LAYERS && gfx_module.layers[i]; i++) gfx_module.layers[i]->draw(gfx_module.layers[i]);
    /* Switched only after the layers are drawn, because layer_draw picks its table by this index. */
    gfx_module.drawing_index = gfx_module.drawing_index == 0;
    units = tick_units();
    gfx_module.frame_clock_acc += units;
    gfx_module.frame_clock = gfx_module.frame_clock_acc >> 8;
    gfx_module.clock = gfx_module.clock_acc >> 8;
    gfx_module.frame_ticks = gfx_module.frame_ticks_acc >> 8;
    /* Keeps the fraction for the next frame: two vsyncs of 307 make 614, which gives 2 ticks and
       carries 102. */
    gfx_module.frame_ticks_acc &= 0xFF;
    gamestate_data.funcs.gamestate_play_time_tick();
    gfx_module.packet = gfx_module.buffers[gfx_module.drawing_index];
}

static void layer_destroy(struct gfx_layer *layer) {
    DrawSync(0);
    heap_funcs.heap_free(layer->tables[0]);
    heap_funcs.heap_free(layer->tables[1]);
}

/* Links the table's entries back to front and starts the layer's drawing from its last. */
static void layer_draw(struct gfx_layer *layer) {
    uint32_t *table = layer->tables[gfx_module.drawing_index];
    int32_t i;
    /* An entry whose low 24 bits point to the entry below is empty and takes over that entry's
       value. Walking down means each copy reads an entry not yet changed: with 3, 2 and 1 empty,
       entry 3 ends up pointing at entry 1. */
    for (i = layer->length - 1; i > 0; i--)
        if ((table[i] & 0xFFFFFF) == ((uint32_t)(uintptr_t)&table[i - 1] & 0xFFFFFF)) table[i] = table[i - 1];
    gfx_module.packet += 64;
}

/* Appends at the first empty place and returns 0 when all are taken. Keys are not checked for
   duplicates; lookups find the earliest. */
static struct gfx_layer *gfx_add_layer(const int16_t *rect, int32_t class_, int32_t key) {
    int32_t place;
    struct gfx_layer *layer;
    for (place = 0; place < GFX_LAYERS; place++)
        if (!gfx_module.layers[place]) break;
    if (place == GFX_LAYERS) return 0;
    layer = heap_funcs.heap_alloc(sizeof *layer, 2);
    SetDefDrawEnv(layer->draw_env, rect[0], rect[1], rect[2], rect[3]);
    layer->class_ = class_;
    /* A class_ of 10 gives 1024 entries, so 4096 bytes for each of the two tables. */
    layer->length = 1 << class_;
    layer->tables[0] = heap_funcs.heap_alloc_tagged(layer->length * 4, 2);
    layer->tables[1] = heap_funcs.heap_alloc_tagged(layer->length * 4, 2);
    layer->destroy = layer_destroy;
    layer->draw = layer_draw;
    gfx_module.layers[place] = layer;
    gfx_module.keys[place] = key;
    return layer;
}

/* Key 0 also matches the first empty place, which lets gfx_move_layer name the end of the list as
   its target. */
static int32_t place_of(int32_t key) {
    int32_t place;
    for (place = 0; place < GFX_LAYERS; place++) {
        if (key == 0 && !gfx_module.layers[place]) return place;
        if (gfx_module.layers[place] && gfx_module.keys[place] == key) return place;
    }
    return -1;
}

/* Closes the gap, since drawing and gfx_reset both stop at the first empty place. */
static void take_out(int32_t place) {
    for (; place + 1 < GFX_LAYERS; place++) {
        gfx_module.layers[place] = gfx_module.layers[place + 1];
        gfx_module.keys[place] = gfx_module.keys[place + 1];
    }
    gfx_module.layers[GFX_LAYERS - 1] = 0;
    gfx_module.keys[GFX_LAYERS - 1] = 0;
}

static int32_t gfx_remove_layer(int32_t key) {
    int32_t place = place_of(key);
    struct gfx_layer *layer;
    if (place < 0) return 0;
    layer = gfx_module.layers[place];
    layer->destroy(layer);
    heap_funcs.heap_free(layer);
    take_out(place);
    return 1;
}

static void gfx_init_display(int32_t w, int32_t h, int32_t double_, int32_t rgb24) {
    SetDefDispEnv(gfx_module.displays[0], 0, 0, w, h);
    if (!double_)
        SetDefDispEnv(gfx_module.displays[1], 0, 256, w, h);
    else if (!rgb24)
        SetDefDispEnv(gfx_module.displays[1], w, 0, w, h);
    else
        SetDefDispEnv(gfx_module.displays[1], 0, 0, w, h);
}

static void gfx_set_display_area(int32_t x, int32_t y) {
    int32_t i;
    for (i = 0; i < 2; i++) {
        gfx_module.displays[i][4] = (int16_t)x;
        gfx_module.displays[i][5] = (int16_t)y;
    }
}

static struct gfx_layer *gfx_find_layer(int32_t key) {
    int32_t place = place_of(key);
    return place < 0 ? 0 : gfx_module.layers[place];
}

/* The target place is found before the layer is taken out and is not adjusted after. With A, B, C
   and offset 0, moving C to A gives C, A, B, while moving A to C gives B, C, A. */
static void gfx_move_layer(int32_t key, int32_t target, int32_t offset) {
    int32_t from = place_of(key), to = place_of(target), i;
    struct gfx_layer *layer;
    if (from < 0 || to < 0) return;
    layer = gfx_module.layers[from];
    take_out(from);
    to += offset;
    if (to < 0) to = 0;
    for (i = GFX_LAYERS - 1; i > to; i--) {
        gfx_module.layers[i] = gfx_module.layers[i - 1];
        gfx_module.keys[i] = gfx_module.keys[i - 1];
    }
    gfx_module.layers[to] = layer;
    gfx_module.keys[to] = key;
}

static int32_t gfx_frame_clock(void) { return gfx_module.frame_clock; }

static int32_t gfx_clock(void) { return gfx_module.clock; }

static int32_t gfx_frame_ticks(void) { return gfx_module.frame_ticks; }

/* Members not named here start as zero: no hook, no buffers, no layers and all clocks at 0. */
struct gfx_module_record gfx_module PINNED(gfx_module) = {
    .gfx_reset = gfx_reset,
    .gfx_create_buffers = gfx_create_buffers,
    .gfx_packet_ptr = gfx_packet_ptr,
    .gfx_set_packet_ptr = gfx_set_packet_ptr,
    .gfx_free_buffers = gfx_free_buffers,
    .gfx_install_vsync_callback = gfx_install_vsync_callback,
    .gfx_end_frame = gfx_end_frame,
    .gfx_add_layer = gfx_add_layer,
    .gfx_remove_layer = gfx_remove_layer,
    .gfx_init_display = gfx_init_display,
    .gfx_set_display_area = gfx_set_display_area,
    .gfx_find_layer = gfx_find_layer,
    .gfx_move_layer = gfx_move_layer,
    .gfx_frame_clock = gfx_frame_clock,
    .gfx_clock = gfx_clock,
    .gfx_frame_ticks = gfx_frame_ticks,
};
