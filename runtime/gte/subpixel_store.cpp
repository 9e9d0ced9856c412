// The sub-pixel vertex store: the GTE's screen-FIFO shadow, the values table of one batch of
// stores, two frame tables keyed by memory address, and the diagnostic log. Fixed arrays
// emptied by generation numbers; nothing allocates after start.
#include "runtime/gte/subpixel_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/arena.h"
#include "runtime/gpu/gpu_state.h"

namespace {

struct frame_slot {
    const void* key;
    // The vertex word as it was at insertion. A lookup compares it with the word now being drawn,
    // to reject a slot whose memory has since changed.
    uint32_t word;
    uint32_t generation; // in use only while it equals the table's
    int32_t x, y;
    uint16_t z;
    uint8_t exact, shared;
};

struct frame_table {
    uint32_t generation;
    uint32_t in_use;
    frame_slot slots[SUBPIXEL_SLOTS];
};

// Gathers the positions stored under one packed screen word within a batch. The sums give the
// mean; first_x and first_y are kept to detect differing positions and to hold the mean to its
// pixel.
struct value_entry {
    uint32_t word, generation;
    int64_t sum_x, sum_y;
    uint32_t sum_z, count;
    int32_t first_x, first_y;
    uint8_t exact, differs;
};

struct store_log {
    FILE* file;
    int64_t from;
    uint64_t to;
    uint32_t frame;
    uint32_t sequence;
    uint64_t lookups, hits, shared_hits;
};

uint32_t tracking_mode;
// Mirrors SXY0 to SXY2, newest last.
subpixel_position fifo[3];
frame_table tables[2];
int current_table;
uint32_t generation_counter = 1;
uint32_t vsync_phase;
value_entry values[SUBPIXEL_VALUES];
// Starts at 1 so that the zeroed entries count as free from the beginning.
uint32_t values_generation = 1;
uint32_t values_in_use;
const void* last_store;
subpixel_counters stats;
store_log slog = {nullptr, 0, UINT64_MAX, 0, 0, 0, 0, 0};
bool environment_read;

uint32_t slot_hash(const void* address) {
    // The shift by 49 leaves 15 bits, exactly the range of SUBPIXEL_SLOTS (32768); the two must
    // change together. The low two address bits are dropped because vertex words are four bytes
    // apart.
    return (uint32_t)((((uint64_t)(uintptr_t)address >> 2) * 0x9E3779B97F4A7C15ull) >> 49);
}

// Leaves 12 bits, matching SUBPIXEL_VALUES (4096).
uint32_t value_hash(uint32_t word) { return (word * 0x9E3779B1u) >> 20; }

// Empties both tables without touching their slots, by giving each a new generation that its old
// slots do not carry.
void fresh_tables() {
    tables[current_table ^ 1].generation = generation_counter;
    tables[current_table].generation = generation_counter + 1;
    generation_counter += 2;
    tables[0].in_use = tables[1].in_use = 0;
    vsync_phase = 0;
}

void advance_values_generation() {
    // When the counter wraps, very old entries could match again, so the array is cleared once and
    // counting restarts at 1, leaving 0 to mean free.
    if (++values_generation == 0) {
        memset(values, 0, sizeof values);
        values_generation = 1;
    }
    values_in_use = 0;
}

// Both ends of the frame range are inclusive.
bool log_in_range() {
    return slog.file && (int64_t)slog.frame >= slog.from && (uint64_t)slog.frame <= slog.to;
}

// Writes one 40-byte record; a failed write closes the log for the rest of the run.
void log_write(const uint8_t* record) {
    if (fwrite(record, 1, SUBPIXEL_LOG_RECORD_BYTES, slog.file) != SUBPIXEL_LOG_RECORD_BYTES) {
        fclose(slog.file);
        slog.file = nullptr;
    }
}

void put_u32(uint8_t* r, int at, uint32_t v) { memcpy(r + at, &v, 4); }
void put_u16(uint8_t* r, int at, uint16_t v) { memcpy(r + at, &v, 2); }
void put_f32(uint8_t* r, int at, double v) {
    const float f = (float)v;
    memcpy(r + at, &f, 4);
}

// Kind 1 marks the start of a new batch and kind 2 a frame's lookup totals. Records from
// subpixel_log_rtp leave this field 0.
void log_record(uint16_t kind, uint32_t second, uint32_t w20, uint32_t w24, uint32_t w28) {
    uint8_t r[SUBPIXEL_LOG_RECORD_BYTES] = {};
    put_u32(r, 0, slog.frame);
    put_u32(r, 4, second);
    put_u16(r, 18, kind);
    put_u32(r, 20, w20);
    put_u32(r, 24, w24);
    put_u32(r, 28, w28);
    log_write(r);
}

// The values entry of word in the current generation: found (1), a free place for it (0,
// *at set), or no place within the probe limit (-1).
int find_value(uint32_t word, uint32_t* at) {
    uint32_t i = value_hash(word);
    for (uint32_t probe = 0; probe < SUBPIXEL_VALUES; probe++, i = (i + 1) % SUBPIXEL_VALUES) {
        // Entries are not removed singly within a generation, so the first stale one ends the
        // probe chain: the word cannot lie beyond it.
        if (values[i].generation != values_generation) {
            *at = i;
            return 0;
        }
        if (values[i].word == word) {
            *at = i;
            return 1;
        }
    }
    return -1;
}

const frame_slot* find_slot(const frame_table& t, const void* address) {
    uint32_t i = slot_hash(address);
    for (uint32_t probe = 0; probe < SUBPIXEL_SLOTS; probe++, i = (i + 1) % SUBPIXEL_SLOTS) {
        const frame_slot& s = t.slots[i];
        // As in find_value, a slot from another generation proves the address absent.
        if (s.generation != t.generation) return nullptr;
        if (s.key == address) return &s;
    }
    return nullptr;
}

void read_environment() {
    environment_read = true;
    const char* path = getenv("QLM_PORT_SUBPIXEL_LOG");
    if (const char* from = getenv("QLM_PORT_SUBPIXEL_LOG_FROM")) slog.from = strtoll(from, nullptr, 10);
    if (const char* to = getenv("QLM_PORT_SUBPIXEL_LOG_TO")) slog.to = strtoull(to, nullptr, 10);
    if (!path || !path[0]) return;
    slog.file = fopen(path, "wb");
    if (!slog.file) {
        fprintf(stderr, "subpixel: cannot write %s\n", path);
        return;
    }
    // A log needs tracking, since perspective reports its results only while the mode is nonzero.
    subpixel_set_mode(1);
}

} // namespace

