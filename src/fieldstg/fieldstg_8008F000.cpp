// The field's map tiles: the tiles task reads its file's block table, wants the blocks around
// the camera, lets 30 loaders read them in the background and one unpacker unpack them into
// video-memory slots, and every frame draws the visible blocks in three depths, fading newly
// shown ones in behind curtain squares.
#include "src/fieldstg/fieldstg_8008F000.h"

#include <cstring>

#include "port/game/patches.h"
#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"

GAME_DATA(fieldstg) field_tile_facing field_tile_facings[FIELD_TILE_FACINGS];
GAME_DATA(fieldstg) uint8_t field_tile_neighbourhoods[FIELD_TILE_NEIGHBOURHOODS][FIELD_TILE_QUADRANTS][FIELD_TILE_WANTED];
GAME_DATA(fieldstg) int8_t field_tile_grid_origin[FIELD_TILE_QUADRANTS][FIELD_TILE_VARIANTS][2];
GAME_BSS(fieldstg) tim_object field_tile_tim;

namespace {

enum : int32_t {
    TILES_SETUP = 0,
    TILES_RUNNING = 1,
    UNPACKER_IDLE = 0,
    UNPACKER_BUSY = 1,
    LOADER_IDLE = 0,
    LOADER_UPLOADING = 1,
    HEADER_COLUMNS = 0,
    HEADER_ROWS = 8,
    HEADER_BLOCK_BYTES = 12,
    HEADER_TABLE = 16,
    RLEN_HEADER_BYTES = 8,
    RECT_BYTES = 12,
    TIM_HEADER_BYTES = 8,
    TIM_BLOCK_HEADER_BYTES = 12,
    TIM_HAS_PALETTE = 0x08,
    TIM_DEPTH_8BIT = 1,
    // A block unpacks to its lists and one slot's image of at most 128 x 128 units (32 KB)
    // with its palette: a declared size past this bound is not a block.
    UNPACKED_MAX = 0x10000,
    // The most a block's sectors need: the packed header, the bound's bytes in literal runs of
    // at most 127 with a count byte each, and the end byte, rounded up to whole sectors.
    RLEN_LITERAL_MAX = 127,
    BLOCK_BYTES_MAX = (RLEN_HEADER_BYTES + UNPACKED_MAX + (UNPACKED_MAX + RLEN_LITERAL_MAX - 1) / RLEN_LITERAL_MAX + 1 +
                       CDLOAD_SECTOR_BYTES - 1) / CDLOAD_SECTOR_BYTES * CDLOAD_SECTOR_BYTES,
    SHEET_BYTES = 16,
    CURTAIN_QUARTER = 64,
    CURTAIN_GREY_OPAQUE = 255,
    CURTAIN_RATE = 1, // back plus front
    NEUTRAL = 128,
    PLAYER_ID = 0,
};

// The ordering-table entries of the three depths, in drawing order.
const int32_t depth_entries[FIELD_TILE_DEPTHS] = {7, 3, 11};

// Where slots 0 to 11 lie in video memory.
const int16_t slot_positions[FIELD_TILE_SLOTS][2] = {
    {640, 0}, {640, 128}, {768, 0}, {768, 128}, {896, 0}, {896, 128},
    {640, 256}, {640, 384}, {768, 256}, {768, 384}, {896, 256}, {896, 384},
};

int32_t slot_count() { return screen_margin() ? FIELD_TILE_SLOTS + FIELD_TILE_EXTRA_SLOTS : FIELD_TILE_SLOTS; }

void slot_image(int32_t slot, int32_t* x, int32_t* y, int32_t* palette_row) {
    if (slot < FIELD_TILE_SLOTS) {
        *x = slot_positions[slot][0];
        *y = slot_positions[slot][1];
        *palette_row = FIELD_TILE_PALETTE_ROW + slot;
        return;
    }
    // The widescreen column's slots lie in the extended lines of video memory.
    *x = ((slot - FIELD_TILE_SLOTS) / 2 + 5) * FIELD_TILE_SIDE;
    *y = slot % 2 == 0 ? 512 : 640;
    *palette_row = FIELD_TILE_EXTRA_PALETTE_ROW + slot;
}

field_tile_loader* loader_at(field_tiles* t, int32_t n) {
    return (field_tile_loader*)field_place(&t->task, 1 + n);
}

field_tile_unpacker* unpacker_of(field_tiles* t) { return (field_tile_unpacker*)field_place(&t->task, 0); }

// ---- the unpacker ----

// Unpacks whole runs until the stream's end byte or, with a limit, until the frame's share is
// written. A stream that runs past its bytes or past its declared size stops there.
void unpack_runs(field_tile_unpacker* u) {
    int32_t start = u->write;
    for (;;) {
        if (u->read >= u->source_size) break;
        uint8_t c = u->source[u->read++];
        if (c == 0) {
            u->task.set_substate(&u->task, UNPACKER_IDLE);
            return;
        }
        int32_t count = c & 0x7F;
        bool run = c >= 0x80;
        if (u->source_size - u->read < (run ? 1 : count) || u->unpacked_size - u->write < count) break;
        if (run)
            memset(u->buffer + u->write, u->source[u->read], (size_t)count);
        else
            memcpy(u->buffer + u->write, u->source + u->read, (size_t)count);
        u->write += count;
        u->read += run ? 1 : count;
        if (u->per_frame > 0 && u->write - start >= u->per_frame) return;
    }
    // Changed from the console, which trusted the stream: one that runs past its block or its
    // size ends the block's unpacking with what was written.
    port_log("tiles: a packed block runs past its %d bytes or its size of %d: unpacking stopped", u->source_size,
             u->unpacked_size);
    u->task.set_substate(&u->task, UNPACKER_IDLE);
}

void unpacker_feed(field_tile_unpacker* u, const uint8_t* data, int32_t size, int32_t per_frame) {
    u->source = data;
    u->source_size = size;
    u->per_frame = per_frame;
    u->read = u->write = 0;
    u->packed = size >= RLEN_HEADER_BYTES && memcmp(data, "RLEN", 4) == 0;
    if (!u->packed) {
        u->unpacked_size = size;
        u->task.set_substate(&u->task, UNPACKER_IDLE);
        return;
    }
    uint32_t declared = le32(data + 4);
    if (declared > UNPACKED_MAX) {
        // Changed from the console, which allocated whatever the disc declared: the block is
        // left empty instead of exhausting the heap.
        port_log("tiles: a packed block declares %u bytes, more than a block holds: left empty", declared);
        u->packed = 0;
        u->source_size = 0;
        u->unpacked_size = 0;
        u->task.set_substate(&u->task, UNPACKER_IDLE);
        return;
    }
    u->unpacked_size = (int32_t)declared;
    if (u->buffer_size < u->unpacked_size) {
        if (u->buffer) heap_funcs.heap_free(u->buffer);
        u->buffer = (uint8_t*)heap_funcs.heap_alloc_tagged((uint32_t)u->unpacked_size, HEAP_TAG_SCENE);
        u->buffer_size = u->unpacked_size;
    }
    u->read = RLEN_HEADER_BYTES;
    u->task.set_state(&u->task, 1);
    u->task.set_substate(&u->task, UNPACKER_BUSY);
}

void unpacker_start(field_tile_unpacker* u, const uint8_t* data, int32_t size) {
    unpacker_feed(u, data, size, 0);
    if (u->task.substate == UNPACKER_BUSY) unpack_runs(u);
}

const uint8_t* unpacker_result(field_tile_unpacker* u) {
    if (u->task.substate == UNPACKER_BUSY) return nullptr;
    return u->packed ? u->buffer : u->source;
}

// The bytes of the result.
int32_t unpacker_bytes(const field_tile_unpacker* u) { return u->packed ? u->write : u->source_size; }

void unpacker_free(field_tile_unpacker* u) {
    if (u->buffer) heap_funcs.heap_free(u->buffer);
    u->buffer = nullptr;
    u->buffer_size = 0;
}

void block_unpacker_task(task_object* task, void*) {
    auto* u = (field_tile_unpacker*)task;
    if (task->state == TASK_STATE_END) {
        u->unpacker_free(u);
        return;
    }
    if (task->state == 1 && task->substate == UNPACKER_BUSY) unpack_runs(u);
}

field_tile_unpacker* unpacker_new() {
    auto* u = (field_tile_unpacker*)task_create(block_unpacker_task, sizeof(field_tile_unpacker), 0);
    u->unpacker_start = unpacker_start;
    u->unpacker_result = unpacker_result;
    u->unpacker_feed = unpacker_feed;
    u->unpacker_free = unpacker_free;
    return u;
}

// ---- the block loaders ----

void block_request(field_tile_loader* l, int32_t n) {
    if (n != l->block) {
        l->block = n;
        l->done = 0;
        l->slot = -1;
        l->first_sector = n * l->sectors + 1;
        cdload_reader.cdload_read(l->file, l->first_sector, l->sectors, l->buffer, &l->done);
        l->ready_time = 0;
    }
    l->last_use = gfx_module.gfx_clock();
}

int32_t block_is_loaded(field_tile_loader* l) { return l->done; }

void block_upload(field_tile_loader* l, int32_t slot, field_tile_unpacker* u) {
    l->slot = slot;
    l->unpacker = u;
    u->unpacker_feed(u, l->buffer, l->sectors * CDLOAD_SECTOR_BYTES, FIELD_TILE_FEED_BYTES);
    l->task.set_substate(&l->task, LOADER_UPLOADING);
}

int32_t block_number(field_tile_loader* l) { return l->block; }
int32_t block_slot(field_tile_loader* l) { return l->slot; }
void block_release(field_tile_loader* l) { l->slot = -1; }
void block_touch(field_tile_loader* l) { l->last_use = gfx_module.gfx_clock(); }


// Changed from the console, which drew a loader's lists while its new block was still being
// unpacked: a loader that held another block before drew that block's picture from its old slot
// for those frames. The block shows once its own lists and image are in place.
void block_draw(field_tile_loader* l, gfx_layer* layer, int32_t x, int32_t y) {
    if (l->task.substate == LOADER_UPLOADING) return;
    int32_t pos[2];
    layer->get_pos(layer, pos);
    const uint8_t* tint = field_stage_info.tint;
    const uint8_t neutral[3] = {NEUTRAL, NEUTRAL, NEUTRAL};
    uint16_t clut = gpu_clut_word(l->palette_x, l->palette_y);
    int32_t page = gpu_tpage_word(TIM_DEPTH_8BIT, 0, l->image_x, l->image_y);
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    for (int32_t d = 0; d < FIELD_TILE_DEPTHS; d++) {
        ot_tag* entry = layer->ot_entry(layer, depth_entries[d]);
        const uint8_t* colour = d == FIELD_TILE_DEPTHS - 1 || tint[3] ? tint : neutral;
        for (const field_tile_rect& r : l->rects[d]) {
            if (!r.active) continue;
            field_link_sprt(packet, entry, colour, false, x + r.x - pos[0], y + r.y - pos[1], r.u, r.v + (l->image_y & 0xFF),
                      clut, r.w, r.h);
        }
        field_link_draw_mode(packet, entry, page);
    }
    gfx_module.gfx_set_packet_ptr(packet);
}

// Whether a TIM's blocks lie within room bytes.
bool tim_fits(const uint8_t* tim, int32_t room) {
    if (room < TIM_HEADER_BYTES) return false;
    auto block_fits = [&](int32_t at) {
        if (room - at < TIM_BLOCK_HEADER_BYTES) return -1;
        uint32_t length = le32(tim + at);
        uint64_t pixels = (uint64_t)le16(tim + at + 8) * le16(tim + at + 10) * 2;
        if (length < TIM_BLOCK_HEADER_BYTES || length > (uint32_t)(room - at) || pixels > length - TIM_BLOCK_HEADER_BYTES)
            return -1;
        return at + (int32_t)length;
    };
    int32_t at = TIM_HEADER_BYTES;
    if (le32(tim + 4) & TIM_HAS_PALETTE) at = block_fits(at);
    return at >= 0 && block_fits(at) >= 0;
}

// The block's depth lists and image, once unpacked into its slot.
void take_unpacked(field_tile_loader* l, const uint8_t* data, int32_t size) {
    if (l->slot < 0) return;
    int32_t at = 4;
    for (int32_t d = 0; d < FIELD_TILE_DEPTHS; d++) {
        int32_t count = size - at >= 4 ? (int32_t)le32(data + at) : 0;
        at += 4;
        if (count < 0) count = 0;
        int32_t drawn = count;
        // Changed from the console, which wrote past its five records: a longer list draws five.
        if (drawn > FIELD_TILE_RECTS) {
            port_log("tiles: file 0x%X: block %d: depth %d lists %d rectangles: 5 drawn", l->file, l->block, d, count);
            drawn = FIELD_TILE_RECTS;
        }
        for (int32_t k = 0; k < FIELD_TILE_RECTS; k++) {
            field_tile_rect& r = l->rects[d][k];
            const uint8_t* p = data + at + RECT_BYTES * k;
            r.active = k < drawn && size - at >= RECT_BYTES * (k + 1);
            if (!r.active) continue;
            r.x = (int16_t)le16(p);
            r.y = (int16_t)le16(p + 2);
            r.u = (int16_t)le16(p + 4);
            r.v = (int16_t)le16(p + 6);
            r.w = (int16_t)le16(p + 8);
            r.h = (int16_t)le16(p + 10);
        }
        if (count > (size - at) / RECT_BYTES) count = size - at > 0 ? (size - at) / RECT_BYTES : 0;
        at += RECT_BYTES * count;
    }
    int32_t palette_row;
    slot_image(l->slot, &l->image_x, &l->image_y, &palette_row);
    l->palette_x = 0;
    l->palette_y = palette_row;
    int32_t tim = size >= 4 ? (int32_t)le32(data) : -1;
    if (tim < 0 || tim >= size || !tim_fits(data + tim, size - tim)) {
        port_log("tiles: file 0x%X: block %d: its image does not fit its %d bytes: not uploaded", l->file, l->block, size);
        return;
    }
    tim_init(&field_tile_tim);
    tim_set_image_pos(l->image_x, l->image_y);
    tim_set_palette_pos(l->palette_x, l->palette_y);
    tim_upload(data + tim);
}

void block_loader_task(task_object* task, void*) {
    auto* l = (field_tile_loader*)task;
    if (task->state == TASK_STATE_END) {
        // The read may outlive the loader: its done flag must not be written into freed memory.
        if (cdload_reader.done == &l->done) cdload_reader.done = nullptr;
        return;
    }
    if (l->block != -1 && l->done && l->ready_time == 0) l->ready_time = gfx_module.gfx_clock();
    if (task->substate != LOADER_UPLOADING) return;
    const uint8_t* data = l->unpacker->unpacker_result(l->unpacker);
    if (!data) return;
    take_unpacked(l, data, unpacker_bytes(l->unpacker));
    l->last_use = gfx_module.gfx_clock();
    task->set_substate(task, LOADER_IDLE);
}

field_tile_loader* loader_new(int32_t file, int32_t sectors) {
    auto* l = (field_tile_loader*)task_create(block_loader_task, sizeof(field_tile_loader), 0);
    l->block = -1;
    l->slot = -1;
    l->file = file;
    l->sectors = sectors;
    l->buffer = (uint8_t*)heap_funcs.heap_alloc_top((uint32_t)(sectors * CDLOAD_SECTOR_BYTES), HEAP_TAG_SCENE);
    l->block_request = block_request;
    l->block_is_loaded = block_is_loaded;
    l->block_draw = block_draw;
    l->block_upload = block_upload;
    l->block_number = block_number;
    l->block_slot = block_slot;
    l->block_release = block_release;
    l->block_touch = block_touch;
    return l;
}

// ---- the tiles task ----

const int32_t* tiles_map_size(field_tiles* t) { return t->size; }

// The header's sizes; a map whose blocks do not fit shows no tiles.
void read_header(field_tiles* t) {
    const uint8_t* h = t->header;
    int32_t columns = (int32_t)le32(h + HEADER_COLUMNS);
    int32_t rows = (int32_t)le32(h + HEADER_ROWS);
    int32_t block_bytes = (int32_t)le32(h + HEADER_BLOCK_BYTES);
    int64_t blocks = (int64_t)columns * rows;
    // Changed from the console: block numbers must fit the wanted list's bytes (255 is none),
    // the block table the header, and a block's sectors what a block can need (each of the 30
    // loaders holds one); a map that passes any shows no tiles. A zero in either count is an
    // empty map, whatever the other count says.
    if (columns < 0 || rows < 0 || blocks > FIELD_TILE_BLOCKS_MAX) {
        port_log("tiles: file 0x%X: %d x %d blocks do not fit", t->file, columns, rows);
        columns = rows = 0;
    } else if (blocks == 0) {
        columns = rows = 0;
    } else if (block_bytes < (int32_t)CDLOAD_SECTOR_BYTES) {
        port_log("tiles: file 0x%X: blocks of %d bytes hold no sector", t->file, block_bytes);
        columns = rows = 0;
    } else if (block_bytes > BLOCK_BYTES_MAX) {
        port_log("tiles: file 0x%X: blocks of %d bytes are more than a block needs", t->file, block_bytes);
        columns = rows = 0;
    }
    t->columns = columns;
    t->rows = rows;
    t->sectors = columns * rows != 0 ? block_bytes / CDLOAD_SECTOR_BYTES : 1;
    t->size[0] = columns * FIELD_TILE_SIDE;
    t->size[1] = rows * FIELD_TILE_SIDE;
    int32_t n = columns * rows;
    if (n == 0) return;
    t->blocks = (field_tile_block*)heap_funcs.heap_alloc((uint32_t)n * sizeof(field_tile_block), HEAP_TAG_SCENE);
    for (int32_t k = 0; k < n; k++) {
        int32_t offset = (int32_t)le32(h + HEADER_TABLE + 4 * k);
        t->blocks[k] = {offset, offset >> 11};
    }
}

void tiles_setup(field_tiles* t) {
    task_object* task = &t->task;
    if (task->substate == 0) {
        if (cdload_reader.cdload_busy()) return;
        t->header = (uint8_t*)heap_funcs.heap_alloc(FIELD_TILE_HEADER_BYTES, HEAP_TAG_SCENE);
        cdload_reader.cdload_read(t->file, 0, 1, t->header, &t->header_done);
        task->next_substate(task);
        return;
    }
    if (cdload_reader.cdload_busy()) return;
    read_header(t);
    heap_funcs.heap_free(t->header);
    t->header = nullptr;
    for (int32_t n = 0; n < FIELD_TILE_LOADERS; n++) field_place(task, 1 + n) = &loader_new(t->file, t->sectors)->task;
    field_place(task, 0) = &unpacker_new()->task;
    for (int32_t s = 0; s < FIELD_TILE_SLOTS + FIELD_TILE_EXTRA_SLOTS; s++) *field_tile_slot_of(t, s) = {-1, 0, 0};
    task->next_state(task);
}

// The player's facing, 0 without a player.
int32_t player_facing() {
    auto* player = (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, PLAYER_ID);
    return player ? player->facing & 7 : 0;
}

// Every loader that holds a wanted block keeps it; then the least recently used loader reads
// the first remaining block, once its own read and upload have ended (the unpacker still reads
// an uploading loader's buffer).
void request_wanted(field_tiles* t) {
    for (int32_t n = 0; n < FIELD_TILE_LOADERS; n++) {
        field_tile_loader* l = loader_at(t, n);
        int32_t block = l->block_number(l);
        if (block < 0) continue;
        for (uint8_t& w : t->wanted) {
            if (w != block) continue;
            l->block_touch(l);
            w = FIELD_TILE_NONE;
        }
    }
    for (uint8_t w : t->wanted) {
        if (w == FIELD_TILE_NONE || t->blocks[w].offset == 0) continue;
        field_tile_loader* oldest = loader_at(t, 0);
        for (int32_t n = 1; n < FIELD_TILE_LOADERS; n++)
            if (loader_at(t, n)->last_use < oldest->last_use) oldest = loader_at(t, n);
        bool busy = !oldest->block_is_loaded(oldest) || oldest->task.substate == LOADER_UPLOADING;
        if (oldest->block != -1 && busy) continue;
        oldest->block_request(oldest, w);
        if (cdload_reader.cdload_busy()) break;
    }
}

field_tile_loader* loader_holding(field_tiles* t, int32_t block) {
    for (int32_t n = 0; n < FIELD_TILE_LOADERS; n++) {
        field_tile_loader* l = loader_at(t, n);
        if (l->block_number(l) == block) return l;
    }
    return nullptr;
}

// The first visible block that is read but has no slot takes the least recently used one.
void assign_slot(field_tiles* t, field_tile_loader* l, int32_t block) {
    int32_t oldest = 0;
    for (int32_t s = 1; s < slot_count(); s++)
        if (field_tile_slot_of(t, s)->last_use < field_tile_slot_of(t, oldest)->last_use) oldest = s;
    for (int32_t n = 0; n < FIELD_TILE_LOADERS; n++) {
        field_tile_loader* holder = loader_at(t, n);
        if (holder->block_slot(holder) == oldest) holder->block_release(holder);
    }
    *field_tile_slot_of(t, oldest) = {block, gfx_module.gfx_clock(), FIELD_TILE_LEVEL_FULL};
    l->block_upload(l, oldest, unpacker_of(t));
}

void tiles_task_running(field_tiles* t) {
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    if (!layer) return;
    int32_t pos[2];
    layer->get_pos(layer, pos);
    t->camera_x = pos[0];
    t->camera_y = pos[1];
    field_map_build(t);
    field_map_draw(t);
    if (!cdload_reader.cdload_busy()) request_wanted(t);
}

} // namespace

