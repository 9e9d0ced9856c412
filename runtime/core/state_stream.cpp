// One named block of a save state: appended when saving, checked and copied back when loading.
#include "runtime/core/state_stream.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/log.h"

namespace {

// Frames each block as a tag-length byte, the tag, an 8-byte payload size and the payload, so
// "header" with its 144 bytes takes 1 + 6 + 8 + 144 = 159. The loading flag decides whether the
// caller's buffer is appended at length or filled from cursor. Blocks are not searched for or
// skipped, so they must be loaded in the order they were saved. A mismatch ends the run through
// state_fail, so callers have no result to check.
constexpr size_t first_capacity = 16777216;

void ensure_room(state_stream* s, size_t more) {
    if (s->length + more <= s->capacity) return;
    // Doubling keeps reallocations rare: an empty stream that needs 40 MiB goes 16, 32, 64. The
    // buffer may move, so pointers into data do not outlive an append.
    size_t capacity = s->capacity ? s->capacity : first_capacity;
    while (capacity < s->length + more) capacity *= 2;
    auto* grown = (uint8_t*)realloc(s->data, capacity);
    if (!grown) port_fatal("state: out of memory");
    s->data = grown;
    s->capacity = capacity;
}

void append(state_stream* s, const void* bytes, size_t size) {
    if (size) memcpy(s->data + s->length, bytes, size); // an empty block may have no buffer
    s->length += size;
}

void save_block(state_stream* s, const char* tag, size_t tag_length, const void* buffer, uint64_t size) {
    ensure_room(s, 1 + tag_length + 8 + size);
    uint8_t length_byte = (uint8_t)tag_length;
    append(s, &length_byte, 1);
    append(s, tag, tag_length);
    append(s, &size, 8);
    append(s, buffer, size);
}

void load_block(state_stream* s, const char* tag, size_t tag_length, void* buffer, size_t size) {
    size_t left = s->length - s->cursor;
    const uint8_t* at = s->data + s->cursor;
    // The first test keeps at[0] from being read past the end. The second covers the length byte,
    // tag and size field, so the reads below stay in bounds and left - header cannot wrap.
    if (left < 1 || left < 1 + (size_t)at[0] + 8) state_fail(s, "ends before block %s (truncated)", tag);
    size_t stored_length = at[0];
    if (stored_length != tag_length || memcmp(at + 1, tag, tag_length) != 0)
        state_fail(s, "block %.*s where %s was expected: not a state of this build", (int)stored_length,
                   (const char*)at + 1, tag);
    uint64_t stored_size;
    // The tag's varying length can leave the size unaligned, hence the copy.
    memcpy(&stored_size, at + 1 + stored_length, 8);
    if (stored_size != size)
        state_fail(s, "block %s: %llu bytes where this build has %zu: not a state of this build", tag,
                   (unsigned long long)stored_size, size);
    size_t header = 1 + stored_length + 8;
    if (left - header < size) state_fail(s, "ends inside block %s (truncated)", tag);
    if (size) memcpy(buffer, at + header, size);
    s->cursor += header + size;
}

} // namespace

void state_block(state_stream* s, const char* tag, void* buffer, size_t size) {
    size_t tag_length = strlen(tag);
    // The length is stored in one byte, where 256 would become 0.
    if (tag_length > 255) port_fatal("state: tag %.32s...: too long", tag);
    if (s->loading)
        load_block(s, tag, tag_length, buffer, size);
    else
        save_block(s, tag, tag_length, buffer, size);
}

int state_is_loading(const state_stream* s) { return s->loading; }

size_t state_bytes_left(const state_stream* s) { return s->length - s->cursor; }

void state_fail(state_stream* s, const char* fmt, ...) {
    char text[384];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    port_fatal("state %s: %s", s->path ? s->path : "(memory)", text);
}
