// The TIM image object: uploads TIM images into video memory at the record's positions, one
// or every entry of a loaded data file, unpacking "RLEN" entries into a work buffer first.
// Not the drawing of what was uploaded (the sprite, card and message objects).
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/vram_images.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/heap.h"

GAME_BSS(main) tim_object* tim_module;

namespace {

enum : uint32_t {
    TIM_HEADER_BYTES = 8,
    TIM_BLOCK_HEADER_BYTES = 12,
    TIM_HAS_PALETTE = 0x08,
    TIM_DIRECT_COLOUR = 0x06, // 16- and 24-bit modes have no palette to upload
    RLEN_HEADER_BYTES = 8,    // the magic and the unpacked size
    TRANSFER_MAX_COLUMNS = 1024, // the most one transfer into video memory takes
    TRANSFER_MAX_LINES = 512,
};

enum : int32_t { RLEN_PAST_OUTPUT = -1, RLEN_PAST_INPUT = -2 };

struct tim_block {
    vram_rect rect;
    const uint8_t* data;
    uint32_t length; // the block's bytes, its header included
};

// Why a TIM's blocks cannot be uploaded, or TIM_FITS.
enum tim_fit : int32_t {
    TIM_FITS,
    TIM_PAST_BYTES, // a block runs past the TIM's bytes
    TIM_NO_AREA,    // a rectangle of no pixels or past video memory's 1024 x 512
};

// What a refusal says of the TIM's blocks.
const char* unfit_words(tim_fit fit) {
    return fit == TIM_NO_AREA ? "a block's rectangle is empty or larger than video memory"
                              : "its blocks do not fit its bytes";
}

// The block at offset of a TIM of size bytes, when its length and its rectangle fit them.
// Changed from the console, which sent any rectangle: the GPU takes a width of 0 as 1024 and a
// height of 0 as 512 and would wait for pixels never sent, taking the next packets as pixels.
tim_fit block_at(const uint8_t* tim, uint32_t size, uint32_t offset, tim_block* out) {
    if (offset > size || size - offset < TIM_BLOCK_HEADER_BYTES) return TIM_PAST_BYTES;
    out->length = le32(tim + offset);
    memcpy(&out->rect, tim + offset + 4, sizeof out->rect);
    out->data = tim + offset + TIM_BLOCK_HEADER_BYTES;
    if (out->length < TIM_BLOCK_HEADER_BYTES || out->length > size - offset) return TIM_PAST_BYTES;
    const uint16_t w = (uint16_t)out->rect.w, h = (uint16_t)out->rect.h;
    if (w == 0 || h == 0 || w > TRANSFER_MAX_COLUMNS || h > TRANSFER_MAX_LINES) return TIM_NO_AREA;
    uint64_t pixels = (uint64_t)w * h * 2;
    return pixels <= out->length - TIM_BLOCK_HEADER_BYTES ? TIM_FITS : TIM_PAST_BYTES;
}

// The palette block (when the TIM has one) and the pixel block of a TIM of size bytes.
tim_fit blocks_of(const uint8_t* tim, uint32_t size, tim_block* palette, tim_block* pixels) {
    if (size < TIM_HEADER_BYTES) return TIM_PAST_BYTES;
    uint32_t offset = TIM_HEADER_BYTES;
    *palette = {};
    if (le32(tim + 4) & TIM_HAS_PALETTE) {
        const tim_fit fit = block_at(tim, size, offset, palette);
        if (fit != TIM_FITS) return fit;
        offset += palette->length;
    }
    return block_at(tim, size, offset, pixels);
}

// Changed from the console, which trusted the blocks: a TIM whose blocks do not fit uploads
// nothing and answers why.
tim_fit upload_fitting(const uint8_t* tim, uint32_t size) {
    tim_block palette, pixels;
    const tim_fit fit = blocks_of(tim, size, &palette, &pixels);
    if (fit != TIM_FITS) return fit;
    uint32_t flag = le32(tim + 4);
    bool has_palette = (flag & TIM_HAS_PALETTE) != 0;
    tim_object* t = tim_module;
    if (has_palette && !(flag & TIM_DIRECT_COLOUR)) {
        const vram_rect to = {(int16_t)t->palette_x, (int16_t)t->palette_y, palette.rect.w, palette.rect.h};
        LoadImage(&to, palette.data);
    }
    const vram_rect to = {(int16_t)t->image_x, (int16_t)t->image_y, pixels.rect.w, pixels.rect.h};
    LoadImage(&to, pixels.data);
    t->loaded_w = pixels.rect.w;
    t->loaded_h = pixels.rect.h;
    return TIM_FITS;
}

void refuse_unfitting(int32_t file, uint32_t entry, tim_fit fit) {
    port_log("tim: file 0x%X: entry %u: %s: not uploaded", file, entry, unfit_words(fit));
}

} // namespace