int32_t screen_margin() { return patches.port_field_wide; }

void field_link_sprt(uint8_t*& packet, ot_tag* entry, const uint8_t rgb[3], bool semi, int32_t x, int32_t y, int32_t u,
               int32_t v, uint16_t clut, int32_t w, int32_t h) {
    auto* r = (sprt_packet*)packet;
    prim_set_sprt(r);
    prim_set_semitrans(r, semi);
    r->r = rgb[0];
    r->g = rgb[1];
    r->b = rgb[2];
    r->x = (int16_t)x;
    r->y = (int16_t)y;
    r->u = (uint8_t)u;
    r->v = (uint8_t)v;
    r->clut = clut;
    r->w = (int16_t)w;
    r->h = (int16_t)h;
    ot_add_prim(entry, r);
    packet += sizeof(sprt_packet);
}

void field_link_draw_mode(uint8_t*& packet, ot_tag* entry, int32_t page) {
    prim_set_draw_mode(packet, 0, 1, page, nullptr);
    ot_add_prim(entry, packet);
    packet += sizeof(draw_mode_packet);
}

field_tile_slot* field_tile_slot_of(field_tiles* t, int32_t slot) {
    static_assert(offsetof(patch_state, port_field_slots) % alignof(field_tile_slot) == 0);
    static_assert(sizeof patches.port_field_slots == FIELD_TILE_EXTRA_SLOTS * sizeof(field_tile_slot));
    if (slot < FIELD_TILE_SLOTS) return &t->slots[slot];
    return (field_tile_slot*)patches.port_field_slots + (slot - FIELD_TILE_SLOTS);
}

