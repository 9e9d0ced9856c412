// The GPU core's shared state: video memory, write stamps, the drawing environment, the
// per-primitive context and the primitive hook. Command intake and pixel drawing live elsewhere.
#pragma once
#include <cstddef>
#include <cstdint>

struct state_stream;

enum : int {
    GPU_VRAM_WIDTH = 1024,
    GPU_VRAM_LINES = 1024,        // always allocated in full
    GPU_BLOCKS_PER_LINE = 16,     // one write stamp per 64-pixel block
    GPU_BLOCK_COUNT = GPU_BLOCKS_PER_LINE * GPU_VRAM_LINES,
    GPU_MAX_COMMAND_WORDS = 16,
};

// Per-primitive rasteriser context (all fields 32-bit, in this order).
struct gpu_raster_ctx {
    int32_t semi_transparent; // command bit 25
    int32_t semi_mode;        // 0-3
    int32_t tex_depth;        // 0 untextured, 1 4-bit CLUT, 2 8-bit CLUT, 3 15-bit direct
    int32_t raw_texture;      // command bit 24 on a textured primitive
    int32_t dither;           // 1 only for gouraud polygons while the dither flag is on
    int32_t gouraud;
    int32_t tpage_x, tpage_y;
    int32_t clut_x, clut_y;
    int32_t win_and_u, win_or_u, win_and_v, win_or_v;
};

// One vertex: drawing-space position (offset added), colour bytes, texture coordinates and
// the sub-pixel store's fractions (-1 when none; the software rasterisers ignore them).
struct gpu_vertex {
    int32_t x, y;
    int32_t r, g, b;
    int32_t u, v;
    int32_t sub_x, sub_y, sub_z;
};

enum gpu_prim_kind : uint32_t {
    GPU_PRIM_TRIANGLE = 0,
    GPU_PRIM_RECT = 1,
    GPU_PRIM_LINE = 2,
    GPU_PRIM_FILL = 3,
    GPU_PRIM_COPY = 4,
    GPU_PRIM_TRANSFER = 5,
    GPU_PRIM_RESET = 6,
};

// What the primitive hook receives for every primitive and VRAM operation.
struct gpu_prim_event {
    uint32_t kind;
    gpu_vertex vertex[3];
    uint32_t tex_depth, raw_texture, semi_transparent, semi_mode, gouraud, dither;
    uint32_t tpage_x, tpage_y, clut_x, clut_y;
    uint32_t win_and_u, win_or_u, win_and_v, win_or_v;
    uint32_t area_left, area_top, area_right, area_bottom;
    uint32_t mask_set, mask_check;
    uint32_t rect_x, rect_y, rect_w, rect_h, src_x, src_y;
    uint32_t fill_colour;
};

// Must not keep the pointer: the event lives on the caller's stack.
typedef void (*gpu_prim_hook)(const gpu_prim_event* event);

// The drawing environment and command state; the layout is the "gpu" state block's.
struct gpu_state {
    uint32_t draw_mode;       // low bits of GP0 0xE1 under the page mask
    uint32_t dither;
    uint32_t draw_to_display; // kept and reported only
    uint32_t win_mask_x, win_mask_y, win_offset_x, win_offset_y; // in pixels
    uint32_t area_left, area_top, area_right, area_bottom;       // inclusive
    int32_t offset_x, offset_y;
    uint16_t mask_set;        // 0 or 0x8000
    uint16_t zero0;
    uint32_t mask_check;
    uint32_t words[GPU_MAX_COMMAND_WORDS];
    uint32_t zero1;
    uint64_t word_addrs[GPU_MAX_COMMAND_WORDS]; // where each word was read from, 0 when fed singly
    uint32_t word_count;
    uint32_t word_capacity;
    uint32_t polyline;
    uint32_t xfer_remaining, xfer_x, xfer_y, xfer_w, xfer_h, xfer_index;
    uint32_t zero2;
};
static_assert(sizeof(gpu_state) == 296, "the gpu state block is 296 bytes");

extern uint16_t gpu_vram[GPU_VRAM_LINES * GPU_VRAM_WIDTH];
extern gpu_state gpu_core;
extern uint32_t gpu_block_stamp[GPU_BLOCK_COUNT];
extern uint32_t gpu_stamp_counter;   // the value every write stores into its blocks
extern uint32_t gpu_page_mask;       // 0x1FF, 0x9FF once video memory is extended
extern uint32_t gpu_height;          // active lines: 512 or 1024
extern gpu_prim_hook gpu_hook;

void gpu_set_prim_hook(gpu_prim_hook hook);
const uint32_t* gpu_block_stamps();
uint32_t gpu_next_stamp();
uint32_t gpu_stamp_epoch();
// Puts the counter where a test or tool needs it (to reach the wrap without 4 billion calls).
void gpu_set_stamp_counter(uint32_t value);
void gpu_read_env_words(uint32_t* e1, uint32_t* e3, uint32_t* e4, uint32_t* e5);
uint16_t* gpu_vram_ptr();
void gpu_enable_vram_ext();
uint32_t gpu_vram_height();
void gpu_reset_draw_state();
void gpu_reset();
void gpu_state_register(state_stream* s);
void gpu_decode_texpage(gpu_raster_ctx* ctx);
void gpu_prim_event_init(gpu_prim_event* event, uint32_t kind, const gpu_raster_ctx* ctx);

// Sends the event when a hook is set.
inline void gpu_emit(const gpu_prim_event* event) {
    if (gpu_hook) gpu_hook(event);
}

// Stamps blocks first_x >> 6 to last_x >> 6 of line y (0 <= first_x <= last_x < 1024).
inline void gpu_stamp_span(int y, int first_x, int last_x) {
    uint32_t* row = gpu_block_stamp + y * GPU_BLOCKS_PER_LINE;
    for (int b = first_x >> 6; b <= last_x >> 6; b++) row[b] = gpu_stamp_counter;
}

inline void gpu_stamp_line(int y) { gpu_stamp_span(y, 0, GPU_VRAM_WIDTH - 1); }

inline int32_t gpu_sign_extend_11(uint32_t v) {
    return (int32_t)((v & 0x7FF) ^ 0x400) - 0x400;
}
