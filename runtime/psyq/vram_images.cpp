// Image transfers and TIM reading. Transfers run at once through the GPU core; StoreImage
// reads video memory with the console's wrap at 512 lines and 1024 columns.
#include "runtime/psyq/vram_images.h"

#include <cstring>

#include "runtime/gpu/gp0_intake.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/vram_transfer.h"
#include "runtime/psyq/psyq_trace.h"

namespace {

int32_t limit(int32_t v, int32_t high) { return v < 0 ? 0 : v > high ? high : v; }

enum : uint32_t { TIM_ID = 0x10, TIM_HAS_CLUT = 8 };

uint32_t xy_word(int32_t x, int32_t y) { return (uint32_t)(uint16_t)y << 16 | ((uint32_t)x & 0xFFFF); }

// Sends either a GP0 fill or a drawn rectangle, depending on alignment. mode_bits is merged into
// the draw mode word that goes ahead of both.
int32_t clear(const vram_rect* r, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t mode_bits) {
    uint32_t e1, e3, e4, e5;
    gpu_read_env_words(&e1, &e3, &e4, &e5);
    const uint32_t colour = (r8 & 0xFF) | (g8 & 0xFF) << 8 | (b8 & 0xFF) << 16;
    // A width of 1024 becomes 1023, which is no multiple of 64, so a full-width clear takes the
    // rectangle path.
    const int32_t w = limit(r->w, 1023), h = limit(r->h, 511);
    const uint32_t size = (uint32_t)h << 16 | (uint32_t)w;
    // The longer path uses all eleven words: two shared ones and nine for the rectangle. Another
    // command there needs a larger array.
    uint32_t p[11];
    uint32_t n = 0;
    p[n++] = 0xE6000000u;
    p[n++] = (e1 & ~0xFFF000u) | mode_bits;
    // The fill command ignores the drawing area and offset, so this path need not touch them. It
    // works in coarse horizontal steps, so other positions and widths must be drawn as a
    // rectangle.
    if (r->x % 64 == 0 && w % 64 == 0) {
        p[n++] = 0x02000000u | colour;
        p[n++] = xy_word(r->x, r->y);
        p[n++] = size;
    } else {
        // A flat rectangle over the whole of video memory, then the saved area and offset.
        p[n++] = 0xE3000000u;
        p[n++] = 0xE4FFFFFFu;
        p[n++] = 0xE5000000u;
        p[n++] = 0x60000000u | colour;
        p[n++] = xy_word(r->x, r->y);
        p[n++] = size;
        // The words read at the start go back unchanged, so the caller's drawing area and offset
        // outlast the clear.
        p[n++] = e3;
        p[n++] = e4;
        p[n++] = e5;
    }
    gpu_write_gp0_block(p, n);
    return 0;
}

} // namespace

int32_t LoadImage(const vram_rect* r, const void* source) {
    PSYQ_TRACE("LoadImage %d,%d %dx%d from %u", r->x, r->y, r->w, r->h, (uint32_t)(uintptr_t)source);
    gpu_load_image((uint16_t)r->x, (uint16_t)r->y, (uint16_t)r->w, (uint16_t)r->h, (const uint16_t*)source);
    return 0;
}

int32_t load_image_alt(const vram_rect* r, const void* source) { return LoadImage(r, source); }

int32_t StoreImage(const vram_rect* r, void* destination) {
    PSYQ_TRACE("StoreImage %d,%d %dx%d to %u", r->x, r->y, r->w, r->h, (uint32_t)(uintptr_t)destination);
    // A negative size becomes 0 and copies nothing. The upper limits stop a copy from reading the
    // same line or column twice.
    const int32_t rows = limit(r->h, 512), columns = limit(r->w, 1024);
    auto* out = (uint8_t*)destination;
    size_t written = 0;
    for (int32_t row = 0; row < rows; row++) {
        const uint16_t* line = gpu_vram + ((r->y + row) & 511) * GPU_VRAM_WIDTH;
        for (int32_t column = 0; column < columns; column++, written++)
            memcpy(out + 2 * written, &line[(r->x + column) & 1023], 2);
    }
    // The console moves whole words: an odd count ends with a zero pixel.
    if (written % 2) memset(out + 2 * written, 0, 2);
    return 0;
}

int32_t store_image_alt(const vram_rect* r, void* destination) {
    StoreImage(r, destination);
    return 0;
}

int32_t MoveImage(const vram_rect* r, int32_t x, int32_t y) {
    PSYQ_TRACE("MoveImage %d,%d %dx%d -> %d,%d", r->x, r->y, r->w, r->h, x, y);
    // Nothing may be sent here, since the GPU's copy command takes a size of zero as the largest
    // size.
    if (r->w == 0 || r->h == 0) return -1;
    const uint32_t p[4] = {0x80000000u, xy_word(r->x, r->y), xy_word(x, y),
                           (uint32_t)(uint16_t)r->h << 16 | (uint16_t)r->w};
    gpu_write_gp0_block(p, 4);
    return 0;
}

int32_t move_image_alt(const vram_rect* r, int32_t x, int32_t y) { return MoveImage(r, x, y); }

int32_t ClearImage(const vram_rect* r, uint32_t red, uint32_t green, uint32_t blue) {
    PSYQ_TRACE("ClearImage %d,%d %dx%d rgb %u,%u,%u", r->x, r->y, r->w, r->h, red, green, blue);
    return clear(r, red, green, blue, 0);
}

int32_t ClearImage2(const vram_rect* r, uint32_t red, uint32_t green, uint32_t blue) {
    PSYQ_TRACE("ClearImage2 %d,%d %dx%d rgb %u,%u,%u", r->x, r->y, r->w, r->h, red, green, blue);
    return clear(r, red, green, blue, 0x400);
}

// ReadTIM starts at this address and reads it as 32-bit words, so the data should be word-aligned.
int32_t tim_cursor_set(const void* address) {
    psyq_gpu.tim_cursor = (const uint32_t*)address;
    return 0;
}

// The results point into the TIM data and copy nothing, so that data must outlive them. On a null
// return the cursor and out are untouched.
tim_image* ReadTIM(tim_image* out) {
    const uint32_t* at = psyq_gpu.tim_cursor;
    if (!at || at[0] != TIM_ID) return nullptr;
    const uint32_t mode = at[1];
    const uint32_t* pixel_block = at + 2;
    // An image without a palette reports null here, so nothing is left over from an earlier call
    // with the same record.
    out->crect = nullptr;
    out->caddr = nullptr;
    if (mode & TIM_HAS_CLUT) {
        out->crect = (vram_rect*)(at + 3);
        out->caddr = (uint32_t*)(at + 5);
        // A block's first word is its size in bytes, including its own 12-byte header. A 16-colour
        // palette has 12 + 32 = 44 bytes, so the pixel block starts 11 words after the palette
        // block.
        pixel_block = (const uint32_t*)((const uint8_t*)(at + 2) + at[2]);
    }
    out->mode = mode;
    out->prect = (vram_rect*)(pixel_block + 1);
    out->paddr = (uint32_t*)(pixel_block + 3);
    // Stepping over the pixel block lets repeated calls walk through TIMs stored back to back.
    psyq_gpu.tim_cursor = (const uint32_t*)((const uint8_t*)pixel_block + pixel_block[0]);
    PSYQ_TRACE("ReadTIM mode %x image %d,%d %dx%d", mode, out->prect->x, out->prect->y, out->prect->w, out->prect->h);
    return out;
}
