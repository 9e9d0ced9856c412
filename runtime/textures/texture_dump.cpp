// Texture keys, the owner of every video-memory pixel, texture identification and the texture
// dump (PNG files and index.json). Not the texture packs, which only call the identification.
#include "runtime/textures/texture_dump.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/durable_file.h"
#include "runtime/core/host.h"
#include "runtime/core/json.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "runtime/core/sha.h"
#include "runtime/core/tick.h"
#include "runtime/core/whole_file.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/textures/png_io.h"

namespace {

// VRAM_W, IMAGE_SLOTS and CLUT_SLOTS are also used less one as bit masks, so they have to stay
// powers of two.
enum : int32_t {
    VRAM_W = GPU_VRAM_WIDTH,
    TILE_SIDE = 16, // owner ids are cleared tile by tile, only where a tile may hold some
    TILES_PER_LINE = VRAM_W / TILE_SIDE,
    TILE_COUNT = TILES_PER_LINE * (GPU_VRAM_LINES / TILE_SIDE),
    IMAGE_SLOTS = 65536,
    CLUT_SLOTS = 256,
    OVERLAYS_MAX = 8,
    OVERLAY_NAME_SIZE = 32,
    FILE_SIZE = 160,
    DIR_SIZE = 1024,
    PATH_SIZE = DIR_SIZE + FILE_SIZE + 32,
    DRAW_BOTTOM = 512, // the drawing area never reaches below line 511
};

// Ids restart at 1 after this one, so 0 keeps meaning "no owner" in the owner map.
constexpr uint32_t LAST_IMAGE_ID = 0xFFFFFFFE;
constexpr size_t INDEX_MAX_BYTES = (size_t)1 << 28;

// One upload. The full id is stored because a slot is shared by ids 65536 apart; comparing it
// tells whether the slot still describes the image asked for.
struct image_entry {
    uint32_t id;
    texture_key key;
    int32_t x, y, w, h; // video-memory pixels
};

// The pixels of an image as uploaded, kept while dumping (pixels null: a free slot).
struct kept_image {
    texture_key key;
    int32_t w, h;
    uint16_t* pixels;
};

// A cached palette key. It holds while the epoch is unchanged and no block under the palette's row
// carries a stamp later than the slot's.
struct clut_slot {
    int32_t x, y, n;
    uint32_t epoch, stamp;
    int32_t valid;
    texture_key key;
};

// One texture of the index. Image, clut, depth, width and height together are its identity; the
// place, file and first_vsync come from the first sighting, while the range, draws, semi and
// overlays build up with use.
struct texture_record {
    texture_key image, clut;
    int32_t depth, width, height;
    char file[FILE_SIZE];
    int64_t first_vsync;
    char overlays[OVERLAYS_MAX][OVERLAY_NAME_SIZE];
    int32_t overlay_count;
    int32_t vram_x, vram_y, vram_w, vram_h;
    int32_t clut_x, clut_y;
    int32_t u_min, v_min, u_max, v_max; // empty when u_max < u_min
    double draws;
    int32_t semi;
};

// Everything the tracking owns. All zero is the valid "off" state: the tables are allocated on
// demand, and texture_dump_finish frees them and returns to zero.
struct tracking_state {
    int32_t on, dumping;
    char dir[DIR_SIZE];
    uint32_t* owners; // 1024 x 1024 image ids, 0 none
    // Nonzero where a tile may hold ids. A zero must mean the tile has none, because owners_clear
    // skips it.
    uint8_t tiles[TILE_COUNT];
    uint32_t last_id;
    image_entry* images; // IMAGE_SLOTS, by id AND 0xFFFF
    kept_image* kept;
    size_t kept_count, kept_capacity;
    texture_record* records;
    size_t record_count, record_capacity;
    // Indices and not pointers, since records move when their array grows; counting from 1 lets
    // calloc's zero mean an empty slot.
    uint32_t* record_slots; // 1-based record indices
    size_t slot_capacity;
    // new_records makes the next tick write the index; any_use alone waits for
    // texture_dump_finish.
    int32_t new_records, any_use;
};

tracking_state tracking;
clut_slot clut_cache[CLUT_SLOTS];

// Callers wrap lines by masking with this value less one, which is right only for a power of two.
int32_t active_height() { return (int32_t)gpu_vram_height(); }

// Hashes the rectangle's words with SHA-1, low byte first, and takes the first 8 digest bytes as
// the key, the first byte highest. Reads wrap at both edges. The shape is not hashed: 64x1 and
// 32x2 with the same words in the same order get the same key, so the tables compare the size as
// well. w must not exceed VRAM_W, the length of the row buffer.
texture_key key_of_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    sha1_ctx ctx;
    sha1_init(&ctx);
    uint8_t row[VRAM_W * 2];
    int32_t lines = active_height();
    for (int32_t r = 0; r < h; r++) {
        const uint16_t* line = gpu_vram + (size_t)((y + r) & (lines - 1)) * VRAM_W;
        for (int32_t c = 0; c < w; c++) {
            uint16_t word = line[(x + c) & (VRAM_W - 1)];
            row[c * 2] = (uint8_t)word;
            row[c * 2 + 1] = (uint8_t)(word >> 8);
        }
        sha1_update(&ctx, row, (size_t)w * 2);
    }
    uint8_t digest[20];
    sha1_final(&ctx, digest);
    texture_key key = 0;
    for (int i = 0; i < 8; i++) key = key << 8 | digest[i];
    return key;
}

// --- owner map ---

