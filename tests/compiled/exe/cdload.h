/* The disc file table and the file cache: whole files read into tagged heap buffers, one read
   at a time, through the CD library's callbacks. */
#ifndef CDLOAD_H
#define CDLOAD_H
#include "console.h"

/* Describes how whole disc files are found, read and cached, keeping the state and entry points of
   the reader and of the cache in pinned records. The file table turns a file number into a disc
   position and a length, the reader holds the read in progress, and the slots hold the files asked
   for. Calls go through the records' function pointers, as gamestate.c does to load its text
   tables. */
enum { FILETABLE_FILES = 2382, CDLOAD_SLOTS = 64 };

struct cdload_slot {
    uint16_t state; /* 0 free, 1 queued, 2 being read, 3 loaded */
    uint16_t mark;
    int32_t file;
    int32_t last_use;
    uint8_t *buffer;
};

struct cdload_module_record {
    int32_t active;
    struct cdload_slot slots[CDLOAD_SLOTS];
    int32_t (*cdload_pending)(int32_t file);
    void (*cdload_evict)(void);
    void (*cdload_request)(int32_t file);
    void (*cdload_service)(void);
    /* The text lookups in gamestate.c read straight from the returned pointer, so it must point at
       the file's first byte. */
    uint8_t *(*cdload_load_file)(int32_t file);
    void (*cdload_free)(int32_t file);
    void (*cdload_flush)(void);
    void (*cdload_free_overlapping)(uint32_t address);
    uint8_t *(*cdload_get_entry)(uint32_t id);
    uint8_t *(*cdload_buffer_entry)(uint32_t n, uint8_t *buffer);
    void (*cdload_mark_all)(void);
    void (*cdload_age_marked)(void);
};

struct cdload_reader_record {
    int32_t state;
    int32_t file, first, count;
    uint8_t *destination;
    int32_t *done;
    uint8_t location[4];
    int32_t start, remaining;
    uint8_t *write;
    int32_t expected;
    int32_t (*cdload_busy)(void);
    void (*cdload_read)(int32_t file, int32_t offset, int32_t count, uint8_t *destination, int32_t *done);
};

struct filetable_funcs_record {
    int32_t (*filetable_exists)(int32_t file);
    uint16_t (*filetable_sectors_of)(int32_t file);
    int32_t (*filetable_lba_of)(int32_t file);
    void (*filetable_locate)(int32_t file, int32_t offset, uint8_t *location);
};

/* Both tables are indexed by the same file number, below FILETABLE_FILES, so a file's position and
   sector count must change together. */
extern int32_t filetable_lba[FILETABLE_FILES] PINNED(filetable_lba);
extern uint16_t filetable_sectors[FILETABLE_FILES] PINNED(filetable_sectors);
extern struct filetable_funcs_record filetable_funcs PINNED(filetable_funcs);
extern struct cdload_module_record cdload_module PINNED(cdload_module);
extern struct cdload_reader_record cdload_reader PINNED(cdload_reader);
extern uint8_t cdload_mode PINNED(cdload_mode);
extern uint32_t cdload_sector_header[3] PINNED(cdload_sector_header);

#endif
