// Video memory, write stamps, the drawing environment, reset and the GPU's state blocks.
// Not for decoding commands (gp0_intake) or drawing pixels (the rasterisers).
#include "runtime/gpu/gpu_state.h"

#include <cstring>

#include "runtime/core/state_stream.h"
#include "runtime/gpu/rasterise_rect.h"

// Holds video memory and the state that commands leave behind, and keeps the write stamps that
// show which 64-pixel blocks have changed. Reset and state loading both replace memory wholesale,
// so each restamps every block and then sends a reset event to the hook. For drawing,
// gpu_decode_texpage turns the draw mode and window into a context, and gpu_prim_event_init copies
// that context, with the current area and mask settings, into an event.
uint16_t gpu_vram[GPU_VRAM_LINES * GPU_VRAM_WIDTH];
gpu_state gpu_core;
uint32_t gpu_block_stamp[GPU_BLOCK_COUNT];
uint32_t gpu_stamp_counter = 1;
uint32_t gpu_page_mask = 0x1FF;
uint32_t gpu_height = 512;
gpu_prim_hook gpu_hook;

static uint32_t stamp_epoch;

void gpu_set_prim_hook(gpu_prim_hook hook) { gpu_hook = hook; }

const uint32_t* gpu_block_stamps() { return gpu_block_stamp; }

// Returns the current stamp and moves the counter past it, so later writes carry a larger one:
// after a return of 7, a block stamped 8 or more was written since. At the wrap, blocks go to 0
// and 1 is returned, which keeps that order.
uint32_t gpu_next_stamp() {
    if (gpu_stamp_counter == 0xFFFFFFFFu) {
        // Wrap: every record of an older stamp becomes void, and consumers see a new epoch.
        gpu_tex_cache_void();
        std::memset(gpu_block_stamp, 0, sizeof gpu_block_stamp);
        stamp_epoch++;
        gpu_stamp_counter = 2;
        return 1;
    }
    return gpu_stamp_counter++;
}

uint32_t gpu_stamp_epoch() { return stamp_epoch; }

void gpu_set_stamp_counter(uint32_t value) { gpu_stamp_counter = value; }

// Packs the fields back into the layout exec_environment reads. The page mask leaves out bits 9
// and 10, so the dither and display flags never collide with the draw mode.
void gpu_read_env_words(uint32_t* e1, uint32_t* e3, uint32_t* e4, uint32_t* e5) {
    const gpu_state& g = gpu_core;
    *e1 = 0xE1000000u | g.draw_mode | g.dither << 9 | g.draw_to_display << 10;
    *e3 = 0xE3000000u | g.area_left | g.area_top << 10;
    *e4 = 0xE4000000u | g.area_right | g.area_bottom << 10;
    *e5 = 0xE5000000u | ((uint32_t)g.offset_x & 0x7FF) | (((uint32_t)g.offset_y << 11) & 0x3FF800);
}

uint16_t* gpu_vram_ptr() { return gpu_vram; }

// Bit 11 joins the page mask and selects the lower 512 lines in gpu_decode_texpage. Call it before
// loading a state that uses them: the height decides whether their block is registered, and the
// mask which draw modes pass the check.
void gpu_enable_vram_ext() {
    gpu_height = 1024;
    gpu_page_mask = 0x9FF;
}

uint32_t gpu_vram_height() { return gpu_height; }

// Zeroing the counts drops a half-collected command, an open poly-line and an open transfer, so
// the next word starts a new command. Memory, height and page mask stay as they are.
void gpu_reset_draw_state() {
    gpu_state& g = gpu_core;
    g.draw_mode = g.dither = g.draw_to_display = 0;
    g.win_mask_x = g.win_mask_y = g.win_offset_x = g.win_offset_y = 0;
    g.area_left = g.area_top = g.area_right = g.area_bottom = 0;
    g.offset_x = g.offset_y = 0;
    g.mask_set = 0;
    g.mask_check = 0;
    g.word_count = g.word_capacity = g.polyline = 0;
    g.xfer_remaining = 0;
}

static void restamp_all() {
    for (uint32_t& s : gpu_block_stamp) s = gpu_stamp_counter;
}

static void emit_reset() {
    gpu_prim_event e;
    std::memset(&e, 0, sizeof e);
    e.kind = GPU_PRIM_RESET;
    gpu_emit(&e);
}

void gpu_reset() {
    std::memset(gpu_vram, 0, sizeof gpu_vram);
    restamp_all();
    gpu_reset_draw_state();
    emit_reset();
}

