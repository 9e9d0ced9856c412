// Fills, VRAM copies and CPU-to-VRAM transfers, every coordinate wrapping at the edges of
// video memory. Not for the intake's word collection (gp0_intake).
#include "runtime/gpu/vram_transfer.h"

#include <algorithm>
#include <cstring>

#include "runtime/gpu/gp0_intake.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/pixel_pipeline.h"

// Events of these operations carry only the fields they name; the rest, sub fields included, are 0.
static gpu_prim_event vram_event(uint32_t kind) {
    gpu_prim_event e;
    std::memset(&e, 0, sizeof e);
    e.kind = kind;
    return e;
}

void gpu_fill(uint32_t colour_word, uint32_t pos_word, uint32_t size_word) {
    // Used as a wrapping mask for line numbers, which works only while gpu_height is a power of
    // two.
    const uint32_t lines = gpu_height - 1;
    // Each 8-bit channel keeps its top 5 bits, the low byte landing in bits 0-4; bit 15 stays 0,
    // so a filled pixel has its mask bit clear.
    const uint16_t colour = (uint16_t)(((colour_word & 0xFF) >> 3) | ((colour_word >> 8 & 0xFF) >> 3) << 5 |
                                       ((colour_word >> 16 & 0xFF) >> 3) << 10);
    const uint32_t x = pos_word & 0x3F0, y = (pos_word >> 16) & lines;
    // Rounded up to whole groups of 16: 1 gives 16, 0x3F1 gives 1024, and 0 stays 0, which fills
    // nothing.
    const uint32_t width = ((size_word & 0x3FF) + 15) & ~15u;
    const uint32_t rows = (size_word >> 16) & lines;

    // Emitted before the first pixel is written, whereas gpu_copy and the transfers emit after
    // their last one.
    gpu_prim_event e = vram_event(GPU_PRIM_FILL);
    e.rect_x = x;
    e.rect_y = y;
    e.rect_w = width;
    e.rect_h = rows;
    e.fill_colour = colour;
    gpu_emit(&e);

    for (uint32_t i = 0; i < rows; i++) {
        const uint32_t line = (y + i) & lines;
        uint16_t* row = gpu_vram + line * GPU_VRAM_WIDTH;
        // x is a multiple of 16, so the run wraps at most once, at x = 1024.
        const uint32_t first = std::min<uint32_t>(width, GPU_VRAM_WIDTH - x);
        // With x = 1008 and width = 32 this writes 16 pixels at 1008 and the next call 16 at
        // column 0; without a wrap the next call gets a count of 0.
        gpu_fill_row(row + x, (int)first, colour);
        gpu_fill_row(row, (int)(width - first), colour);
        gpu_stamp_line((int)line);
    }
}

void gpu_copy(uint32_t src_word, uint32_t dst_word, uint32_t size_word) {
    const uint32_t lines = gpu_height - 1;
    const uint32_t sx = src_word & 0x3FF, sy = (src_word >> 16) & lines;
    const uint32_t dx = dst_word & 0x3FF, dy = (dst_word >> 16) & lines;
    // Subtracting 1 before masking makes a size of 0 the largest one: width 0 gives 1023 + 1 =
    // 1024, height 0 gives gpu_height.
    const uint32_t w = ((size_word - 1) & 0x3FF) + 1, h = (((size_word >> 16) - 1) & lines) + 1;
    const uint16_t mask_set = gpu_core.mask_set;
    const bool mask_check = gpu_core.mask_check != 0;
    for (uint32_t j = 0; j < h; j++) {
        const uint16_t* src = gpu_vram + ((sy + j) & lines) * GPU_VRAM_WIDTH;
        const uint32_t line = (dy + j) & lines;
        uint16_t* dst = gpu_vram + line * GPU_VRAM_WIDTH;
        // Strictly left to right: with sx = 0 and dx = 1 on the same line, pixel 0 spreads along
        // the whole run.
        for (uint32_t i = 0; i < w; i++) {
            uint16_t& p = dst[(dx + i) & 1023];
            const uint16_t s = src[(sx + i) & 1023];
            // The check looks at the destination's bit 15, not the source's, and a protected pixel
            // stays entirely as it was.
            if (!(mask_check && (p & 0x8000))) p = s | mask_set;
        }
        gpu_stamp_line((int)line);
    }

    gpu_prim_event e = vram_event(GPU_PRIM_COPY);
    e.mask_set = mask_set;
    e.mask_check = mask_check;
    e.rect_x = dx;
    e.rect_y = dy;
    e.rect_w = w;
    e.rect_h = h;
    e.src_x = sx;
    e.src_y = sy;
    gpu_emit(&e);
}

