/* Memory-card access: polled operations on the game's save file, its card header and the
   check byte of its data. */
#ifndef MEMCARD_H
#define MEMCARD_H
#include "console.h"

/* Lays out the memory card state that the operations share and the table of functions through
   which they are called. The operation and progress fields carry work from one call to the next,
   while name and frames must be set before the file is read or written. The header is stored in
   place, but the icon images are only borrowed pointers. */
struct memcard_state_record {
    int32_t operation;
    const char *name;
    uint8_t header[128];
    int32_t command, result;
    int32_t retries, retry_limit, retry_pending;
    int32_t directory_count;
    uint8_t directory[15][40];
    int32_t progress, base;
    int32_t slot_size, system_size;
    int32_t frames;
    const uint8_t *images[3];
    int32_t spare[4];
};
/* The fields add up to 808 bytes with 4-byte pointers; adding or resizing one stops the build
   here. */
_Static_assert(sizeof(struct memcard_state_record) == 0x328, "memcard state");

/* memcard_funcs is initialised by position, so a member moved here must move in that initialiser
   too. */
struct memcard_funcs_record {
    void (*memcard_init)(void);
    const char *(*memcard_save_prefix)(void);
    void (*memcard_make_header)(const char *title, const uint8_t *palette, int32_t frames, const uint8_t *const *images);
    int32_t (*memcard_exist)(int32_t channel);
    int32_t (*memcard_accept)(int32_t channel);
    int32_t (*memcard_read)(int32_t channel, uint8_t *buffer, int32_t length, int32_t part);
    int32_t (*memcard_write)(int32_t channel, const uint8_t *buffer, int32_t length, int32_t part);
    int32_t (*memcard_directory)(int32_t channel);
    int32_t (*memcard_create)(int32_t channel);
    int32_t (*memcard_format)(int32_t channel);
    int32_t (*memcard_two)(void);
    int32_t (*memcard_checksum_ok)(const uint8_t *data, int32_t n, int32_t byte);
    int32_t (*memcard_checksum)(const uint8_t *data, int32_t n);
};

extern struct memcard_state_record memcard_state PINNED(memcard_state);
extern struct memcard_funcs_record memcard_funcs PINNED(memcard_funcs);

#endif