task_object* field_tiles_new(int32_t file) {
    auto* t = (field_tiles*)task_create_registered(field_tiles_task, sizeof(field_tiles),
                                                   (1 + FIELD_TILE_LOADERS) * (int32_t)TASK_PLACE_SIZE,
                                                   FIELD_TILES_CLASS);
    t->file = file;
    t->map_size = tiles_map_size;
    return &t->task;
}

void field_tiles_task(task_object* task, void*) {
    auto* t = (field_tiles*)task;
    switch (task->state) {
    case TILES_SETUP: tiles_setup(t); break;
    case TILES_RUNNING: tiles_task_running(t); break;
    case TASK_STATE_END:
        if (t->blocks) heap_funcs.heap_free(t->blocks);
        t->blocks = nullptr;
        // A header still being read stays until the scene ends; only the done flag must go.
        if (t->header && cdload_reader.done == &t->header_done) cdload_reader.done = nullptr;
        else if (t->header) heap_funcs.heap_free(t->header);
        t->header = nullptr;
        break;
    default: break;
    }
}

void field_map_build(field_tiles* t) {
    memset(t->wanted, FIELD_TILE_NONE, sizeof t->wanted);
    int32_t block_x = t->camera_x >> 7, block_y = t->camera_y >> 7; // toward minus infinity
    int32_t quadrant = ((t->camera_x & 127) > 64 ? 1 : 0) + ((t->camera_y & 127) > 16 ? 2 : 0);
    const field_tile_facing& f = field_tile_facings[player_facing()];
    if (f.record >= FIELD_TILE_NEIGHBOURHOODS) return;
    const uint8_t* record = field_tile_neighbourhoods[f.record][quadrant];
    int32_t flags = f.flags & 3;
    int32_t first_x = block_x + field_tile_grid_origin[quadrant][flags][0];
    int32_t first_y = block_y + field_tile_grid_origin[quadrant][flags][1];
    for (int32_t gy = 0; gy < FIELD_TILE_GRID_ROWS; gy++) {
        for (int32_t gx = 0; gx < FIELD_TILE_GRID_COLUMNS; gx++) {
            int32_t cx = flags & 1 ? FIELD_TILE_GRID_COLUMNS - 1 - gx : gx;
            int32_t cy = flags & 2 ? FIELD_TILE_GRID_ROWS - 1 - gy : gy;
            int32_t place = record[cy * FIELD_TILE_GRID_COLUMNS + cx];
            int32_t column = first_x + gx, row = first_y + gy;
            if (place >= FIELD_TILE_WANTED || column < 0 || column >= t->columns || row < 0 || row >= t->rows) continue;
            t->wanted[place] = (uint8_t)(row * t->columns + column);
        }
    }
}