// Reads the rectangle from gpu_core, so the xfer fields must still describe the finished transfer
// when this runs.
static void emit_transfer_done(uint32_t mask_check) {
    const gpu_state& g = gpu_core;
    gpu_prim_event e = vram_event(GPU_PRIM_TRANSFER);
    e.mask_set = g.mask_set;
    e.mask_check = mask_check;
    e.rect_x = g.xfer_x;
    e.rect_y = g.xfer_y;
    e.rect_w = g.xfer_w;
    e.rect_h = g.xfer_h;
    gpu_emit(&e);
}

void gpu_begin_transfer(uint32_t pos_word, uint32_t size_word) {
    gpu_state& g = gpu_core;
    const uint32_t lines = gpu_height - 1;
    g.xfer_x = pos_word & 0x3FF;
    g.xfer_y = (pos_word >> 16) & lines;
    g.xfer_w = ((size_word - 1) & 0x3FF) + 1;
    g.xfer_h = (((size_word >> 16) - 1) & lines) + 1;
    // At least 1, since both sides are at least 1; gpu_upload_pixel counts it down to 0 to detect
    // the end.
    g.xfer_remaining = g.xfer_w * g.xfer_h;
    g.xfer_index = 0;
}

void gpu_upload_pixel(uint16_t pixel) {
    gpu_state& g = gpu_core;
    const uint32_t i = g.xfer_index++;
    // The running index is split row by row, then wrapped: with xfer_x = 1020 and xfer_w = 8,
    // index 5 lands in column 1025 & 1023 = 1 of the same line.
    const uint32_t x = (g.xfer_x + i % g.xfer_w) & 1023;
    const uint32_t y = (g.xfer_y + i / g.xfer_w) & (gpu_height - 1);
    uint16_t& dst = gpu_vram[y * GPU_VRAM_WIDTH + x];
    if (!(g.mask_check && (dst & 0x8000))) {
        dst = pixel | g.mask_set;
        // Stamps are kept per block of 64 pixels, and a pixel refused by the mask check leaves its
        // block's stamp alone.
        gpu_block_stamp[y * GPU_BLOCKS_PER_LINE + (x >> 6)] = gpu_stamp_counter;
    }
    if (--g.xfer_remaining == 0) emit_transfer_done(g.mask_check);
}

namespace {

// A picture may start at any byte of a file the game read: each pixel is read as two bytes.
uint16_t pixel_at(const uint16_t* pixels, uint32_t i) {
    uint16_t value;
    memcpy(&value, reinterpret_cast<const unsigned char*>(pixels) + 2 * (size_t)i, sizeof value);
    return value;
}

} // namespace

void gpu_load_image(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const uint16_t* pixels) {
    // The three words go through the normal command intake, and the code below relies on the xfer
    // fields it leaves behind.
    gpu_write_gp0(0xA0000000u);
    gpu_write_gp0((uint32_t)y << 16 | x);
    gpu_write_gp0((uint32_t)height << 16 | width);
    gpu_state& g = gpu_core;
    const uint32_t given = (uint32_t)width * height;
    // The bulk path reads exactly the decoded rectangle, so it runs only when that is the
    // rectangle the caller's array holds.
    if (!g.mask_check && g.xfer_index == 0 && g.xfer_remaining == given && g.xfer_w == width &&
        g.xfer_h == height) {
        const uint32_t lines = gpu_height - 1;
        for (uint32_t j = 0; j < g.xfer_h; j++) {
            const uint32_t line = (g.xfer_y + j) & lines;
            uint16_t* row = gpu_vram + line * GPU_VRAM_WIDTH;
            for (uint32_t i = 0; i < g.xfer_w; i++) row[(g.xfer_x + i) & 1023] = pixel_at(pixels, i) | g.mask_set;
            pixels += g.xfer_w;
            // A span that crosses column 1023 continues at column 0, which one first-to-last range
            // cannot express, so the whole line is stamped.
            if (g.xfer_x + g.xfer_w > GPU_VRAM_WIDTH) gpu_stamp_line((int)line);
            else gpu_stamp_span((int)line, (int)g.xfer_x, (int)(g.xfer_x + g.xfer_w - 1));
        }
        // Leaves the counters as they would stand after the last gpu_upload_pixel.
        g.xfer_index = g.xfer_w * g.xfer_h;
        g.xfer_remaining = 0;
        emit_transfer_done(0);
        return;
    }
    // The smaller count keeps reads inside the caller's array and stops xfer_remaining from being
    // decremented below 0.
    const uint32_t count = std::min(g.xfer_remaining, given);
    for (uint32_t i = 0; i < count; i++) gpu_upload_pixel(pixel_at(pixels, i));
}
