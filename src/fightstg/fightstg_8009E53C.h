// The battle overlay's screen services: a 3D scene point projected onto a drawing layer, and the
// gouraud-shaded quads (opaque, or dark: subtracted from the picture) laid in front of a layer.
#pragma once
#include <cstdint>

struct gfx_layer;

enum : int32_t {
    BATTLE_QUAD_BYTES = 36,      // a gouraud-shaded quad packet
    BATTLE_DARK_QUAD_BYTES = 44, // the quad and its drawing-mode packet
};

// The routines the overlay offers the viewer and itself, in the order of its data.
struct battle_clock_funcs_record {
    void (*battle_clock_tick)();
    void (*battle_clock_set_mode)(int32_t mode);
    void (*battle_project_point)(gfx_layer* layer, const int16_t* point, int16_t* out);
    void (*battle_draw_shaded_quad)(int32_t key, int32_t depth, const int16_t* corners, const uint32_t* colours);
    void (*battle_draw_dark_quad)(int32_t key, int32_t depth, const int16_t* corners, const uint32_t* colours);
};
extern battle_clock_funcs_record battle_clock_funcs;

// Screen x, y and ordering-table depth of a point (x, y, z) of the scene on a layer with the
// geometry engine's current screen offset and projection distance.
void battle_project_point(gfx_layer* layer, const int16_t* point, int16_t* out);
// corners: four (x, y) in quad order; colours: four words, red in the low byte. The quad goes
// to the first entry of the layer's table, in front of all else on it; depth picks no entry.
void battle_draw_quad(int32_t key, int32_t depth, const int16_t* corners, const uint32_t* colours, int32_t dark);
void battle_draw_shaded_quad(int32_t key, int32_t depth, const int16_t* corners, const uint32_t* colours);
void battle_draw_dark_quad(int32_t key, int32_t depth, const int16_t* corners, const uint32_t* colours);
