// The file cache: up to 64 data files in heap buffers of tag 3, queued on request and read
// one at a time by the frame's service, evicted least recently used first, and the entries of
// a loaded file by packed id. The CD reading itself is the reader's (main_80017C00.cpp).
#include <cstring>

#include "port/text_pack.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/core/tick.h"
#include "runtime/psyq/vsync.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"

GAME_DATA(main) cdload_module_record cdload_module = {
    0, {}, cdload_pending, cdload_evict, cdload_request, cdload_service, cdload_load_file, cdload_free,
    cdload_flush, cdload_free_overlapping, cdload_get_entry, cdload_buffer_entry, cdload_mark_all, cdload_age_marked,
};

namespace {

enum : int32_t { AGEING = 10 }; // an aged file looks this much older than the moment of ageing
enum : uint32_t { LOGGED_ENTRIES = 64 };

// The bad entries logged last, as file << 16 | entry (0: none; file 0 is never cached).
GAME_BSS(main) uint32_t logged_entries[LOGGED_ENTRIES];
GAME_BSS(main) uint32_t logged_next; // counts on; the slot is it modulo LOGGED_ENTRIES

int32_t now() { return gfx_module.gfx_clock(); }

// A file's buffer: its sectors, or more for a text file that the text pack makes longer.
uint32_t buffer_bytes(int32_t file) { return textpack_file_sectors((uint32_t)file) * CDLOAD_SECTOR_BYTES; }

bool has_sectors(int32_t file) {
    return filetable_funcs.filetable_lba_of(file) != 0 && filetable_funcs.filetable_sectors_of(file) != 0;
}

cdload_slot* slot_of(int32_t file) {
    for (cdload_slot& slot : cdload_module.slots)
        if (slot.file == file) return &slot;
    return nullptr;
}

void release(cdload_slot* slot) {
    heap_funcs.heap_free(slot->buffer);
    *slot = cdload_slot{};
}

// The cached file whose buffer holds the address, or null.
const cdload_slot* slot_holding(const uint8_t* address) {
    for (const cdload_slot& slot : cdload_module.slots)
        if (slot.file && address >= slot.buffer && address < slot.buffer + buffer_bytes(slot.file)) return &slot;
    return nullptr;
}

// The entry's offset word, and the offset it holds, lie within the room left in the file.
bool entry_inside(const uint8_t* table, int32_t index, size_t room) {
    if (room < 4 * (size_t)index + 4) return false;
    int32_t offset;
    memcpy(&offset, table + 4 * index, 4);
    return offset >= 0 && (size_t)offset < room;
}

// A bad entry is logged once per file and entry, not on every draw that asks for it again.
bool first_report(int32_t file, int32_t index) {
    uint32_t key = (uint32_t)file << 16 | (uint32_t)index;
    for (uint32_t logged : logged_entries)
        if (logged == key) return false;
    logged_entries[logged_next++ % LOGGED_ENTRIES] = key;
    return true;
}

// A file being read is freed only once its read has ended.
void wait_for_its_read(const cdload_slot& slot) {
    if (slot.state != CDLOAD_READING || !cdload_reader.cdload_busy()) return;
    cdload_warn_freed((uint32_t)slot.file);
    while (cdload_reader.cdload_busy()) port_wait();
}

// The least recently used loaded file; of equal last uses the larger file, of equal sizes the
// later slot. Files queued or being read are never chosen. -1 when none is loaded.
int32_t cdload_pick_slot() {
    int32_t best_time = now();
    uint32_t best_size = 0;
    int32_t choice = -1;
    for (int32_t i = 0; i < (int32_t)CDLOAD_SLOTS; i++) {
        const cdload_slot& slot = cdload_module.slots[i];
        if (!slot.file || slot.state != CDLOAD_LOADED || slot.last_use > best_time) continue;
        uint32_t size = filetable_funcs.filetable_sectors_of(slot.file);
        if (slot.last_use < best_time || size >= best_size) {
            choice = i;
            best_time = slot.last_use;
            best_size = size;
        }
    }
    return choice;
}

void cdload_start(int32_t file) {
    cdload_slot* slot = slot_of(0);
    if (!slot) {
        int32_t victim = cdload_pick_slot();
        // The console had no answer when every slot was queued or being read: the cache works,
        // a vsync at a time, until a loaded file can make room.
        while (victim < 0) {
            cdload_module.cdload_service();
            port_wait();
            victim = cdload_pick_slot();
        }
        release(&cdload_module.slots[victim]);
        slot = slot_of(0);
    }
    slot->file = file;
    slot->buffer = (uint8_t*)heap_funcs.heap_alloc_tagged(buffer_bytes(file), HEAP_TAG_FILE);
    slot->state = CDLOAD_QUEUED;
    slot->last_use = 0;
    cdload_module.active = 1;
    // The console started a read of 0 sectors for such a file, which counted down past 0 and
    // copied sector after sector into its empty buffer: the file stays queued, never read.
    if (!has_sectors(file)) port_log("cdload: file 0x%X has no sectors in the disc file table", file);
}

} // namespace