uint32_t subpixel_tracking_mode() { return tracking_mode; }

void subpixel_set_mode(uint32_t mode) {
    // Only the change from off to on clears the data, which may be stale after a spell without
    // tracking. Moving between nonzero modes keeps it.
    if (!tracking_mode && mode) {
        subpixel_fifo_clear();
        fresh_tables();
        last_store = nullptr;
        advance_values_generation();
    }
    tracking_mode = mode;
    // Polygons (command 0x20 to 0x3F) as PTR_TO_U32 links them.
    port_watch_packets(mode ? subpixel_prim_lookup : nullptr, 0xE0, 0x20);
}

void subpixel_stats(subpixel_counters* out) { *out = stats; }

void subpixel_frame() {
    if (!environment_read) read_environment();
    if (slog.file) {
        // Written before the frame number advances, so the totals carry the number of the frame
        // they were counted in.
        if (log_in_range() && slog.lookups > 0)
            log_record(2, (uint32_t)slog.lookups, (uint32_t)slog.hits, (uint32_t)slog.shared_hits,
                       (uint32_t)(slog.lookups - slog.hits));
        slog.sequence = 0;
        slog.lookups = slog.hits = slog.shared_hits = 0;
    }
    slog.frame++;
    if (!tracking_mode) return;
    // The other table becomes current and is emptied by its new generation, while the one just
    // filled stays readable as the previous table. An entry therefore lasts between four and eight
    // vsyncs.
    if (++vsync_phase > 3) {
        vsync_phase = 0;
        current_table ^= 1;
        tables[current_table].generation = generation_counter++;
        tables[current_table].in_use = 0;
    }
}

void subpixel_reset() {
    subpixel_fifo_clear();
    if (tracking_mode) fresh_tables();
    advance_values_generation();
    last_store = nullptr;
}