// Clears owner ids in [x0, x1) x [y0, y1), visiting only marked tiles.
void owners_clear(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // An empty box must stop here: division rounds toward zero, so x1 = 0 would still visit tile
    // 0, and the memset length would turn negative, which is huge as a size_t.
    if (x0 >= x1 || y0 >= y1) return;
    for (int32_t ty = y0 / TILE_SIDE; ty <= (y1 - 1) / TILE_SIDE; ty++)
        for (int32_t tx = x0 / TILE_SIDE; tx <= (x1 - 1) / TILE_SIDE; tx++) {
            uint8_t* tile = &tracking.tiles[ty * TILES_PER_LINE + tx];
            if (!*tile) continue;
            int32_t left = tx * TILE_SIDE, top = ty * TILE_SIDE;
            // The part of the box inside this tile. For x from 10 to 40 the tiles get 10-16, 16-32
            // and 32-40.
            int32_t cx0 = x0 > left ? x0 : left, cx1 = x1 < left + TILE_SIDE ? x1 : left + TILE_SIDE;
            int32_t cy0 = y0 > top ? y0 : top, cy1 = y1 < top + TILE_SIDE ? y1 : top + TILE_SIDE;
            for (int32_t y = cy0; y < cy1; y++)
                memset(tracking.owners + (size_t)y * VRAM_W + cx0, 0, sizeof(uint32_t) * (size_t)(cx1 - cx0));
            // The mark goes only when the whole tile was cleared. After a partial clear ids may
            // remain outside the box, so the mark stays, at worst costing a later visit that finds
            // nothing.
            if (cx1 - cx0 == TILE_SIDE && cy1 - cy0 == TILE_SIDE) *tile = 0;
        }
}

// Gives a non-empty box, already cut at the edges, to one image. The later id replaces earlier
// ones, so an image partly uploaded over keeps only its remaining pixels.
void owners_set(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t id) {
    for (int32_t y = y0; y < y1; y++)
        for (int32_t x = x0; x < x1; x++) tracking.owners[(size_t)y * VRAM_W + x] = id;
    // Partly covered tiles are marked too; an unmarked one would keep its ids through later
    // clears.
    for (int32_t ty = y0 / TILE_SIDE; ty <= (y1 - 1) / TILE_SIDE; ty++)
        for (int32_t tx = x0 / TILE_SIDE; tx <= (x1 - 1) / TILE_SIDE; tx++) tracking.tiles[ty * TILES_PER_LINE + tx] = 1;
}

// A video-memory rectangle cut where it wraps at x 1024 and at the active height.
struct vram_pieces {
    int32_t count;
    // Half-open: x1 and y1 are one past the last pixel.
    int32_t x0[4], y0[4], x1[4], y1[4];
};

// Cuts each axis into the part up to the edge and the part that continues from 0, then combines
// them into at most four boxes. Sizes beyond the video memory are cut to it, so the pieces never
// overlap.
vram_pieces split_wrapping(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    int32_t lines = active_height();
    int32_t px = (int32_t)(x & (VRAM_W - 1)), py = (int32_t)(y & (uint32_t)(lines - 1));
    int32_t pw = w > (uint32_t)VRAM_W ? VRAM_W : (int32_t)w, ph = h > (uint32_t)lines ? lines : (int32_t)h;
    // For x 1000 and width 50 this gives 1000-1024 and 0-26. Without a wrap the second end is 0 or
    // less, and the piece is dropped below.
    int32_t xs[2][2] = {{px, px + pw < VRAM_W ? px + pw : VRAM_W}, {0, px + pw - VRAM_W}};
    int32_t ys[2][2] = {{py, py + ph < lines ? py + ph : lines}, {0, py + ph - lines}};
    vram_pieces p = {};
    for (int j = 0; j < 2; j++)
        for (int i = 0; i < 2; i++) {
            if (xs[i][1] <= xs[i][0] || ys[j][1] <= ys[j][0]) continue;
            p.x0[p.count] = xs[i][0];
            p.x1[p.count] = xs[i][1];
            p.y0[p.count] = ys[j][0];
            p.y1[p.count] = ys[j][1];
            p.count++;
        }
    return p;
}

// Clears owner ids under a drawn box (inclusive corners), cut to the drawing area and lines 0-511.
void owners_clear_drawn(int32_t left, int32_t top, int32_t right, int32_t bottom, const gpu_prim_event* e) {
    int32_t x0 = left > (int32_t)e->area_left ? left : (int32_t)e->area_left;
    int32_t y0 = top > (int32_t)e->area_top ? top : (int32_t)e->area_top;
    int32_t x1 = right < (int32_t)e->area_right ? right : (int32_t)e->area_right;
    int32_t y1 = bottom < (int32_t)e->area_bottom ? bottom : (int32_t)e->area_bottom;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > VRAM_W - 1) x1 = VRAM_W - 1;
    if (y1 > DRAW_BOTTOM - 1) y1 = DRAW_BOTTOM - 1;
    // The corners are inclusive, while owners_clear takes ends one past the last pixel.
    owners_clear(x0, y0, x1 + 1, y1 + 1);
}

// For fills and copies, which wrap at the edges where drawn primitives are cut to the drawing
// area.
void owners_clear_wrapping(const gpu_prim_event* e) {
    vram_pieces p = split_wrapping(e->rect_x, e->rect_y, e->rect_w, e->rect_h);
    for (int i = 0; i < p.count; i++) owners_clear(p.x0[i], p.y0[i], p.x1[i], p.y1[i]);
}

// --- kept pixels ---

size_t kept_index(texture_key key, int32_t w, int32_t h) {
    // Needs an allocated table: with capacity 0 the mask would have all bits set. Capacities start
    // at 1024 and double, so the mask stays valid.
    size_t mask = tracking.kept_capacity - 1;
    size_t i = (size_t)key & mask;
    // Linear probing, ending at the matching image or at the free slot where it belongs. It ends
    // because kept_add leaves at least half of the table free.
    while (tracking.kept[i].pixels &&
           (tracking.kept[i].key != key || tracking.kept[i].w != w || tracking.kept[i].h != h))
        i = (i + 1) & mask;
    return i;
}

