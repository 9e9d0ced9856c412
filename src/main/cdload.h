// The disc file table (a file id's first sector and length) and the file cache that reads
// whole data files into heap buffers of tag 3 and keeps up to 64 of them, with its CD reader,
// which moves one file's sectors into memory through the CD library's callbacks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/core/game_view.h"

enum : uint32_t {
    FILETABLE_FILES = 2382,
    CDLOAD_SLOTS = 64,
    CDLOAD_SECTOR_BYTES = 2048,
    CDLOAD_BUFFER_SLACK = 32, // what cdload_free_overlapping counts past a buffer's end
};

// A slot's state.
enum : uint16_t { CDLOAD_FREE = 0, CDLOAD_QUEUED = 1, CDLOAD_READING = 2, CDLOAD_LOADED = 3 };

// The reader's state.
enum : int32_t {
    CDLOAD_IDLE = 0,
    CDLOAD_LOCATING = 1,
    CDLOAD_SETTING_MODE = 2,
    CDLOAD_STARTING = 3,
    CDLOAD_READING_SECTORS = 4,
};

struct filetable_funcs_record {
    int32_t (*filetable_exists)(int32_t file);
    game_file_sectors_fn* filetable_sectors_of;
    int32_t (*filetable_lba_of)(int32_t file);
    void (*filetable_locate)(int32_t file, int32_t offset, uint8_t* loc);
};

struct cdload_slot {
    uint16_t state;
    uint16_t mark;    // set by cdload_mark_all, read by cdload_age_marked
    int32_t file;     // 0: the slot is free
    int32_t last_use; // gfx_clock when the file was last asked for
    uint8_t* buffer;  // a heap block of tag 3
};
static_assert(offsetof(cdload_slot, mark) == 2);
static_assert(offsetof(cdload_slot, file) == 4);
static_assert(offsetof(cdload_slot, last_use) == 8);

struct cdload_module_record {
    int32_t active; // some slot is queued or being read; the service does nothing while 0
    cdload_slot slots[CDLOAD_SLOTS];
    int32_t (*cdload_pending)(int32_t file);
    void (*cdload_evict)();
    void (*cdload_request)(int32_t file);
    void (*cdload_service)();
    uint8_t* (*cdload_load_file)(int32_t file);
    void (*cdload_free)(int32_t file);
    void (*cdload_flush)();
    void (*cdload_free_overlapping)(const void* address);
    uint8_t* (*cdload_get_entry)(int32_t id);
    uint8_t* (*cdload_buffer_entry)(int32_t n, uint8_t* buffer);
    void (*cdload_mark_all)();
    void (*cdload_age_marked)();
};

// The one read in progress.
struct cdload_reader_record {
    int32_t state;
    int32_t file;
    int32_t offset; // the first sector to read, counted from the file's first
    int32_t count;
    uint8_t* destination;
    int32_t* done; // 0 while the read runs, 1 once it ended; may be null
    uint8_t location[4]; // minute, second, sector (BCD) and track of the first sector
    int32_t start;       // its absolute sector number
    int32_t remaining;   // -1 after a bad sector: the pause then restarts the read
    uint8_t* write;
    int32_t expected; // the absolute number of the next sector wanted
    int32_t (*cdload_busy)();
    void (*cdload_read)(int32_t file, int32_t offset, int32_t count, uint8_t* destination, int32_t* done);
};

extern filetable_funcs_record filetable_funcs;
extern int32_t filetable_lba[FILETABLE_FILES];      // a file's first sector; 0: no such file
extern uint16_t filetable_sectors[FILETABLE_FILES]; // its length in 2,048-byte sectors
static_assert(sizeof filetable_lba == 9528 && sizeof filetable_sectors == 4764);
extern cdload_module_record cdload_module;
extern cdload_reader_record cdload_reader;
extern uint8_t cdload_mode;              // the CdlSetmode parameter of every read
extern uint8_t cdload_sector_header[12]; // the header of the sector just delivered

int32_t filetable_exists(int32_t file);
uint16_t filetable_sectors_of(int32_t file);
int32_t filetable_lba_of(int32_t file);
void filetable_locate(int32_t file, int32_t offset, uint8_t* loc);

int32_t cdload_pending(int32_t file);
void cdload_evict();
void cdload_request(int32_t file);
void cdload_service();
uint8_t* cdload_load_file(int32_t file);
void cdload_free(int32_t file);
void cdload_flush();
void cdload_free_overlapping(const void* address);
uint8_t* cdload_get_entry(int32_t id);
uint8_t* cdload_buffer_entry(int32_t n, uint8_t* buffer);
void cdload_mark_all();
void cdload_age_marked();
// The bytes a loaded file's buffer holds (whole sectors); 0 while the file is not loaded.
// Readers of a file's tables keep their reads inside it with this.
uint32_t cdload_file_bytes(int32_t file);
// The cached file whose buffer holds the address (0: none) and, in bytes, how much of its
// buffer lies from the address on; readers of entries bound their walks with it.
int32_t cdload_file_holding(const void* address, uint32_t* bytes);
// The bytes of its cached file from the address on; 0 for null or an address no cached file holds.
uint32_t cdload_bytes_from(const void* address);

int32_t cdload_busy();
void cdload_read(int32_t file, int32_t offset, int32_t count, uint8_t* destination, int32_t* done);