void subpixel_fifo_push(uint8_t exact, int32_t x, int32_t y, uint16_t z) {
    fifo[0] = fifo[1];
    fifo[1] = fifo[2];
    fifo[2] = subpixel_position{x, y, z, exact, 0};
}

// Register 15 pushes, as it does in gte_mtc2, while 12 to 14 each replace one entry. A directly
// written value has no fraction, so its entry is only marked inexact.
void subpixel_fifo_on_write(uint32_t reg) {
    if (reg == 15) {
        fifo[0] = fifo[1];
        fifo[1] = fifo[2];
        fifo[2].exact = 0;
    } else if (reg >= 12 && reg <= 14) {
        fifo[reg - 12].exact = 0;
    }
}

void subpixel_fifo_clear() { memset(fifo, 0, sizeof fifo); }

const subpixel_position* subpixel_fifo_entry(int index) { return &fifo[index]; }

void subpixel_log_rtp(const subpixel_rtp_info* info) {
    if (!log_in_range()) return;
    uint8_t r[SUBPIXEL_LOG_RECORD_BYTES] = {};
    put_u32(r, 0, slog.frame);
    put_u32(r, 4, slog.sequence++);
    put_u16(r, 8, (uint16_t)info->vx);
    put_u16(r, 10, (uint16_t)info->vy);
    put_u16(r, 12, (uint16_t)info->vz);
    put_u16(r, 14, (uint16_t)info->sx);
    put_u16(r, 16, (uint16_t)info->sy);
    put_f32(r, 20, info->x / 65536.0);
    put_f32(r, 24, info->y / 65536.0);
    const double z = (double)info->sum[2] / 4096.0;
    // For a depth of 0 or less the two projected fields stay 0, which avoids the division.
    // Otherwise they hold the projection in floating point, independent of the GTE's table
    // division.
    if (z > 0) {
        put_f32(r, 28, (double)info->sum[0] / 4096.0 * info->h / z + info->ofx / 65536.0);
        put_f32(r, 32, (double)info->sum[1] / 4096.0 * info->h / z + info->ofy / 65536.0);
    }
    put_f32(r, 36, z);
    log_write(r);
}

void subpixel_record_store(const void* destination, uint32_t word, uint32_t reg) {
    // Registers 14 and 15 both read the newest screen entry, so both map to shadow entry 2.
    const subpixel_position& p = fifo[reg >= 14 ? 2 : reg - 12];
    // A batch is a run of stores to consecutive words. A store anywhere else starts a new batch
    // and forgets the earlier values.
    if ((uintptr_t)destination != (uintptr_t)last_store + 4) {
        advance_values_generation();
        if (log_in_range()) log_record(1, 0, 0, 0, 0);
    }
    last_store = destination;
    uint32_t at = 0;
    const int found = find_value(word, &at);
    bool accumulate = found == 1;
    if (found == 1) {
        value_entry& e = values[at];
        // One inexact store makes the whole entry inexact. Otherwise a position unlike the first
        // marks the word as shared by different sub-pixel points.
        if (!p.exact) e.exact = 0;
        else if (p.x != e.first_x || p.y != e.first_y) e.differs = 1;
    } else if (found == 0 && values_in_use < SUBPIXEL_MAX_VALUES_IN_USE) {
        // Sums and count start at 0 because the accumulate step below adds this first position as
        // well.
        values[at] = value_entry{word, values_generation, 0, 0, 0, 0, p.x, p.y, (uint8_t)(p.exact ? 1 : 0), 0};
        values_in_use++;
        accumulate = true;
    } else if (found == 0) {
        stats.dropped++;
    }
    if (accumulate) {
        value_entry& e = values[at];
        e.sum_x += p.x;
        e.sum_y += p.y;
        e.sum_z += p.z;
        e.count++;
    }
    // Runs even when the values table had no room, so a vertex stored directly into its packet can
    // still be found by address.
    subpixel_store_insert(destination, word, &p, 0);
}