// The kept pixels of an image of this key and size, or null. The pointer is good until the table
// next grows.
const kept_image* kept_find(texture_key key, int32_t w, int32_t h) {
    if (!tracking.kept) return nullptr;
    const kept_image* k = &tracking.kept[kept_index(key, w, h)];
    return k->pixels ? k : nullptr;
}

// Doubles the table and places the entries again, as their slots depend on the capacity. The new
// capacity must be set before kept_index is called. The pixel buffers change tables without being
// copied, so only the old array is freed.
void kept_grow() {
    size_t capacity = tracking.kept_capacity ? tracking.kept_capacity * 2 : 1024;
    kept_image* old = tracking.kept;
    size_t old_capacity = tracking.kept_capacity;
    tracking.kept = (kept_image*)calloc(capacity, sizeof(kept_image));
    if (!tracking.kept) port_fatal("textures: out of memory (%zu images)", tracking.kept_count);
    tracking.kept_capacity = capacity;
    for (size_t i = 0; i < old_capacity; i++)
        if (old[i].pixels) tracking.kept[kept_index(old[i].key, old[i].w, old[i].h)] = old[i];
    free(old);
}

// Copies an image out of video memory, so that it can still be written as a PNG after its pixels
// there are partly overwritten. An image already kept with this key and size is left alone.
void kept_add(texture_key key, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Keeps the table at most half full: at capacity 1024 the call that finds 512 images grows it.
    // This comes before the lookup, since growing would make the slot found stale.
    if (tracking.kept_count * 2 + 2 > tracking.kept_capacity) kept_grow();
    kept_image* k = &tracking.kept[kept_index(key, w, h)];
    if (k->pixels) return;
    auto* pixels = (uint16_t*)malloc(sizeof(uint16_t) * (size_t)w * (size_t)h);
    if (!pixels) port_fatal("textures: out of memory (an image of %dx%d)", w, h);
    int32_t lines = active_height();
    for (int32_t r = 0; r < h; r++)
        for (int32_t c = 0; c < w; c++)
            pixels[(size_t)r * w + c] = gpu_vram[(size_t)((y + r) & (lines - 1)) * VRAM_W + ((x + c) & (VRAM_W - 1))];
    *k = {key, w, h, pixels};
    tracking.kept_count++;
}

// --- records ---

// The slot holding the record, or the empty slot where it would go.
size_t record_slot(texture_key image, texture_key clut, int32_t depth, int32_t width, int32_t height) {
    // The loop ends only at a match or an empty slot, so the table must exist and have one free;
    // record_add sees to that by growing it in time.
    size_t mask = tracking.slot_capacity - 1;
    size_t i = (size_t)texture_key_hash(image, clut, depth, width, height) & mask;
    for (;; i = (i + 1) & mask) {
        uint32_t at = tracking.record_slots[i];
        if (!at) return i;
        const texture_record* r = &tracking.records[at - 1];
        if (r->image == image && r->clut == clut && r->depth == depth && r->width == width && r->height == height)
            return i;
    }
}

// Rebuilds the hash from the records alone, so the old slots can be freed before the new ones are
// filled.
void records_rehash(size_t capacity) {
    auto* slots = (uint32_t*)calloc(capacity, sizeof(uint32_t));
    if (!slots) port_fatal("textures: out of memory (%zu keys)", tracking.record_count);
    free(tracking.record_slots);
    tracking.record_slots = slots;
    tracking.slot_capacity = capacity;
    for (size_t k = 0; k < tracking.record_count; k++) {
        const texture_record* r = &tracking.records[k];
        tracking.record_slots[record_slot(r->image, r->clut, r->depth, r->width, r->height)] = (uint32_t)(k + 1);
    }
}

// Null when the key is unknown. The result points into the records array, so it must not be held
// across a record_add, which may move it.
texture_record* record_find(texture_key image, texture_key clut, int32_t depth, int32_t width, int32_t height) {
    if (!tracking.record_slots) return nullptr;
    uint32_t at = tracking.record_slots[record_slot(image, clut, depth, width, height)];
    return at ? &tracking.records[at - 1] : nullptr;
}

// A new zeroed record with its keys, entered in the hash.
texture_record* record_add(texture_key image, texture_key clut, int32_t depth, int32_t width, int32_t height) {
    // The caller has already checked with record_find that the key is absent; a second record with
    // the same key would take over the first one's slot.
    if (tracking.record_count == tracking.record_capacity) {
        size_t capacity = tracking.record_capacity ? tracking.record_capacity * 2 : 1024;
        auto* grown = (texture_record*)realloc(tracking.records, capacity * sizeof(texture_record));
        if (!grown) port_fatal("textures: out of memory (%zu keys)", tracking.record_count);
        tracking.records = grown;
        tracking.record_capacity = capacity;
    }
    // Keeps the hash about half full at most: with 4096 slots it grows once 2047 records exist. It
    // runs before the count goes up, so the rehash does not see the unfinished record.
    if ((tracking.record_count + 1) * 2 + 2 > tracking.slot_capacity)
        records_rehash(tracking.slot_capacity ? tracking.slot_capacity * 2 : 4096);
    texture_record* r = &tracking.records[tracking.record_count++];
    *r = {};
    r->image = image;
    r->clut = clut;
    r->depth = depth;
    r->width = width;
    r->height = height;
    // A maximum of -1 under a minimum of 0 marks the texel range as empty until the first use.
    r->u_max = r->v_max = -1;
    // The count was raised above, so it is now this record's index counted from 1.
    tracking.record_slots[record_slot(image, clut, depth, width, height)] = (uint32_t)tracking.record_count;
    return r;
}

