// Movie streaming: frames gathered from stream sectors into the game's ring, handed out in
// order by StGetNext and released by StFreeRing; incomplete or unfitting frames are dropped.
#include "runtime/psyq/cd_stream.h"

#include <cstring>

#include "runtime/cd/cd_drive.h"
#include "runtime/core/bytes.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/psyq/vsync.h"

namespace {

// A game that polls StGetNext in a busy loop lets the drive advance this often.
constexpr uint32_t polls_per_tick = 5000;

// The ring state lives inside cd_drive.
st_ring_state& stream() { return cd_drive.stream; }

// Forgets the gathered frames but keeps the ring, the frame range and the position StGetBackloc
// reports.
void clear_slots(st_ring_state* st) {
    st->first = 0;
    st->count = 0;
    st->skip_frame = 0;
    st->polls = 0;
    st->over = 0;
}

// i counts from the oldest frame: 0 is the oldest, count - 1 the newest.
st_slot& slot_at(st_ring_state* st, uint32_t i) { return st->slots[(st->first + i) % ST_SLOTS]; }


// Where a new frame of size bytes fits after the newest one, or false.
bool place(st_ring_state* st, uint32_t size, uint32_t* offset) {
    // Each frame needs one contiguous piece of the ring, and offsets follow arrival order,
    // wrapping to 0 at most once between oldest and newest.
    if (st->count >= ST_SLOTS || size > st->ring_bytes) return false;
    if (st->count == 0) {
        *offset = 0;
        return true;
    }
    const st_slot& newest = slot_at(st, st->count - 1);
    uint32_t end = newest.offset + newest.size, first = slot_at(st, 0).offset;
    // The newest frame has already wrapped, so only the gap up to the oldest one is free.
    if (newest.offset < first) {
        *offset = end;
        return end + size <= first;
    }
    // In a 100-byte ring with the oldest frame at 40 and the newest ending at 90, a frame of 20
    // would end at 110. It goes to offset 0 instead, where 20 <= 40 fits.
    if (end + size <= st->ring_bytes) {
        *offset = end;
        return true;
    }
    *offset = 0;
    return size <= first;
}

int popcount64(uint64_t v) { return __builtin_popcountll(v); }

} // namespace

// Until a frame completes, StGetBackloc reports frame 0 at this start sector.
void st_stream_start(st_ring_state* st, uint32_t lba) {
    st->start_lba = lba;
    st->back_frame = 0;
    st->back_lba = lba;
}

// Adds one raw sector to the frame being filled. At most one frame is filling, and it is the
// newest slot; a frame is opened by the first of its sectors to arrive and becomes visible to
// StGetNext once all are in.
void st_gather(st_ring_state* st, const uint8_t* raw, uint32_t lba) {
    const uint8_t* data = raw + 24;
    if ((raw[18] & 0x04) || le32(data) != ST_SECTOR_ID) return;
    uint32_t index = le16(data + 4), sectors = le16(data + 6), frame = le32(data + 8);
    // A frame refused for lack of room stays refused for its remaining sectors, even if space is
    // freed meanwhile. Each of them counts in over.
    bool dropping = st->skip_frame != 0 && frame == st->skip_frame;
    // The limit of 64 matches the bits of the slot's mask, and index < sectors keeps the copy
    // below inside the slot.
    if (sectors < 1 || sectors > 64 || index >= sectors || frame < st->start_frame || frame > st->end_frame || !st->ring ||
        dropping) {
        if (dropping) st->over++;
        return;
    }
    st_slot* slot = st->count ? &slot_at(st, st->count - 1) : nullptr;
    // A sector of another frame means the unfinished one was cut short. Its slot and ring space
    // are given back before the new frame is placed.
    if (slot && slot->state == ST_FILLING && !(slot->frame == frame && slot->sectors == sectors)) {
        PSYQ_TRACE("stream: frame %u dropped at sector %u: incomplete (%d of %u sectors)", slot->frame, lba,
                   popcount64(slot->mask), slot->sectors);
        st->count--;
        slot = nullptr;
    }
    if (!slot || slot->state != ST_FILLING) {
        uint32_t size = sectors * ST_DATA_BYTES + ST_HEADER_BYTES, offset = 0;
        if (!place(st, size, &offset)) {
            PSYQ_TRACE("stream: frame %u dropped at sector %u: the ring is full", frame, lba);
            st->skip_frame = frame;
            st->over++;
            return;
        }
        slot = &slot_at(st, st->count);
        *slot = st_slot{offset, size, frame, sectors, 0, ST_FILLING, 0};
        st->count++;
        st->skip_frame = 0;
    }
    uint8_t* start = st->ring + slot->offset;
    // The header comes from sector 0 only; the payloads are placed by index, so the order of
    // arrival does not matter.
    if (index == 0) memcpy(start, data, ST_HEADER_BYTES);
    memcpy(start + ST_HEADER_BYTES + index * ST_DATA_BYTES, data + ST_HEADER_BYTES, ST_DATA_BYTES);
    // A repeated sector sets the same bit again and is not counted twice: for three sectors,
    // indexes 0, 1, 1, 2 give masks 1, 3, 3, 7, complete at the third bit.
    slot->mask |= 1ull << index;
    if (popcount64(slot->mask) == (int)sectors) {
        slot->state = ST_COMPLETE;
        // If frame 12 completes at sector 5009, StGetBackloc reports frame 13 and sector 5010.
        st->back_frame = frame + 1;
        st->back_lba = lba + 1;
        PSYQ_TRACE("stream: frame %u in (%u sectors to sector %u, ring offset %u)", frame, sectors, lba, slot->offset);
    }
}

