// Memory-card access: polled operations on the game's save file (test, accept, read and write
// a part in 128-byte steps, create, format, list), its card header and name, and the check
// byte of the save data. The record's words that the game view reads (status, slot, block,
// title, directory, results) keep the console's places in its order of fields.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/memcard/card_fs.h"

enum : int32_t {
    MEMCARD_IDLE = 0,
    MEMCARD_EXISTING = 1,
    MEMCARD_ACCEPTING = 2,
    MEMCARD_READING = 3,
    MEMCARD_WRITING = 4,
    MEMCARD_ACCEPTED = 5, // the second step of create, format or directory is due
};

// Answers of the polled operations: 0 still running, 1 done, a library result r as r + 1.
enum : int32_t { MEMCARD_RUNNING = 0, MEMCARD_DONE = 1, MEMCARD_REFUSED = 9 };

enum : int32_t {
    MEMCARD_STEP = 128,
    MEMCARD_HEADER_BYTES = 128,
    MEMCARD_TITLE_MAX = 64,
    MEMCARD_PALETTE = 0x60,
    MEMCARD_FILE_BLOCKS = 4,
    MEMCARD_FRAMES_MAX = 3,
    MEMCARD_SLOT_BYTES = 9984,
    MEMCARD_SYSTEM_BYTES = 256,
    MEMCARD_RETRIES = 3,
    MEMCARD_DIRECTORY = 15,
};

struct memcard_state_record {
    int32_t status;      // the operation, MEMCARD_IDLE ...
    uint32_t slot;       // the console's pointer to the save file's name: `name` here
    uint32_t block, pad; // unused
    uint8_t title[MEMCARD_HEADER_BYTES]; // the card file's header, the title from its byte 4
    union {
        uint32_t directory[6];
        struct {
            int32_t last_command, last_result; // of MemCardSync
            int32_t retries, retry_limit;
            int32_t retry_pending; // unused: a retry starts at once
            int32_t entry_count; // of the directory
        };
    };
    card_dir_entry entries[MEMCARD_DIRECTORY];
    union {
        uint32_t results[6];
        struct {
            int32_t progress; // bytes of the transfer done
            int32_t base;     // the part's offset in the file
            int32_t slot_size, system_size;
            int32_t frames;      // icon frames; -1 until a header is made
            uint32_t image_word; // the console's first image pointer: `images` here
        };
    };
    const char* name;
    const uint8_t* images[MEMCARD_FRAMES_MAX];
    // The transfer in progress: its card channel, the caller's buffer and length, and the
    // whole step that a length's last part goes through.
    int32_t channel;
    uint8_t* buffer;
    int32_t length;
    uint8_t step[MEMCARD_STEP];
};

struct memcard_funcs_record {
    void (*memcard_init)();
    const char* (*memcard_save_prefix)();
    void (*memcard_make_header)(const uint8_t* title, const uint8_t* palette, int32_t frames,
                                const uint8_t* const* images);
    int32_t (*memcard_exist)(int32_t channel);
    int32_t (*memcard_accept)(int32_t channel);
    int32_t (*memcard_read)(int32_t channel, uint8_t* buffer, int32_t length, int32_t part);
    int32_t (*memcard_write)(int32_t channel, const uint8_t* buffer, int32_t length, int32_t part);
    int32_t (*memcard_directory)(int32_t channel);
    int32_t (*memcard_create)(int32_t channel);
    int32_t (*memcard_format)(int32_t channel);
    int32_t (*memcard_two)();
    int32_t (*memcard_checksum_ok)(const uint8_t* data, int32_t n, int32_t check);
    int32_t (*memcard_checksum)(const uint8_t* data, int32_t n);
};

extern memcard_state_record memcard_state;
extern memcard_funcs_record memcard_funcs;

void memcard_init();
const char* memcard_save_prefix();
void memcard_make_header(const uint8_t* title, const uint8_t* palette, int32_t frames, const uint8_t* const* images);
int32_t memcard_exist(int32_t channel);
int32_t memcard_accept(int32_t channel);
int32_t memcard_read(int32_t channel, uint8_t* buffer, int32_t length, int32_t part);
int32_t memcard_write(int32_t channel, const uint8_t* buffer, int32_t length, int32_t part);
int32_t memcard_directory(int32_t channel);
int32_t memcard_create(int32_t channel);
int32_t memcard_format(int32_t channel);
int32_t memcard_two();
int32_t memcard_checksum_ok(const uint8_t* data, int32_t n, int32_t check);
int32_t memcard_checksum(const uint8_t* data, int32_t n);
// Not the console's: the game's save on the card is complete (its last write done), and the card
// file takes it now, before the game says it is saved. MEMCARD_DONE, or the answer of a card
// error when the file could not take it (the card is back at its last saved state).
int32_t memcard_commit(int32_t channel);
// Not the console's: the game's save on the card failed after some of its writes, which are
// undone: the card keeps the save it held before, whole.
void memcard_discard(int32_t channel);