// Adds a name once; past OVERLAYS_MAX further names are dropped.
void record_add_overlay(texture_record* r, const char* name) {
    for (int32_t i = 0; i < r->overlay_count; i++)
        if (strcmp(r->overlays[i], name) == 0) return;
    if (r->overlay_count < OVERLAYS_MAX) snprintf(r->overlays[r->overlay_count++], OVERLAY_NAME_SIZE, "%s", name);
}

// --- PNG files ---

uint32_t colour_rgba(uint16_t word) {
    // Five bits become eight by repeating the top three at the bottom, so 0 stays 0, 16 becomes
    // 132 and 31 becomes 255.
    uint32_t r = word & 31, g = word >> 5 & 31, b = word >> 10 & 31;
    // Only the all-zero word is fully transparent. Bit 15 gives alpha 128, so 0x8000 is
    // half-transparent black and not a hole.
    uint32_t a = word == 0 ? 0 : (word & 0x8000) ? 128 : 255;
    return (r << 3 | r >> 2) | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2) << 16 | a << 24;
}

// Written byte by byte, so the order R, G, B, A does not depend on the host's byte order.
void put_rgba(uint8_t* out, uint16_t word) {
    uint32_t c = colour_rgba(word);
    out[0] = (uint8_t)c;
    out[1] = (uint8_t)(c >> 8);
    out[2] = (uint8_t)(c >> 16);
    out[3] = (uint8_t)(c >> 24);
}

// Writes one texture as a PNG from its kept pixels. A failure is only logged: the record stays in
// the index and the dump goes on.
void dump_png(const texture_record* r, const kept_image* kept) {
    char path[PATH_SIZE];
    snprintf(path, sizeof path, "%s/%s", tracking.dir, r->file);
    // The name carries the keys, depth and size, so an existing file is taken as this texture and
    // is not written again by later runs.
    if (access(path, F_OK) == 0) return;
    char folder[PATH_SIZE];
    // The path cut at its last slash gives the overlay's folder, which has to exist before the PNG
    // can be created.
    snprintf(folder, sizeof folder, "%s", path);
    *strrchr(folder, '/') = 0;
    if (sys_make_dirs(folder) != 0) {
        port_log("textures: %s: %s", folder, strerror(errno));
        return;
    }
    char err[256];
    int ok;
    if (r->depth == 15) {
        auto* rgba = (uint8_t*)malloc((size_t)r->width * (size_t)r->height * 4);
        if (!rgba) port_fatal("textures: out of memory (an image of %dx%d)", r->width, r->height);
        for (size_t i = 0; i < (size_t)r->width * (size_t)r->height; i++) put_rgba(rgba + i * 4, kept->pixels[i]);
        ok = png_write_rgba(path, rgba, r->width, r->height, err, sizeof err);
        free(rgba);
    } else {
        // s is the shift from texels to words: four 4-bit texels or two 8-bit ones share a word.
        int32_t s = r->depth == 4 ? 2 : 1, colours = r->depth == 4 ? 16 : 256;
        uint32_t index_mask = (uint32_t)colours - 1;
        auto* indices = (uint8_t*)malloc((size_t)r->width * (size_t)r->height);
        if (!indices) port_fatal("textures: out of memory (an image of %dx%d)", r->width, r->height);
        for (int32_t i = 0; i < r->height; i++)
            for (int32_t j = 0; j < r->width; j++) {
                // Texels are packed from the low bits up. At depth 4, column 6 is in word 1 with a
                // shift of 4 * (6 & 3) = 8, so its index is bits 8-11.
                uint16_t word = kept->pixels[(j >> s) + (size_t)i * kept->w];
                int32_t shift = r->depth * (j & ((1 << s) - 1));
                indices[(size_t)i * r->width + j] = (uint8_t)((word >> shift) & index_mask);
            }
        // The kept pixels hold only indices, so the colours come from video memory as it is now.
        // This must therefore run while the draw that named the palette is being noted, before a
        // later upload replaces it.
        uint8_t palette[256 * 4];
        for (int32_t k = 0; k < colours; k++)
            put_rgba(palette + k * 4, gpu_vram[(size_t)r->clut_y * VRAM_W + ((r->clut_x + k) & (VRAM_W - 1))]);
        ok = png_write_indexed(path, indices, r->width, r->height, palette, colours, err, sizeof err);
        free(indices);
    }
    if (!ok) port_log("textures: %s: %s", path, err);
}

// --- identification and use ---

const char* overlay_name_now() {
    const overlay_desc* d = overlay_current(1);
    // The name becomes the folder of a new texture's file, so there must always be one.
    return d && d->name ? d->name : "main";
}

