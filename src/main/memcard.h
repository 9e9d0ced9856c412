// Memory-card access: polled operations on the game's save file. A recorded stand-in until
// memory-card access is built. The record's fields that the game view reads keep the
// console's offsets from 0x80048750.
#pragma once
#include <cstddef>
#include <cstdint>

struct memcard_state_record {
    uint32_t status, slot, block; // 0x80048750, 0x80048754, 0x80048758
    uint32_t pad0;
    uint8_t title[128];           // 0x80048760
    uint32_t directory[6];        // 0x800487E0 .. 0x800487F4
    uint8_t work[600];
    uint32_t results[6];          // 0x80048A50 .. 0x80048A64
    uint8_t tail[16];
};
static_assert(offsetof(memcard_state_record, title) == 0x10);
static_assert(offsetof(memcard_state_record, directory) == 0x90);
static_assert(offsetof(memcard_state_record, results) == 0x300);

struct memcard_funcs_record {
    void (*memcard_init)();
    const char* (*memcard_save_prefix)();
    void (*memcard_make_header)(const uint8_t* title, const uint8_t* palette, int32_t frames, const uint8_t* images);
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
void memcard_make_header(const uint8_t* title, const uint8_t* palette, int32_t frames, const uint8_t* images);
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