int32_t tim_image_size(const uint8_t* tim, int32_t* w, int32_t* h) {
    uint32_t size = UINT32_MAX; // a TIM outside the file cache is the caller's to bound
    cdload_file_holding(tim, &size);
    tim_block palette, pixels;
    if (blocks_of(tim, size, &palette, &pixels) != TIM_FITS) return 0;
    *w = (uint16_t)pixels.rect.w;
    *h = (uint16_t)pixels.rect.h;
    return 1;
}

void tim_init(tim_object* record) {
    heap_funcs.heap_zero(record, (int32_t)sizeof *record);
    record->work_size = TIM_WORK_SIZE;
    record->tim_make_current = tim_make_current;
    record->tim_upload = tim_upload;
    record->tim_set_image_pos = tim_set_image_pos;
    record->tim_set_palette_pos = tim_set_palette_pos;
    record->tim_upload_file = tim_upload_file;
    record->tim_set_work_size = tim_set_work_size;
    tim_module = record;
}

void tim_make_current(tim_object* record) { tim_module = record; }

void tim_set_image_pos(int32_t x, int32_t y) {
    tim_module->image_x = x;
    tim_module->image_y = y;
}

void tim_set_palette_pos(int32_t x, int32_t y) {
    tim_module->palette_x = x;
    tim_module->palette_y = y;
}

void tim_set_work_size(int32_t n) { tim_module->work_size = n; }

int32_t tim_upload(const uint8_t* tim) {
    uint32_t size = UINT32_MAX; // a TIM outside the file cache is the caller's to bound
    int32_t file = cdload_file_holding(tim, &size);
    const tim_fit fit = upload_fitting(tim, size);
    if (fit == TIM_FITS) return 1;
    port_log("tim: file 0x%X: a TIM: %s: not uploaded", file, unfit_words(fit));
    return 0;
}

int32_t rlen_unpack(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
    size_t read = 0, written = 0;
    while (read < in_size) {
        uint8_t c = in[read++];
        if (c == 0) return (int32_t)written;
        size_t count = c & 0x7F;
        bool run = c >= 0x80;
        if (in_size - read < (run ? 1 : count)) return RLEN_PAST_INPUT;
        // A count of 0 writes nothing and still consumes its byte.
        size_t room = out_size - written;
        size_t n = count < room ? count : room;
        if (run) memset(out + written, in[read], n);
        else memcpy(out + written, in + read, n);
        written += n;
        read += run ? 1 : count;
        if (n < count) return RLEN_PAST_OUTPUT;
    }
    return RLEN_PAST_INPUT;
}

// Changed from the console, which trusted the file: the offset table is walked only while its
// words and offsets lie in the file, and a packed entry unpacks only up to work_size.
void tim_upload_file(const uint8_t* buffer) {
    tim_object* t = tim_module;
    auto* work = (uint8_t*)heap_funcs.heap_alloc_tagged((uint32_t)t->work_size, HEAP_TAG_SCENE);
    if (!work) {
        port_log("tim: no room for a work buffer of %d bytes", t->work_size);
        return;
    }
    uint32_t size = UINT32_MAX; // a buffer outside the file cache is the caller's to bound
    int32_t file = cdload_file_holding(buffer, &size);
    for (uint32_t k = 0;; k++) {
        if (size < 4 * k + 4) {
            port_log("tim: file 0x%X: entry %u: the offset table runs past the file", file, k);
            break;
        }
        uint32_t offset = le32(buffer + 4 * k);
        if (offset == 0) break;
        if (offset >= size) {
            port_log("tim: file 0x%X: entry %u lies outside the file", file, k);
            break;
        }
        const uint8_t* entry = buffer + offset;
        uint32_t room = size - offset;
        if (room >= RLEN_HEADER_BYTES && memcmp(entry, "RLEN", 4) == 0) {
            int32_t n = rlen_unpack(entry + RLEN_HEADER_BYTES, room - RLEN_HEADER_BYTES, work, (size_t)t->work_size);
            if (n == RLEN_PAST_OUTPUT)
                port_log("tim: file 0x%X: entry %u unpacks past the work buffer of %d bytes: not uploaded", file, k,
                         t->work_size);
            else if (n == RLEN_PAST_INPUT)
                port_log("tim: file 0x%X: entry %u: its packed stream runs past the file: not uploaded", file, k);
            else if (const tim_fit fit = upload_fitting(work, (uint32_t)n); fit != TIM_FITS)
                refuse_unfitting(file, k, fit);
        } else if (const tim_fit fit = upload_fitting(entry, room); fit != TIM_FITS) {
            refuse_unfitting(file, k, fit);
        }
        DrawSync(0);
        t->image_x += TIM_PAGE_STEP;
    }
    heap_funcs.heap_free(work);
}
