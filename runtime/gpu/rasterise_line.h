// Lines (GP0 0x40-0x5F, one segment at a time) and the line walk the hardware renderer
// shares. Not for poly-line intake, which gp0_intake does.
#pragma once
#include "runtime/gpu/gpu_state.h"

// Draws one segment; sends a line event first, even for a segment too long to draw.
void gpu_draw_line(const gpu_raster_ctx* ctx, const gpu_vertex* a, const gpu_vertex* b, int gouraud);

typedef void (*gpu_line_visitor)(void* user, int x, int y, int r, int g, int b);

// Visits the pixels gpu_draw_line would draw, in its order and with its colours, inside the
// current drawing area; mask bits are not looked at and nothing is written.
void gpu_walk_line(const gpu_vertex* a, const gpu_vertex* b, int gouraud, gpu_line_visitor visit, void* user);
