// The CD library's movie streaming: stream sectors gathered into whole frames in a ring that
// the game provides, handed out in order and released. Not the drive's delivery (cd_drive.h).
#pragma once
#include <cstdint>

enum : uint32_t {
    ST_SLOTS = 32,
    ST_HEADER_BYTES = 32,
    ST_DATA_BYTES = 2016,
    ST_SECTOR_ID = 0x80010160,
};

enum : uint32_t { ST_FILLING = 0, ST_COMPLETE = 1, ST_HANDED_OUT = 2, ST_RELEASED = 3 };

// Saved as it is (32 bytes, little-endian).
struct st_slot {
    uint32_t offset;  // in the ring
    uint32_t size;    // sectors x 2016 + 32
    uint32_t frame;
    uint32_t sectors;
    uint64_t mask;    // bit i: sector i received
    uint32_t state;
    uint32_t zero;
};
static_assert(sizeof(st_slot) == 32);

struct st_ring_state {
    uint8_t* ring;
    uint32_t ring_bytes;
    st_slot slots[ST_SLOTS];
    uint32_t first, count;
    uint32_t start_frame = 0, end_frame = 0xFFFFFFFF;
    uint32_t skip_frame; // the frame being dropped, 0 = none
    uint32_t polls;      // failed StGetNext calls in a row
    uint32_t over;       // overruns
    uint32_t back_frame; // the frame after the last complete one, 0 = none yet
    uint32_t back_lba;
    uint32_t start_lba;
};

using st_callback = void (*)();

void StSetRing(uint32_t* ring, uint32_t sectors);
void StSetStream(uint32_t mode, uint32_t first_frame, uint32_t last_frame, st_callback on_frame, st_callback on_end);
uint32_t StGetNext(uint32_t** data, uint32_t** header);
uint32_t StFreeRing(uint32_t* data);
void StClearRing();
void StUnSetRing();
int32_t st_ring_status(int16_t* free_sectors, int16_t* overruns);
uint32_t StGetBackloc(uint8_t* loc);
void StCdInterrupt();

// The drive's side: a stream read starts at lba; one delivered sector of it.
void st_stream_start(st_ring_state* st, uint32_t lba);
void st_gather(st_ring_state* st, const uint8_t* raw, uint32_t lba);