// Records one draw with an identified texture; the first draw with a key also creates its record
// and PNG.
void dump_use(const gpu_prim_event* e, const texture_identified* t) {
    const char* overlay = overlay_name_now();
    // Makes the range relative to the image instead of the texture page: with origin_u 64, texel
    // 80 of the page is column 16 of the PNG.
    int32_t u0 = t->u_min - t->origin_u, v0 = t->v_min - t->origin_v;
    int32_t u1 = t->u_max - t->origin_u, v1 = t->v_max - t->origin_v;
    texture_record* r = record_find(t->image, t->clut, t->depth, t->width, t->height);
    if (!r) {
        r = record_add(t->image, t->clut, t->depth, t->width, t->height);
        // Direct colour has no palette, so its file name leaves the palette key out.
        if (t->depth == 15)
            snprintf(r->file, FILE_SIZE, "%s/%016" PRIx64 "-15bpp-%dx%d.png", overlay, t->image, t->width, t->height);
        else
            snprintf(r->file, FILE_SIZE, "%s/%016" PRIx64 "-%016" PRIx64 "-%dbpp-%dx%d.png", overlay, t->image, t->clut,
                     t->depth, t->width, t->height);
        r->first_vsync = port_frames;
        r->vram_x = t->vram_x;
        r->vram_y = t->vram_y;
        // Width in video-memory pixels, the unit of the kept images: 256 texels take 64 at depth 4
        // and 128 at depth 8.
        r->vram_w = t->depth == 4 ? t->width / 4 : t->depth == 8 ? t->width / 2 : t->width;
        r->vram_h = t->height;
        r->clut_x = (int32_t)e->clut_x;
        r->clut_y = (int32_t)e->clut_y;
        // Images uploaded while only tracking was on have owners but no kept pixels; they get a
        // record without a PNG.
        const kept_image* kept = kept_find(t->image, r->vram_w, r->vram_h);
        if (kept) dump_png(r, kept);
        tracking.new_records = 1;
    }
    // A new record's range, or one read back empty from an earlier index, starts here.
    if (r->u_max < r->u_min) {
        r->u_min = u0;
        r->v_min = v0;
        r->u_max = u1;
        r->v_max = v1;
    } else {
        if (u0 < r->u_min) r->u_min = u0;
        if (v0 < r->v_min) r->v_min = v0;
        if (u1 > r->u_max) r->u_max = u1;
        if (v1 > r->v_max) r->v_max = v1;
    }
    r->draws += 1;
    if (e->semi_transparent) r->semi = 1;
    record_add_overlay(r, overlay);
    tracking.any_use = 1;
}

// Registers an upload as a new image: hashes it, gives it the next id and makes it the owner of
// its pixels. The key is read from video memory, so the words must already be there.
void note_transfer(const gpu_prim_event* e) {
    int32_t lines = active_height();
    int32_t w = e->rect_w > (uint32_t)VRAM_W ? VRAM_W : (int32_t)e->rect_w;
    int32_t h = e->rect_h > (uint32_t)lines ? lines : (int32_t)e->rect_h;
    if (w < 1 || h < 1) return;
    int32_t x = (int32_t)(e->rect_x & (VRAM_W - 1)), y = (int32_t)(e->rect_y & (uint32_t)(lines - 1));
    texture_key key = key_of_rect(x, y, w, h);
    // Goes from the last id to 1, skipping 0.
    tracking.last_id = tracking.last_id >= LAST_IMAGE_ID ? 1 : tracking.last_id + 1;
    uint32_t id = tracking.last_id;
    // Replaces whatever image held the slot; texture_identify notices that by the id.
    tracking.images[id & (IMAGE_SLOTS - 1)] = {id, key, x, y, w, h};
    vram_pieces p = split_wrapping((uint32_t)x, (uint32_t)y, (uint32_t)w, (uint32_t)h);
    for (int i = 0; i < p.count; i++) owners_set(p.x0[i], p.y0[i], p.x1[i], p.y1[i], id);
    if (tracking.dumping) kept_add(key, x, y, w, h);
}

