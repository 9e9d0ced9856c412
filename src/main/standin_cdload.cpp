// Stand-in of the disc file table and the file cache: the table knows no file, every load
// is done at once into an empty buffer, and the reader is always idle.
#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/standin_calls.h"

// Answers the file table, cache and reader calls without touching a disc: each function records
// its call through standin_call, then returns a fixed result or nothing. Lookups report zero, the
// load and entry calls hand back a buffer at once, and cdload_read completes before it returns. No
// request is queued, so cdload_service has nothing to advance.
GAME_BSS(main) uint8_t filetable_lba[9528];
GAME_BSS(main) uint8_t filetable_sectors[4764];
GAME_DATA(main) filetable_funcs_record filetable_funcs = {filetable_exists, filetable_sectors_of, filetable_lba_of,
                                                         filetable_locate};
// Initialisers are positional, so their order must follow the record's fields.
GAME_DATA(main) cdload_module_record cdload_module = {
    0,           {},           cdload_pending,      cdload_evict,          cdload_request,
    cdload_service, cdload_load_file, cdload_free, cdload_flush, cdload_free_overlapping,
    cdload_get_entry, cdload_buffer_entry, cdload_mark_all, cdload_age_marked,
};
GAME_DATA(main) cdload_reader_record cdload_reader = {0, cdload_busy, cdload_read};
GAME_BSS(main) uint8_t cdload_mode;
GAME_BSS(main) uint8_t cdload_sector_header[12];

namespace {

// What every load returns: no bytes, since no file has a size yet.
GAME_BSS(main) uint8_t empty_file[8];

} // namespace

int32_t filetable_exists(int32_t file) {
    standin_call("filetable_exists", "%d", file);
    return 0;
}

uint16_t filetable_sectors_of(int32_t file) {
    standin_call("filetable_sectors_of", "%d", file);
    return 0;
}

int32_t filetable_lba_of(int32_t file) {
    standin_call("filetable_lba_of", "%d", file);
    return 0;
}

// The output bytes stay as the caller left them.
void filetable_locate(int32_t file, int32_t offset, uint8_t*) { standin_call("filetable_locate", "%d, %d", file, offset); }

int32_t cdload_pending(int32_t file) {
    standin_call("cdload_pending", "%d", file);
    return 0;
}

void cdload_evict() { standin_call("cdload_evict"); }
void cdload_request(int32_t file) { standin_call("cdload_request", "%d", file); }
void cdload_service() { standin_call("cdload_service"); }

uint8_t* cdload_load_file(int32_t file) {
    standin_call("cdload_load_file", "%d", file);
    // Each file gets this same static buffer, so the result is never null and a write through one
    // result shows in the others.
    return empty_file;
}

void cdload_free(int32_t file) { standin_call("cdload_free", "%d", file); }
void cdload_flush() { standin_call("cdload_flush"); }
void cdload_free_overlapping(const void*) { standin_call("cdload_free_overlapping"); }

uint8_t* cdload_get_entry(int32_t id) {
    // Hex keeps a packed id readable: file 3, entry 2 (file << 16 | entry) logs as 0x30002.
    standin_call("cdload_get_entry", "0x%X", (uint32_t)id);
    return empty_file;
}

uint8_t* cdload_buffer_entry(int32_t n, uint8_t* buffer) {
    standin_call("cdload_buffer_entry", "%d", n);
    // The index is only logged, so entries 0 and 5 both give the buffer's start.
    return buffer;
}

void cdload_mark_all() { standin_call("cdload_mark_all"); }
void cdload_age_marked() { standin_call("cdload_age_marked"); }

int32_t cdload_busy() {
    standin_call("cdload_busy");
    return 0;
}

void cdload_read(int32_t file, int32_t offset, int32_t count, uint8_t*, int32_t* done) {
    standin_call("cdload_read", "%d, %d, %d", file, offset, count);
    // Setting done here lets a caller that polls it proceed; the destination is not written, and
    // done may be null.
    if (done) *done = 1;
}