// Handles packets that were filled by copying vertex words from elsewhere: positions are found by
// the word's value in the latest batch, then bound to the packet's own addresses.
void subpixel_prim_lookup(void* prim) {
    const uint8_t* bytes = (const uint8_t*)prim;
    const uint8_t code = bytes[7];
    if ((code & 0xE0) != 0x20) return;
    const int count = code & 8 ? 4 : 3;
    // Words from one vertex to the next: the vertex, plus one if textured, plus one if shaded.
    // Code 0x2C gives four vertices and a stride of 2, so words 2, 4, 6 and 8.
    const int stride = 1 + ((code >> 2) & 1) + ((code >> 4) & 1);
    uint32_t* words = (uint32_t*)prim;
    int32_t entry[4];
    bool all_found = true;
    for (int i = 0; i < count; i++) {
        uint32_t at = 0;
        // All or nothing: after one miss the rest are not searched, and the whole polygon falls
        // back to whole pixels instead of mixing precise and rounded corners.
        all_found = all_found && find_value(words[2 + i * stride], &at) == 1;
        entry[i] = (int32_t)at;
    }
    for (int i = 0; i < count; i++) {
        const uint32_t* address = &words[2 + i * stride];
        if (!all_found) {
            // A null position still writes a slot, replacing whatever an earlier packet left at
            // this address.
            subpixel_store_insert(address, *address, nullptr, 0);
            continue;
        }
        const value_entry& e = values[entry[i]];
        // count is at least 1, because subpixel_record_store accumulates into an entry as soon as
        // it creates it.
        int32_t x = (int32_t)(e.sum_x / (int64_t)e.count);
        int32_t y = (int32_t)(e.sum_y / (int64_t)e.count);
        // A mean that leaves the stored pixel keeps the pixel, without a fraction.
        if (x >> 16 != e.first_x >> 16) x = (int32_t)((uint32_t)e.first_x & 0xFFFF0000u);
        if (y >> 16 != e.first_y >> 16) y = (int32_t)((uint32_t)e.first_y & 0xFFFF0000u);
        const subpixel_position p = {x, y, (uint16_t)(e.sum_z / e.count), e.exact, 0};
        subpixel_store_insert(address, *address, &p, e.differs);
    }
}

int subpixel_lookup_vertex(const void* address, uint32_t word, uint16_t* sub_x, uint16_t* sub_y, uint16_t* sub_z) {
    stats.lookups++;
    if (slog.file) slog.lookups++;
    if (!address) return 0;
    const frame_slot* s = find_slot(tables[current_table], address);
    // The previous table is tried only if the address is missing from the current one; a current
    // slot that fails the checks below is not passed over for an older one.
    if (!s) s = find_slot(tables[current_table ^ 1], address);
    // A hit needs an exact position, an unchanged word and whole pixels equal to the word's 11-bit
    // coordinates. On a miss the output arguments are left untouched.
    if (!s || !s->exact || s->word != word || s->x >> 16 != gpu_sign_extend_11(word) ||
        s->y >> 16 != gpu_sign_extend_11(word >> 16))
        return 0;
    stats.hits++;
    if (s->shared) stats.shared_hits++;
    if (slog.file) {
        slog.hits++;
        if (s->shared) slog.shared_hits++;
    }
    *sub_x = (uint16_t)s->x;
    *sub_y = (uint16_t)s->y;
    *sub_z = s->z;
    return 1;
}

void subpixel_store_insert(const void* address, uint32_t word, const subpixel_position* position, uint8_t shared) {
    frame_table& t = tables[current_table];
    uint32_t i = slot_hash(address);
    for (uint32_t probe = 0; probe < SUBPIXEL_SLOTS; probe++, i = (i + 1) % SUBPIXEL_SLOTS) {
        frame_slot& s = t.slots[i];
        if (s.generation != t.generation) {
            // Capping use at 0x6000 of 32768 slots, three quarters, keeps probe chains short and
            // leaves free slots to end them. Updating an address already present takes no new
            // slot, so it still works at the cap.
            if (t.in_use >= SUBPIXEL_MAX_SLOTS_IN_USE) {
                stats.dropped++;
                return;
            }
            t.in_use++;
        } else if (s.key != address) {
            continue;
        }
        s = frame_slot{address, word, t.generation, position ? position->x : 0, position ? position->y : 0,
                       position ? position->z : (uint16_t)0, (uint8_t)(position && position->exact ? 1 : 0), shared};
        return;
    }
}