int32_t min3(int32_t a, int32_t b, int32_t c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
int32_t max3(int32_t a, int32_t b, int32_t c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }

// Takes ownership away from what a primitive draws over, using its bounding box. Pixels in the box
// but outside a triangle or line lose their owner too, which can leave an image unidentified but
// cannot leave drawn pixels counted as part of it. A rectangle of width 0 gives right = left - 1
// and clears nothing.
void note_drawn(const gpu_prim_event* e) {
    const gpu_vertex* v = e->vertex;
    if (e->kind == GPU_PRIM_TRIANGLE)
        owners_clear_drawn(min3(v[0].x, v[1].x, v[2].x), min3(v[0].y, v[1].y, v[2].y), max3(v[0].x, v[1].x, v[2].x),
                           max3(v[0].y, v[1].y, v[2].y), e);
    else if (e->kind == GPU_PRIM_RECT)
        owners_clear_drawn((int32_t)e->rect_x, (int32_t)e->rect_y, (int32_t)(e->rect_x + e->rect_w) - 1,
                           (int32_t)(e->rect_y + e->rect_h) - 1, e);
    else
        owners_clear_drawn(v[0].x < v[1].x ? v[0].x : v[1].x, v[0].y < v[1].y ? v[0].y : v[1].y,
                           v[0].x > v[1].x ? v[0].x : v[1].x, v[0].y > v[1].y ? v[0].y : v[1].y, e);
}

// A texel range of one axis; the texture window, when active there, replaces it with the
// texels (c AND win_and) OR win_or can reach: c's bits under win_and vary, the others are
// win_or's, so the range is win_or .. win_or OR win_and. Deliberately not win_or OR (NOT
// win_and), which varies the bits the window fixes: that range runs past the window's texels,
// so a sprite drawn through a window from a small upload would be neither identified nor dumped.
void axis_range(int32_t* lo, int32_t* hi, uint32_t win_and, uint32_t win_or) {
    // An AND of 255 with an OR of 0 means no window. With an AND of 31 and an OR of 64 the range
    // is 64 to 95.
    if (win_and != 255 || win_or != 0) {
        *lo = (int32_t)win_or;
        *hi = (int32_t)((win_or | win_and) & 0xFF);
    }
    // A range leaving 0-255 wraps within the page, so it is widened to the whole axis. The image
    // then has to own all of that to be identified.
    if (*lo < 0 || *hi > 255 || *hi < *lo) {
        *lo = 0;
        *hi = 255;
    }
}

// --- index file ---

void index_path(char* out, size_t size) { snprintf(out, size, "%s/index.json", tracking.dir); }

// Writes the whole index from the records through a temporary file, which durable_commit puts in
// place. Missing fields and defaults must match what index_take accepts.
void index_write() {
    char final_path[PATH_SIZE];
    index_path(final_path, sizeof final_path);
    // Cleared up front. A failure sets only any_use again, so the tick does not retry.
    tracking.new_records = tracking.any_use = 0;
    durable_file out;
    if (durable_open(&out, final_path, 0666) != DURABLE_OK) {
        port_log("textures: cannot write %s", out.temp);
        tracking.any_use = 1;
        return;
    }
    FILE* f = out.out;
    fputs("{\n  \"schema\": 1,\n  \"textures\": [", f);
    for (size_t k = 0; k < tracking.record_count; k++) {
        const texture_record* r = &tracking.records[k];
        int cluts = r->depth != 15;
        fprintf(f, "%s\n    { \"file\": ", k ? "," : "");
        port_json_write_string(f, r->file);
        fprintf(f, ", \"image\": \"%016" PRIx64 "\"", r->image);
        if (cluts) fprintf(f, ", \"clut\": \"%016" PRIx64 "\"", r->clut);
        fprintf(f, ", \"depth\": %d, \"size\": [%d, %d], \"first_vsync\": %" PRId64 ", \"overlays\": [", r->depth,
                r->width, r->height, r->first_vsync);
        for (int32_t i = 0; i < r->overlay_count; i++) {
            if (i) fputs(", ", f);
            port_json_write_string(f, r->overlays[i]);
        }
        fprintf(f, "], \"vram\": [%d, %d, %d, %d]", r->vram_x, r->vram_y, r->vram_w, r->vram_h);
        if (cluts) fprintf(f, ", \"clut_xy\": [%d, %d]", r->clut_x, r->clut_y);
        fprintf(f, ", \"uv\": [%d, %d, %d, %d], \"draws\": %.0f, \"semi\": %s }", r->u_min, r->v_min, r->u_max, r->v_max,
                r->draws, r->semi ? "true" : "false");
    }
    fputs("\n  ]\n}\n", f);
    if (durable_commit(&out) != DURABLE_OK) {
        port_log("textures: cannot write %s", final_path);
        tracking.any_use = 1; // tried again at exit, not every vsync
    }
}

// A JSON number that fits an int32 (fractions cut).
int number_i32(const json_node* n, int32_t* out) {
    // Written as a negated range test so that NaN is refused too; converting a number outside the
    // range would be undefined.
    if (!n || n->kind != JSON_NUMBER || !(n->number >= -2147483648.0 && n->number <= 2147483647.0)) return 0;
    *out = (int32_t)n->number;
    return 1;
}

// Up to count numbers of an array of exactly count members; 0 when it is not one.
int numbers_i32(const json_node* array, int32_t* out, size_t count) {
    // On 0 some of out may already be filled, so callers use it only on 1.
    if (!array || array->kind != JSON_ARRAY || array->count != count) return 0;
    for (size_t i = 0; i < count; i++)
        if (!number_i32(&array->children[i], &out[i])) return 0;
    return 1;
}

// A missing key reads as 0, which is also the palette key texture_identify gives to direct colour,
// so such records are found again.
texture_key hex_key(const json_node* n) { return n && n->kind == JSON_STRING ? strtoull(n->string, nullptr, 16) : 0; }

// Turns one index entry into a record. File, image, depth and size are required and an entry
// without them is skipped; the other fields keep their zeroed or empty defaults.
void index_take(const json_node* item) {
    const json_node* file = port_json_get(item, "file");
    const json_node* image = port_json_get(item, "image");
    int32_t depth, size[2];
    if (!file || file->kind != JSON_STRING || strlen(file->string) >= FILE_SIZE || !image ||
        image->kind != JSON_STRING || !number_i32(port_json_get(item, "depth"), &depth) ||
        !numbers_i32(port_json_get(item, "size"), size, 2))
        return;
    texture_key key = hex_key(image), clut = hex_key(port_json_get(item, "clut"));
    // For a repeated key the first entry wins, and record_add needs the key to be absent.
    if (record_find(key, clut, depth, size[0], size[1])) return;
    texture_record* r = record_add(key, clut, depth, size[0], size[1]);
    snprintf(r->file, FILE_SIZE, "%s", file->string);
    const json_node* first = port_json_get(item, "first_vsync");
    // The bound lies just under the largest int64, so the conversion cannot overflow.
    if (first && first->kind == JSON_NUMBER && first->number >= 0 && first->number < 9.2e18)
        r->first_vsync = (int64_t)first->number;
    const json_node* draws = port_json_get(item, "draws");
    if (draws && draws->kind == JSON_NUMBER) r->draws = draws->number;
    const json_node* semi = port_json_get(item, "semi");
    r->semi = semi && semi->kind == JSON_BOOLEAN && semi->boolean;
    int32_t vram[4], clut_xy[2], uv[4];
    if (numbers_i32(port_json_get(item, "vram"), vram, 4)) {
        r->vram_x = vram[0];
        r->vram_y = vram[1];
        r->vram_w = vram[2];
        r->vram_h = vram[3];
    }
    if (numbers_i32(port_json_get(item, "clut_xy"), clut_xy, 2)) {
        r->clut_x = clut_xy[0];
        r->clut_y = clut_xy[1];
    }
    // Without a range the record keeps its empty one, and the next draw starts it.
    if (numbers_i32(port_json_get(item, "uv"), uv, 4)) {
        r->u_min = uv[0];
        r->v_min = uv[1];
        r->u_max = uv[2];
        r->v_max = uv[3];
    }
    const json_node* overlays = port_json_get(item, "overlays");
    for (size_t i = 0; overlays && overlays->kind == JSON_ARRAY && i < overlays->count; i++)
        if (overlays->children[i].kind == JSON_STRING && r->overlay_count < OVERLAYS_MAX)
            snprintf(r->overlays[r->overlay_count++], OVERLAY_NAME_SIZE, "%s", overlays->children[i].string);
}

// Brings earlier dumps' records back, so their textures are not new again and their draws go on
// counting. No file is a normal first run; one that cannot be read or parsed is logged and leaves
// no records.
void index_read() {
    char path[PATH_SIZE];
    index_path(path, sizeof path);
    if (access(path, F_OK) != 0) return;
    size_t length = 0;
    char* text = nullptr;
    if (whole_file_read(path, INDEX_MAX_BYTES, &text, &length) != WHOLE_FILE_OK || length == 0) {
        free(text);
        port_log("textures: %s: unreadable; started over", path);
        return;
    }
    char err[256];
    json_node* root = port_json_parse(text, length, err, sizeof err);
    free(text);
    if (!root) {
        port_log("textures: %s: %s; started over", path, err);
        return;
    }
    const json_node* list = port_json_get(root, "textures");
    if (!list || list->kind != JSON_ARRAY) {
        port_log("textures: %s: %s; started over", path, "no \"textures\" list");
    } else {
        for (size_t i = 0; i < list->count; i++) index_take(&list->children[i]);
        port_log("textures: %s: %zu keys from earlier dumps", path, tracking.record_count);
    }
    port_json_free(root);
}

// Shared by the dump and plain tracking, whichever starts first; a second call changes nothing.
// The owner map starts empty, so images uploaded earlier stay unidentified until they are uploaded
// again.
void tracking_begin() {
    if (tracking.on) return;
    // Sized for GPU_VRAM_LINES and not the active height, so a change of the active height needs
    // no new allocation.
    tracking.owners = (uint32_t*)calloc((size_t)VRAM_W * GPU_VRAM_LINES, sizeof(uint32_t));
    tracking.images = (image_entry*)calloc(IMAGE_SLOTS, sizeof(image_entry));
    if (!tracking.owners || !tracking.images) port_fatal("textures: out of memory (%zu images)", (size_t)IMAGE_SLOTS);
    tracking.on = 1;
    // With the hardware renderer its hook calls the note itself.
    if (!gpu_hook) gpu_set_prim_hook(texture_dump_note);
}

} // namespace