void field_map_draw(field_tiles* t) {
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    ot_tag* curtain = layer->ot_entry(layer, FIELD_CURTAIN_ENTRY);
    int32_t margin = screen_margin();
    int32_t first_row = t->camera_y < 8 ? 0 : (t->camera_y - 8) / FIELD_TILE_SIDE;
    int32_t first_column = t->camera_x - margin < 32 ? 0 : (t->camera_x - margin - 32) / FIELD_TILE_SIDE;
    int32_t columns = margin ? 5 : 4;
    int32_t now = gfx_module.gfx_clock();
    bool unpacker_idle = unpacker_of(t)->task.substate == UNPACKER_IDLE;
    bool assigned = false;
    for (int32_t row = first_row; row < first_row + 3; row++) {
        if (row >= t->rows) continue;
        for (int32_t column = first_column; column < first_column + columns; column++) {
            if (column >= t->columns) continue;
            int32_t block = row * t->columns + column;
            int32_t x = column * FIELD_TILE_SIDE, y = row * FIELD_TILE_SIDE;
            field_tile_loader* l = loader_holding(t, block);
            int32_t slot = l ? l->block_slot(l) : -1;
            if (slot >= 0) {
                field_tile_slot* s = field_tile_slot_of(t, slot);
                if (s->level == FIELD_TILE_LEVEL_FULL && now - l->ready_time > FIELD_TILE_READY_AGE) s->level = 0;
                if (s->level) {
                    block_square(curtain, x - t->camera_x, y - t->camera_y, s->level);
                    s->level = s->level > FIELD_TILE_LEVEL_STEP ? s->level - FIELD_TILE_LEVEL_STEP : 0;
                }
                l->block_draw(l, layer, x, y);
                s->last_use = now;
                continue;
            }
            if (t->blocks[block].offset) block_square(curtain, x - t->camera_x, y - t->camera_y, FIELD_TILE_LEVEL_FULL);
            if (l && unpacker_idle && !assigned && l->block_is_loaded(l)) {
                assign_slot(t, l, block);
                assigned = true;
            }
        }
    }
}

