// The triangle rasteriser: size and area tests, exact rational coverage and interpolation,
// clipping to the drawing area. Pixel rules are in pixel_pipeline.h, span loops in rasterise_span.
#pragma once
#include "runtime/gpu/gpu_state.h"

// Draws one triangle; the first vertex is the base of interpolation, and flat shading takes
// its colour. Sends a triangle event before the first pixel unless the triangle is rejected.
void gpu_draw_triangle(const gpu_raster_ctx* ctx, const gpu_vertex* a, const gpu_vertex* b,
                       const gpu_vertex* c, int gouraud);
