// A save state in memory: a sequence of named fixed-size blocks that every owner of
// game-visible state writes (saving) or reads back and checks (loading), in one order.
#pragma once
#include <cstddef>
#include <cstdint>

struct state_stream {
    int32_t loading;      // 1 while reading a state back
    const char* path;     // for messages
    uint8_t* data;        // the file's bytes
    size_t length;        // bytes written so far (saving) or the file's size (loading)
    size_t capacity;
    size_t cursor;        // read position (loading)
};

// Writes or reads one block "tag" of exactly size bytes.
void state_block(state_stream* s, const char* tag, void* buffer, size_t size);
int state_is_loading(const state_stream* s);
// Loading: the bytes after the read cursor, for checking a count read from the file before
// anything is allocated from it.
size_t state_bytes_left(const state_stream* s);
[[noreturn]] void state_fail(state_stream* s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
