// The sub-pixel vertex store: follows precise perspective results from the GTE's screen FIFO
// into the memory words the game stores them in, so the GPU can draw polygons at them.
// Not the renderer's use of the fractions.
#pragma once
#include <cstdint>

// The screen position of one perspective result (16.16, screen offset included).
struct subpixel_position {
    int32_t x, y;
    uint16_t z;
    uint8_t exact; // 1 when neither screen coordinate was saturated
    uint8_t zero;
};

// What a perspective step knows, for the diagnostic log.
struct subpixel_rtp_info {
    int16_t vx, vy, vz;
    int16_t sx, sy;        // after saturation
    int32_t x, y;          // 16.16 before saturation, cut to 32 bits
    int64_t sum[3];        // the 44-bit row sums of RT x V + TR << 12
    uint32_t h;
    int32_t ofx, ofy;
};

struct subpixel_counters {
    uint64_t lookups, hits, shared_hits, dropped;
};

enum : uint32_t {
    SUBPIXEL_SLOTS = 32768,
    SUBPIXEL_MAX_SLOTS_IN_USE = 0x6000,
    SUBPIXEL_VALUES = 4096,
    SUBPIXEL_MAX_VALUES_IN_USE = 3072,
    SUBPIXEL_LOG_RECORD_BYTES = 40,
};

uint32_t subpixel_tracking_mode();
void subpixel_set_mode(uint32_t mode);
void subpixel_stats(subpixel_counters* out);
// Once per vsync: the diagnostic log's frame, and every fourth vsync a table switch.
void subpixel_frame();
void subpixel_reset();

// The GTE's side.
void subpixel_fifo_push(uint8_t exact, int32_t x, int32_t y, uint16_t z);
void subpixel_fifo_on_write(uint32_t reg);
void subpixel_fifo_clear();
const subpixel_position* subpixel_fifo_entry(int index);
void subpixel_log_rtp(const subpixel_rtp_info* info);
void subpixel_record_store(const void* destination, uint32_t word, uint32_t reg);

// A primitive being linked into an ordering table: binds its vertex words to positions.
void subpixel_prim_lookup(void* prim);
// The GPU's side: 1 and the fractions and depth when the vertex word read from address has
// a precise position, else 0.
int subpixel_lookup_vertex(const void* address, uint32_t word, uint16_t* sub_x, uint16_t* sub_y, uint16_t* sub_z);
// Inserts address into the current frame table; position null means whole pixels.
void subpixel_store_insert(const void* address, uint32_t word, const subpixel_position* position, uint8_t shared);