void block_square(ot_tag* entry, int32_t x, int32_t y, int32_t level) {
    const uint8_t* sheet = field_stage_info.sprite_sheets;
    if (!sheet) return;
    sheet += SHEET_BYTES * (int32_t)FIELD_CURTAIN_SHEET;
    auto word = [&](int32_t k) { return (int32_t)(int16_t)le16(sheet + 2 * k); };
    int32_t page = gpu_tpage_word(0, CURTAIN_RATE, word(0), word(1));
    uint16_t clut = gpu_clut_word(word(6), word(7));
    int32_t grey = level >> 8;
    bool opaque = grey == CURTAIN_GREY_OPAQUE;
    const uint8_t rgb[3] = {(uint8_t)grey, (uint8_t)grey, (uint8_t)grey};
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    for (int32_t k = 0; k < 4; k++) {
        field_link_sprt(packet, entry, rgb, !opaque, x + k % 2 * CURTAIN_QUARTER, y + k / 2 * CURTAIN_QUARTER, word(4),
                  word(5), clut, CURTAIN_QUARTER, CURTAIN_QUARTER);
        field_link_draw_mode(packet, entry, page);
    }
    gfx_module.gfx_set_packet_ptr(packet);
}

void field_curtain(int32_t layer_key, int32_t level) {
    gfx_layer* layer = gfx_module.gfx_find_layer(layer_key);
    if (!layer) return;
    ot_tag* entry = layer->ot_entry(layer, FIELD_CURTAIN_ENTRY);
    int32_t pos[2];
    layer->get_pos(layer, pos);
    bool wide = screen_margin() != 0;
    for (int32_t y = 0; y <= FIELD_TILE_SIDE; y += FIELD_TILE_SIDE)
        for (int32_t x = wide ? -FIELD_TILE_SIDE : 0; x < (wide ? 448 : 320); x += FIELD_TILE_SIDE)
            block_square(entry, x - pos[0], y - pos[1], level);
}