int32_t cdload_pending(int32_t file) {
    cdload_slot* slot = slot_of(file);
    if (!slot) {
        cdload_start(file);
        return 1;
    }
    slot->last_use = now();
    return slot->state == CDLOAD_LOADED ? 0 : 1;
}

void cdload_evict() {
    int32_t victim = cdload_pick_slot();
    if (victim >= 0) release(&cdload_module.slots[victim]);
}

void cdload_request(int32_t file) {
    cdload_slot* slot = slot_of(file);
    if (slot)
        slot->last_use = now();
    else
        cdload_start(file);
}

void cdload_service() {
    if (!cdload_module.active || cdload_reader.cdload_busy()) return;
    bool started = false;
    bool working = false;
    for (cdload_slot& slot : cdload_module.slots) {
        if (!slot.file) continue;
        if (slot.state == CDLOAD_QUEUED) {
            working = true;
            if (started || !has_sectors(slot.file)) continue;
            cdload_reader.cdload_read(slot.file, 0, 0, slot.buffer, nullptr);
            slot.state = CDLOAD_READING;
            slot.last_use = now();
            started = true;
        } else if (slot.state == CDLOAD_READING) {
            // The reader is idle, so this file's read has ended.
            working = true;
            text_pack_rebuild_file((uint32_t)slot.file, slot.buffer);
            slot.state = CDLOAD_LOADED;
            slot.last_use = now();
        }
    }
    if (!working) cdload_module.active = 0;
}

uint8_t* cdload_load_file(int32_t file) {
    cdload_slot* slot = slot_of(file);
    if (slot && slot->state == CDLOAD_LOADED) {
        slot->last_use = now();
        return slot->buffer;
    }
    while (cdload_reader.cdload_busy()) port_wait();
    cdload_module.cdload_request(file);
    do {
        cdload_module.cdload_service();
        port_wait();
        slot = slot_of(file);
        if (slot)
            slot->last_use = now();
        else
            cdload_module.cdload_request(file); // freed while waiting: asked for again
    } while (!slot || slot->state != CDLOAD_LOADED);
    return slot->buffer;
}

uint32_t cdload_file_bytes(int32_t file) {
    const cdload_slot* slot = slot_of(file);
    return slot && slot->state == CDLOAD_LOADED ? buffer_bytes(file) : 0;
}

void cdload_free(int32_t file) {
    cdload_slot* slot = slot_of(file);
    if (slot && slot->state == CDLOAD_LOADED) release(slot);
}

void cdload_flush() {
    for (cdload_slot& slot : cdload_module.slots) {
        wait_for_its_read(slot);
        release(&slot);
    }
}

void cdload_free_overlapping(const void* address) {
    for (cdload_slot& slot : cdload_module.slots) {
        if (!slot.file) continue;
        uintptr_t end = (uintptr_t)slot.buffer + buffer_bytes(slot.file) + CDLOAD_BUFFER_SLACK;
        if (end < (uintptr_t)address) continue;
        wait_for_its_read(slot);
        release(&slot);
    }
}

int32_t cdload_file_holding(const void* address, uint32_t* bytes) {
    const cdload_slot* holder = slot_holding((const uint8_t*)address);
    if (!holder) return 0;
    *bytes = (uint32_t)(holder->buffer + buffer_bytes(holder->file) - (const uint8_t*)address);
    return holder->file;
}

uint32_t cdload_bytes_from(const void* address) {
    uint32_t bytes = 0;
    if (!address || !cdload_file_holding(address, &bytes)) return 0;
    return bytes;
}

uint8_t* cdload_get_entry(int32_t id) {
    uint8_t* buffer = cdload_module.cdload_load_file((int32_t)((uint32_t)id >> 16));
    return cdload_module.cdload_buffer_entry(id, buffer);
}

// Changed from the console, which trusted the offset table: in a cached file, an entry whose
// offset word or offset lies outside the file answers null (logged once). Other buffers are the
// caller's.
uint8_t* cdload_buffer_entry(int32_t n, uint8_t* buffer) {
    int32_t index = n & 0xFFFF;
    const cdload_slot* holder = slot_holding(buffer);
    if (holder && !entry_inside(buffer, index, (size_t)(holder->buffer + buffer_bytes(holder->file) - buffer))) {
        if (first_report(holder->file, index))
            port_log("cdload: file 0x%X: entry %d is outside the file", holder->file, index);
        return nullptr;
    }
    int32_t offset;
    memcpy(&offset, buffer + 4 * index, 4);
    return buffer + offset;
}

void cdload_mark_all() {
    for (cdload_slot& slot : cdload_module.slots) slot.mark = slot.file ? 1 : 0;
}

void cdload_age_marked() {
    int32_t aged = now() - AGEING;
    for (cdload_slot& slot : cdload_module.slots) {
        if (!slot.mark || !slot.file) continue;
        slot.last_use = aged;
        slot.mark = 0;
    }
}
