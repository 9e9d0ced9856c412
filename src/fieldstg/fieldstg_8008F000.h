// The field's map tiles: the tiles task that streams the 128 x 128 blocks of a map's tiles file
// around the camera into video-memory slots, its block loaders and unpacker, the drawing of the
// blocks and the curtain squares that fade them in. Not the map data (map loader, pieces, objects).
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/psyq/libgpu_types.h"
#include "src/main/task.h"

struct gfx_layer;

enum : int32_t {
    FIELD_TILE_SIDE = 128,
    FIELD_TILE_LOADERS = 30,
    FIELD_TILE_SLOTS = 12,
    FIELD_TILE_EXTRA_SLOTS = 3, // the widescreen column's slots 12 to 14
    FIELD_TILE_DEPTHS = 3,
    FIELD_TILE_RECTS = 5,       // rectangles per depth
    FIELD_TILE_WANTED = 30,
    FIELD_TILE_NONE = 255,      // a free entry of the wanted list
    FIELD_TILE_BLOCKS_MAX = 255, // block numbers fit the wanted list's bytes
    FIELD_TILE_HEADER_BYTES = 2048,
    FIELD_TILE_FEED_BYTES = 0x2800, // unpacked per frame
    FIELD_TILE_LEVEL_FULL = 0xFFFF,
    FIELD_TILE_LEVEL_STEP = 10922,
    FIELD_TILE_READY_AGE = 10, // clock units after which a ready block shows without fading
    FIELD_TILE_PALETTE_ROW = 240,       // + slot, for slots 0 to 11
    FIELD_TILE_EXTRA_PALETTE_ROW = 500, // + slot, for slots 12 to 14
    FIELD_CURTAIN_SHEET = 1, // the sprite sheet record of the curtain's texture
    FIELD_CURTAIN_ENTRY = 0,
    // The neighbourhood grid around the camera block, in blocks.
    FIELD_TILE_GRID_COLUMNS = 6,
    FIELD_TILE_GRID_ROWS = 5,
    FIELD_TILE_FACINGS = 8,
    FIELD_TILE_QUADRANTS = 4,
    FIELD_TILE_VARIANTS = 4, // flag bit 0 mirrors the grid's columns, bit 1 its rows
    FIELD_TILE_NEIGHBOURHOODS = 8,
};

// A video-memory slot: the block it holds (-1 free), its last use (gfx_clock) and its fade
// level (0xFFFF just uploaded, 0 fully shown).
struct field_tile_slot {
    int32_t block;
    int32_t last_use;
    int32_t level;
};
static_assert(sizeof(field_tile_slot) == 12);

// A rectangle of a block's depth list: where in the block, where in its image, its size.
struct field_tile_rect {
    int32_t active;
    int16_t x, y, u, v, w, h;
};
static_assert(sizeof(field_tile_rect) == 16);

// The block unpacker: one per tiles task, at most one block at a time.
struct field_tile_unpacker {
    task_object task;
    const uint8_t* source;
    uint8_t* buffer; // grown on demand, heap tag 2
    int32_t buffer_size;
    int32_t packed;
    int32_t unpacked_size;
    int32_t read, write;
    int32_t per_frame;
    int32_t source_size; // the bytes the source may be read in
    void (*unpacker_start)(field_tile_unpacker* u, const uint8_t* data, int32_t size);
    const uint8_t* (*unpacker_result)(field_tile_unpacker* u);
    void (*unpacker_feed)(field_tile_unpacker* u, const uint8_t* data, int32_t size, int32_t per_frame);
    void (*unpacker_free)(field_tile_unpacker* u);
};

// A block loader: reads one block from the disc in the background and uploads it into a slot.
struct field_tile_loader {
    task_object task;
    int32_t last_use;
    int32_t ready_time;
    int32_t block; // -1 none
    int32_t first_sector;
    int32_t file;
    int32_t sectors;
    uint8_t* buffer; // sectors x 2048 bytes at the top of the heap
    int32_t done;    // set by the disc read
    int32_t slot;    // -1 none
    field_tile_rect rects[FIELD_TILE_DEPTHS][FIELD_TILE_RECTS];
    int32_t image_x, image_y;
    int32_t palette_x, palette_y;
    field_tile_unpacker* unpacker;
    const uint8_t* unpacked;
    void (*block_request)(field_tile_loader* l, int32_t n);
    int32_t (*block_is_loaded)(field_tile_loader* l);
    void (*block_draw)(field_tile_loader* l, gfx_layer* layer, int32_t x, int32_t y);
    void (*block_upload)(field_tile_loader* l, int32_t slot, field_tile_unpacker* u);
    int32_t (*block_number)(field_tile_loader* l);
    int32_t (*block_slot)(field_tile_loader* l);
    void (*block_release)(field_tile_loader* l);
    void (*block_touch)(field_tile_loader* l);
};

// A block of the tiles file: its byte offset (0: empty, never loaded) and its sector.
struct field_tile_block {
    int32_t offset;
    int32_t sector;
};

// The map tiles task (class 4): place 0 the unpacker, places 1 to 30 the loaders.
struct field_tiles {
    task_object task;
    int32_t file;
    int32_t camera_x, camera_y;
    int32_t columns, rows;
    int32_t sectors; // per block
    field_tile_block* blocks;
    field_tile_slot slots[FIELD_TILE_SLOTS];
    uint8_t wanted[FIELD_TILE_WANTED];
    const int32_t* (*map_size)(field_tiles* t);
    uint8_t* header;  // sector 0 while it is read
    int32_t header_done;
    int32_t size[2];  // the map in pixels, for map_size
};

// The neighbourhood tables of the wanted list (the game's data): per player facing a record
// number and two flag bits; per record number and camera quadrant 30 places in the wanted
// list, one per grid cell row by row (a place of 30 or more: not wanted); per quadrant and
// flags the grid's first block relative to the camera block.
struct field_tile_facing {
    uint8_t record;
    uint8_t flags;
};
extern field_tile_facing field_tile_facings[FIELD_TILE_FACINGS];
extern uint8_t field_tile_neighbourhoods[FIELD_TILE_NEIGHBOURHOODS][FIELD_TILE_QUADRANTS][FIELD_TILE_WANTED];
extern int8_t field_tile_grid_origin[FIELD_TILE_QUADRANTS][FIELD_TILE_VARIANTS][2];

void field_tiles_task(task_object* task, void* work);
void field_map_build(field_tiles* t);
void field_map_draw(field_tiles* t);
// Covers the screen with curtain squares at the level on the layer's entry 0, placed relative
// to the layer's position.
void field_curtain(int32_t layer_key, int32_t level);
// One curtain square of 128 x 128 at the screen position on an entry.
void block_square(ot_tag* entry, int32_t x, int32_t y, int32_t level);
// The pixels the field shows beyond each side of the screen when widescreen, else 0.
int32_t screen_margin();
// The video-memory slot records: 0 to 11 the game's, 12 to 14 the widescreen column's.
field_tile_slot* field_tile_slot_of(field_tiles* t, int32_t slot);