// A loaded block is checked before use: its counts index the word buffer and its transfer
// width divides, so a damaged state file must not reach them.
static bool loaded_state_sound(const gpu_state& g) {
    if (g.word_capacity > GPU_MAX_COMMAND_WORDS) return false;
    // A command runs as soon as it reaches its capacity, so a waiting one holds fewer words. A
    // count of 0 is exempt because after a reset the capacity is 0 too.
    if (g.polyline ? g.word_count < 2 || g.word_count > 3 : g.word_count && g.word_count >= g.word_capacity)
        return false;
    if (g.xfer_remaining && (g.xfer_w == 0 || g.xfer_w > 1024 || g.xfer_h == 0 || g.xfer_h > 1024))
        return false;
    if (g.area_left > 1023 || g.area_right > 1023 || g.area_top > 511 || g.area_bottom > 511) return false;
    // These limits match what exec_environment can store: 31 * 8 for the window, and 11 signed
    // bits for the offset below.
    if (g.win_mask_x > 248 || g.win_mask_y > 248 || g.win_offset_x > 248 || g.win_offset_y > 248)
        return false;
    if (g.offset_x < -1024 || g.offset_x > 1023 || g.offset_y < -1024 || g.offset_y > 1023) return false;
    return (g.mask_set == 0 || g.mask_set == 0x8000) && g.mask_check <= 1 &&
           (g.draw_mode & ~gpu_page_mask) == 0;
}

// Serves both saving and loading. The extended half is a block of its own, so the first block has
// the same size, 512 * 1024 * 2 bytes, at either height.
void gpu_state_register(state_stream* s) {
    const size_t half = (size_t)512 * GPU_VRAM_WIDTH * sizeof(uint16_t);
    state_block(s, "gpu_vram", gpu_vram, half);
    if (gpu_height == 1024) state_block(s, "gpu_vram_ext", gpu_vram + 512 * GPU_VRAM_WIDTH, half);
    state_block(s, "gpu", &gpu_core, sizeof gpu_core);
    if (!state_is_loading(s)) return;
    if (!loaded_state_sound(gpu_core)) state_fail(s, "gpu state block out of range");
    // Stamps are not part of the saved blocks, so after a load every block has to count as newly
    // written.
    restamp_all();
    emit_reset();
}

// The caller sets tex_depth to 0 for untextured or non-zero for textured. Draw mode 0xB5 gives
// page x 320, page y 256, semi mode 1 and, if textured, depth 2.
void gpu_decode_texpage(gpu_raster_ctx* ctx) {
    const uint32_t m = gpu_core.draw_mode;
    ctx->tpage_x = (int32_t)(m & 0xF) * 64;
    ctx->tpage_y = (int32_t)((m >> 4) & 1) * 256 + (int32_t)((m >> 11) & 1) * 512;
    ctx->semi_mode = (int32_t)(m >> 5) & 3;
    if (ctx->tex_depth) {
        const uint32_t depth = (m >> 7) & 3;
        ctx->tex_depth = depth == 0 ? 1 : depth == 1 ? 2 : 3;
    }
    const gpu_state& g = gpu_core;
    // Masked bits of a coordinate are replaced by the offset's: with mask 24 and offset 8, u 30
    // becomes (30 & 231) | 8 = 14. A mask of 0 leaves u unchanged.
    ctx->win_and_u = (int32_t)(~g.win_mask_x & 0xFF);
    ctx->win_or_u = (int32_t)(g.win_mask_x & g.win_offset_x);
    ctx->win_and_v = (int32_t)(~g.win_mask_y & 0xFF);
    ctx->win_or_v = (int32_t)(g.win_mask_y & g.win_offset_y);
}

void gpu_prim_event_init(gpu_prim_event* event, uint32_t kind, const gpu_raster_ctx* ctx) {
    std::memset(event, 0, sizeof *event);
    event->kind = kind;
    // Zero would pass for a real fraction, so -1 marks vertices without one. The rectangle, source
    // and fill fields stay 0 for the caller to set.
    for (gpu_vertex& v : event->vertex) v.sub_x = v.sub_y = -1;
    event->tex_depth = (uint32_t)ctx->tex_depth;
    event->raw_texture = (uint32_t)ctx->raw_texture;
    event->semi_transparent = (uint32_t)ctx->semi_transparent;
    event->semi_mode = (uint32_t)ctx->semi_mode;
    event->gouraud = (uint32_t)ctx->gouraud;
    event->dither = (uint32_t)ctx->dither;
    event->tpage_x = (uint32_t)ctx->tpage_x;
    event->tpage_y = (uint32_t)ctx->tpage_y;
    event->clut_x = (uint32_t)ctx->clut_x;
    event->clut_y = (uint32_t)ctx->clut_y;
    event->win_and_u = (uint32_t)ctx->win_and_u;
    event->win_or_u = (uint32_t)ctx->win_or_u;
    event->win_and_v = (uint32_t)ctx->win_and_v;
    event->win_or_v = (uint32_t)ctx->win_or_v;
    event->area_left = gpu_core.area_left;
    event->area_top = gpu_core.area_top;
    event->area_right = gpu_core.area_right;
    event->area_bottom = gpu_core.area_bottom;
    event->mask_set = gpu_core.mask_set;
    event->mask_check = gpu_core.mask_check;
}
