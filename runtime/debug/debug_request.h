// Reading one debug-channel request: its id, integer and path members with the channel's
// error texts, hex data, and the test of native memory ranges against the process's map.
// Not the socket or the ops themselves (debug_channel, debug_ops).
#pragma once
#include <cstddef>
#include <cstdint>

struct json_node;

struct debug_id {
    int32_t present; // 0: the reply says "id": null
    int64_t value;
};

enum : uint32_t { DEBUG_ERROR_SIZE = 256 };

// A usable id is an integral number of at most 2^53 in magnitude.
debug_id debug_request_id(const json_node* request);

// 1 with the value; 0 with the error text ("%s missing", "%s: not an integer", ...).
int debug_member_required(const json_node* request, const char* name, int64_t low, int64_t high, int64_t* out,
                          char (&error)[DEBUG_ERROR_SIZE]);
int debug_member_optional(const json_node* request, const char* name, int64_t low, int64_t high, int64_t fallback,
                          int64_t* out, char (&error)[DEBUG_ERROR_SIZE]);
// true only for a JSON true.
int debug_member_flag(const json_node* request, const char* name);
// A non-empty path without quotes, backslashes, CR, LF or TAB; max_length 0 for no limit.
int debug_member_path(const json_node* request, size_t max_length, const char** out, char (&error)[DEBUG_ERROR_SIZE]);

// An even count of hex digits making 1 to max_bytes bytes; 0 otherwise.
int debug_hex_decode(const char* text, uint8_t* out, size_t max_bytes, size_t* count);
// Lower-case hex and a NUL: 2 * count + 1 bytes.
void debug_hex_encode(const uint8_t* data, size_t count, char* out);

// The range lies inside one mapping of the process that is readable (and writable when
// asked); ranges that wrap around or span two mappings are refused.
int debug_native_range_ok(uint64_t address, uint64_t length, int writable);

// Control characters, double quotes and backslashes become apostrophes, so a system text
// can go into a reply unescaped.
void debug_sanitize_text(char* text);