// Key of the n palette words at x, y, hashed again only when they may have changed. Every place in
// the cache holds one palette, and a different one landing there replaces it.
texture_key texture_key_clut(int32_t x, int32_t y, int32_t n) {
    clut_slot* slot = &clut_cache[(x * 7 + y * 13 + n) & (CLUT_SLOTS - 1)];
    uint32_t epoch = gpu_stamp_epoch();
    if (slot->valid && slot->x == x && slot->y == y && slot->n == n && slot->epoch == epoch) {
        const uint32_t* row = gpu_block_stamps() + (size_t)(y & (GPU_VRAM_LINES - 1)) * GPU_BLOCKS_PER_LINE;
        // Stamps cover blocks of 64 pixels, 16 to a line. A palette at x 1008 with 256 words
        // starts in block 15 and ends in block 3.
        int32_t last = ((x + n - 1) >> 6) & 15;
        int fresh = 1;
        // Walks round the line's end, here 15, 0, 1, 2, 3. The test for the last block sits
        // inside, because comparing b <= last would fail on such a wrap.
        for (int32_t b = (x >> 6) & 15;; b = (b + 1) & 15) {
            if (row[b] > slot->stamp) fresh = 0;
            if (b == last) break;
        }
        if (fresh) return slot->key;
    }
    // The stamp is taken before hashing, so a later write gets a higher one. The epoch is read
    // again afterwards, in case taking the stamp began a new one.
    uint32_t stamp = gpu_next_stamp();
    *slot = {x, y, n, gpu_stamp_epoch(), stamp, 1, key_of_rect(x, y, n, 1)};
    return slot->key;
}

uint64_t texture_key_hash(texture_key image, texture_key clut, int32_t depth, int32_t width, int32_t height) {
    uint64_t h = (uint64_t)(uint32_t)height ^ image * 0x9E3779B97F4A7C15ull ^ clut ^ (uint64_t)(uint32_t)depth << 56 ^
                 (uint64_t)(uint32_t)width << 32;
    // Tables use only the low bits, while the width sits from bit 32 up; the fold brings that bit
    // down to bit 3.
    return h >> 29 ^ h;
}