void StSetRing(uint32_t* ring, uint32_t sectors) {
    PSYQ_TRACE("StSetRing %u size %u sectors", (uint32_t)(uintptr_t)ring, sectors);
    st_ring_state* st = &stream();
    st->ring = reinterpret_cast<uint8_t*>(ring);
    st->ring_bytes = sectors * 2048;
    clear_slots(st);
}

void StSetStream(uint32_t mode, uint32_t first_frame, uint32_t last_frame, st_callback on_frame, st_callback on_end) {
    PSYQ_TRACE("StSetStream mode %u frames %u..%u cb %u %u", mode, first_frame, last_frame,
               (uint32_t)(uintptr_t)on_frame, (uint32_t)(uintptr_t)on_end);
    st_ring_state* st = &stream();
    // Both ends are inclusive; st_gather ignores frames outside them.
    st->start_frame = first_frame;
    st->end_frame = last_frame;
    clear_slots(st);
}

// Returns 0 with a frame, or 1 when none is ready, leaving both pointers unset. The frame keeps
// its ring space until StFreeRing gets the same data address.
uint32_t StGetNext(uint32_t** data, uint32_t** header) {
    st_ring_state* st = &stream();
    for (uint32_t i = 0; i < st->count; i++) {
        st_slot& slot = slot_at(st, i);
        if (slot.state == ST_FILLING) break;
        // Frames already handed out are passed over, so the game may hold several at once.
        if (slot.state != ST_COMPLETE) continue;
        slot.state = ST_HANDED_OUT;
        st->polls = 0;
        *header = reinterpret_cast<uint32_t*>(st->ring + slot.offset);
        *data = reinterpret_cast<uint32_t*>(st->ring + slot.offset + ST_HEADER_BYTES);
        PSYQ_TRACE("StGetNext: frame %u (ring offset %u)", slot.frame, slot.offset);
        return 0;
    }
    // Without this, a loop that only polls would never let a sector arrive. The count restarts
    // whenever a frame is handed out.
    if (++st->polls >= polls_per_tick) {
        st->polls = 0;
        vsync_tick();
    }
    return 1;
}

uint32_t StFreeRing(uint32_t* data) {
    st_ring_state* st = &stream();
    uint8_t* address = reinterpret_cast<uint8_t*>(data);
    for (uint32_t i = 0; i < st->count; i++) {
        st_slot& slot = slot_at(st, i);
        bool out = slot.state == ST_COMPLETE || slot.state == ST_HANDED_OUT;
        if (!out || st->ring + slot.offset + ST_HEADER_BYTES != address) continue;
        PSYQ_TRACE("StFreeRing: frame %u", slot.frame);
        slot.state = ST_RELEASED;
        // Space is reclaimed only from the oldest end. If the second of three frames is released
        // first, it stays until the first is released, and then both go.
        while (st->count > 0 && slot_at(st, 0).state == ST_RELEASED) {
            st->first = (st->first + 1) % ST_SLOTS;
            st->count--;
        }
        return 0;
    }
    PSYQ_TRACE("StFreeRing %u: no such frame", (uint32_t)(uintptr_t)data);
    return 1;
}

void StClearRing() {
    PSYQ_TRACE("StClearRing");
    clear_slots(&stream());
}

void StUnSetRing() {
    PSYQ_TRACE("StUnSetRing");
    if (cd_drive.kind == CD_READ_STREAM) cd_drive.kind = CD_IDLE;
    xa_flush(&cd_drive.xa, "StUnSetRing");
    st_ring_state* st = &stream();
    // With no ring, st_gather ignores further sectors.
    st->ring = nullptr;
    st->ring_bytes = 0;
    clear_slots(st);
}

// Free space is counted in stream sectors: a 32-sector ring holding frames of 10 and 9 leaves 13.
// Released frames still waiting behind an older one count as used.
int32_t st_ring_status(int16_t* free_sectors, int16_t* overruns) {
    st_ring_state* st = &stream();
    int32_t free = (int32_t)(st->ring_bytes / 2048);
    for (uint32_t i = 0; i < st->count; i++) free -= (int32_t)slot_at(st, i).sectors;
    *free_sectors = (int16_t)(free < 0 ? 0 : free);
    *overruns = (int16_t)st->over;
    return (int32_t)st->over;
}

uint32_t StGetBackloc(uint8_t* loc) {
    st_ring_state* st = &stream();
    uint32_t sector = st->back_frame ? st->back_lba : st->start_lba;
    cd_sector_to_msf(sector, loc);
    PSYQ_TRACE("StGetBackloc: frame %u, sector %u", st->back_frame, sector);
    return st->back_frame;
}

void StCdInterrupt() { PSYQ_TRACE("StCdInterrupt"); }
