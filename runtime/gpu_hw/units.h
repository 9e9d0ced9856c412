// The hardware renderer's CPU side: the primitive hook that turns GPU events into units (draws,
// row uploads, target-to-background copies), the staging of changed video-memory rows and the
// tile map of the background. Not the device or the command buffers (device.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/gpu_hw/hw_shared.h"

enum : int32_t {
    GPU_UNIT_DRAW = 0,
    GPU_UNIT_UPLOAD = 1,
    GPU_UNIT_BACKGROUND_COPY = 2,
};

// Kinds of the rasteriser's fragment program (first component of gpu_unit_block::kind).
enum : int32_t {
    GPU_DRAW_TRIANGLE = 0,
    GPU_DRAW_RECT = 1,
    GPU_DRAW_FILL = 2,
    GPU_DRAW_COPY = 3,
    GPU_DRAW_REPAINT = 4,
};

enum : int32_t {
    GPU_TILE = 16,           // tiles of the background are 16 x 16 video-memory pixels
    GPU_TILE_COLUMNS = 96,   // 1536 pixels
    GPU_TILE_ROWS = 32,      // 512 lines
    GPU_MAX_SCALE = 8,
};

// One batched GPU command. Draws: x, y, w, h are the scissor in video-memory pixels; uploads:
// x, first row, width, row count, with `offset` the rows' place in the staging bytes; background
// copies: the rectangle, in multiples of 16.
struct gpu_unit {
    int32_t kind;
    int32_t x, y, w, h;
    uint32_t offset;
    int32_t vertex_count; // 3 triangle, 6 rectangle
    int32_t replacement_linear;
    SDL_GPUTexture* replacement;
    gpu_geometry geometry;
    gpu_unit_block block;
};

// Starts a run of the hook at `scale` for a target `width` pixels wide: every block counts as
// never staged, every tile as newer in the target, and the whole target is repainted.
void gpu_units_begin(int scale, int width);
// Frees the arrays and forgets everything.
void gpu_units_end();

// The primitive hook.
void gpu_on_prim(const gpu_prim_event* event);

// The pending units, in order, and the staged row bytes they upload from.
const gpu_unit* gpu_units();
uint32_t gpu_unit_count();
const uint8_t* gpu_staging_bytes();
size_t gpu_staging_size();
// Empties the units and the staging bytes (after they were recorded).
void gpu_units_clear();

// Rectangle of video memory cut where it wraps at x 1024 and at the active height, pieces
// below line 511 dropped or cut (the target holds lines 0..511): the number of pieces (0..4).
int gpu_split_rect(int x, int y, int width, int height, gpu_rect out[4]);
// Cut points along one axis of a copy from `src` to `dst` of `length` with wrap `wrap`:
// sorted, 0 and length included (2 to 4 points).
int gpu_split_span(int src, int dst, int length, int wrap, int out[4]);

// Stages the rows of x, y, width, height whose blocks changed since they were last staged.
void gpu_stage_vram_rows(int x, int y, int width, int height);
// The band around a target of width x height pixels that the viewport also covers, so that
// the device rasterises triangles reaching outside the target without clipping them (clipping
// moves edges off their exact positions); the viewport is at most 16384 pixels a side.
void gpu_guard_band(int width, int height, int* guard_x, int* guard_y);