// Finds the one uploaded image that owns every video-memory pixel the primitive's texel range
// touches. Texels from two images, or from pixels drawn over since, give 0. out is written only on
// success.
int texture_identify(const gpu_prim_event* e, texture_identified* out) {
    if (!tracking.on || e->tex_depth < 1 || e->tex_depth > 3) return 0;
    if (e->kind != GPU_PRIM_TRIANGLE && e->kind != GPU_PRIM_RECT) return 0;
    const gpu_vertex* v = e->vertex;
    int32_t u0, u1, v0, v1;
    if (e->kind == GPU_PRIM_TRIANGLE) {
        u0 = min3(v[0].u, v[1].u, v[2].u);
        u1 = max3(v[0].u, v[1].u, v[2].u);
        v0 = min3(v[0].v, v[1].v, v[2].v);
        v1 = max3(v[0].v, v[1].v, v[2].v);
        // The last texel column and row of a triangle are not sampled.
        if (u1 != u0) u1--;
        // Equal coordinates are left alone, as a range of one texel must not become empty.
        if (v1 != v0) v1--;
    } else {
        u0 = v[0].u;
        v0 = v[0].v;
        u1 = u0 + (int32_t)e->rect_w - 1;
        v1 = v0 + (int32_t)e->rect_h - 1;
    }
    // The window has to be applied before the owner lookup, since it decides which texels are
    // really read.
    axis_range(&u0, &u1, e->win_and_u, e->win_or_u);
    axis_range(&v0, &v1, e->win_and_v, e->win_or_v);
    int32_t s = e->tex_depth == 1 ? 2 : e->tex_depth == 2 ? 1 : 0;
    // The owner of the first texel is the candidate; most of the work is skipped when it has none.
    uint32_t id = tracking.owners[((e->tpage_y + (uint32_t)v0) & 1023) * VRAM_W + ((e->tpage_x + (uint32_t)(u0 >> s)) & 1023)];
    if (!id) return 0;
    // Steps by words and not texels, as owners are kept per word: texels 0-63 at 4 bits are 16
    // columns.
    for (int32_t tv = v0; tv <= v1; tv++) {
        const uint32_t* row = tracking.owners + (size_t)((e->tpage_y + (uint32_t)tv) & 1023) * VRAM_W;
        for (int32_t c = u0 >> s; c <= u1 >> s; c++)
            if (row[(e->tpage_x + (uint32_t)c) & 1023] != id) return 0;
    }
    const image_entry* entry = &tracking.images[id & (IMAGE_SLOTS - 1)];
    // Ids 5 and 65541 share slot 5. If the newer image took it, the older one's pixels can no
    // longer be named.
    if (entry->id != id) return 0;
    int32_t lines = active_height();
    // Distance from the page to the image, modulo 1024; the sign is restored below.
    int32_t dx = (int32_t)(((uint32_t)entry->x - e->tpage_x) & 0x3FF);
    out->image = entry->key;
    out->depth = s == 2 ? 4 : s == 1 ? 8 : 15;
    out->width = entry->w * (1 << s);
    out->height = entry->h;
    // Reads the 10 bits as signed. An image at x 320 under a page at 384 has dx 960, which becomes
    // -64, or -256 texels at 4 bits.
    out->origin_u = ((dx ^ 0x200) - 0x200) * (1 << s);
    // The same for lines, by adding half the height before the mask and taking it off after: with
    // 512 lines, an image at 0 and a page at 256 give -256.
    out->origin_v = (int32_t)(((uint32_t)(entry->y + lines / 2) - e->tpage_y) & (uint32_t)(lines - 1)) - lines / 2;
    out->vram_x = entry->x;
    out->vram_y = entry->y;
    out->clut = s ? texture_key_clut((int32_t)e->clut_x, (int32_t)e->clut_y, s == 2 ? 16 : 256) : 0;
    out->u_min = u0;
    out->v_min = v0;
    out->u_max = u1;
    out->v_max = v1;
    return 1;
}

// The hook for primitives, keeping the owner map in step with video memory. It has to see them in
// drawing order.
void texture_dump_note(const gpu_prim_event* e) {
    if (!tracking.on) return;
    switch (e->kind) {
    case GPU_PRIM_TRIANGLE:
    case GPU_PRIM_RECT: {
        texture_identified t;
        // Identification comes before note_drawn: a primitive drawn over its own texture would
        // otherwise have cleared the owners it needs.
        if (tracking.dumping && e->tex_depth && texture_identify(e, &t)) dump_use(e, &t);
        note_drawn(e);
        break;
    }
    case GPU_PRIM_LINE: note_drawn(e); break;
    case GPU_PRIM_FILL:
    case GPU_PRIM_COPY: owners_clear_wrapping(e); break;
    case GPU_PRIM_TRANSFER: note_transfer(e); break;
    case GPU_PRIM_RESET: owners_clear(0, 0, VRAM_W, GPU_VRAM_LINES); break;
    default: break;
    }
}

// Starts a dump; when one is already running it returns 1 and keeps the first directory.
int texture_dump_start(const char* dir) {
    if (tracking.dumping) return 1;
    if (strlen(dir) >= DIR_SIZE || sys_make_dirs(dir) != 0) {
        port_log("textures: cannot make %s", dir);
        return 0;
    }
    // Set before index_read, which builds the index path from it.
    snprintf(tracking.dir, DIR_SIZE, "%s", dir);
    tracking_begin();
    index_read();
    tracking.dumping = 1;
    port_log("textures: dumping to %s", dir);
    return 1;
}

// Tracking without a dump: images can be identified, but no pixels are kept and no files written.
void texture_tracking_start() { tracking_begin(); }

int texture_tracking_on() { return tracking.on; }

// Writes only when a new texture appeared; changed counts and ranges of known ones wait for
// texture_dump_finish.
void texture_dump_tick() {
    if (tracking.dumping && tracking.new_records) index_write();
}

// Writes the index while the records still exist, then frees everything. Without a dump it only
// stops the tracking.
void texture_dump_finish() {
    if (tracking.dumping) {
        if (tracking.new_records || tracking.any_use) index_write();
        port_log("textures: %zu keys in %s/index.json", tracking.record_count, tracking.dir);
    }
    // Another hook, such as the hardware renderer's, is left in place.
    if (gpu_hook == texture_dump_note) gpu_set_prim_hook(nullptr);
    for (size_t i = 0; i < tracking.kept_capacity; i++) free(tracking.kept[i].pixels);
    free(tracking.kept);
    free(tracking.records);
    free(tracking.record_slots);
    free(tracking.owners);
    free(tracking.images);
    // Clears the freed pointers along with the flags, so tracking can be started again from
    // nothing.
    memset(&tracking, 0, sizeof tracking);
    memset(clut_cache, 0, sizeof clut_cache);
}
