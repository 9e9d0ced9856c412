// The disc file table and the file cache over the disc's data files, with its CD reader.
// A recorded stand-in until the file cache is built: every file loads at once as an empty
// buffer (the overlay loader does not use an overlay's bytes) and the file table knows no
// sizes.
#pragma once
#include <cstdint>


enum : uint32_t { FILETABLE_FILES = 2382, CDLOAD_SLOTS = 64 };

struct filetable_funcs_record {
    int32_t (*filetable_exists)(int32_t file);
    uint16_t (*filetable_sectors_of)(int32_t file);
    int32_t (*filetable_lba_of)(int32_t file);
    void (*filetable_locate)(int32_t file, int32_t offset, uint8_t* loc);
};

struct cdload_slot {
    uint8_t state; // 0 free, 1 queued, 2 being read, 3 loaded
    uint8_t mark;
    int32_t file; // 0: the slot is free
    int32_t last_use;
    uint8_t* buffer;
};

struct cdload_module_record {
    int32_t active;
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

struct cdload_reader_record {
    int32_t state; // 0 idle
    int32_t (*cdload_busy)();
    void (*cdload_read)(int32_t file, int32_t offset, int32_t count, uint8_t* destination, int32_t* done);
};

extern filetable_funcs_record filetable_funcs;
extern uint8_t filetable_lba[9528];
extern uint8_t filetable_sectors[4764];
extern cdload_module_record cdload_module;
extern cdload_reader_record cdload_reader;
extern uint8_t cdload_mode;
extern uint8_t cdload_sector_header[12];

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
int32_t cdload_busy();
void cdload_read(int32_t file, int32_t offset, int32_t count, uint8_t* destination, int32_t* done);
