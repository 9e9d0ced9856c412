// Reads the members of debug-channel requests and checks native memory ranges.
#include "runtime/debug/debug_request.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/json.h"
#include "runtime/debug/json_integer.h"

namespace {

// Up to this magnitude a double holds integers exactly, so the cast to int64_t in debug_request_id
// changes nothing.
constexpr double exact_limit = 9007199254740992.0; // 2^53
constexpr int debug_hex_digits = 16;

// Shared by the required and optional readers: a null fallback makes the member mandatory. *out is
// written only on success and error only on failure. The fallback is handed back without the range
// test, so it may lie outside low..high on purpose.
int member_int(const json_node* request, const char* name, int64_t low, int64_t high, const int64_t* fallback,
               int64_t* out, char (&error)[DEBUG_ERROR_SIZE]) {
    const json_node* node = port_json_get(request, name);
    if (!node) {
        // Only an absent member takes the fallback; one that is present but malformed or out of
        // range is still an error.
        if (fallback) {
            *out = *fallback;
            return 1;
        }
        snprintf(error, sizeof error, "%s missing", name);
        return 0;
    }
    int64_t value = 0;
    json_integer_result r = json_integer_read(node, debug_hex_digits, &value);
    if (r == JSON_INTEGER_FRACTION) {
        snprintf(error, sizeof error, "%s: not an integer", name);
        return 0;
    }
    if (r != JSON_INTEGER_OK) {
        snprintf(error, sizeof error, "%s: a number or a hex string (\"0x...\", at most 16 digits) expected", name);
        return 0;
    }
    if (value < low || value > high) {
        snprintf(error, sizeof error, "%s: %lld out of range", name, (long long)value);
        return 0;
    }
    *out = value;
    return 1;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

debug_id debug_request_id(const json_node* request) {
    const json_node* id = port_json_get(request, "id");
    // The comparison is negated so that NaN, for which <= is false, is refused too. The range is
    // tested before the cast, because converting a double that int64_t cannot hold is undefined.
    // An id of 1.5 or 1e300 counts as absent rather than failing the request.
    if (!id || id->kind != JSON_NUMBER || !(std::fabs(id->number) <= exact_limit) || id->number != std::trunc(id->number))
        return {0, 0};
    return {1, (int64_t)id->number};
}

int debug_member_required(const json_node* request, const char* name, int64_t low, int64_t high, int64_t* out,
                          char (&error)[DEBUG_ERROR_SIZE]) {
    return member_int(request, name, low, high, nullptr, out, error);
}

int debug_member_optional(const json_node* request, const char* name, int64_t low, int64_t high, int64_t fallback,
                          int64_t* out, char (&error)[DEBUG_ERROR_SIZE]) {
    return member_int(request, name, low, high, &fallback, out, error);
}

// There is no error text: an absent member, the number 1 and the string "true" all read as 0.
int debug_member_flag(const json_node* request, const char* name) {
    const json_node* node = port_json_get(request, name);
    return node && node->kind == JSON_BOOLEAN && node->boolean;
}

// *out points into the request's own node, not at a copy, so it is good only as long as the parsed
// request is.
int debug_member_path(const json_node* request, size_t max_length, const char** out, char (&error)[DEBUG_ERROR_SIZE]) {
    const json_node* node = port_json_get(request, "path");
    if (!node || node->kind != JSON_STRING || !node->string[0]) {
        snprintf(error, sizeof error, "path (a string) missing");
        return 0;
    }
    size_t length = strlen(node->string);
    // strcspn returns the index of the first forbidden character, or the whole length when there
    // is none: a, TAB, b gives 1 against a length of 3 and is refused.
    if (strcspn(node->string, "\"\\\r\n\t") != length) {
        snprintf(error, sizeof error, "path: no quotes, backslashes or control characters");
        return 0;
    }
    if (max_length && length > max_length) {
        snprintf(error, sizeof error, "path: at most %zu characters", max_length);
        return 0;
    }
    *out = node->string;
    return 1;
}

int debug_hex_decode(const char* text, uint8_t* out, size_t max_bytes, size_t* count) {
    size_t digits = strlen(text);
    // The size is settled before the loop, so out is never written past max_bytes.
    if (digits == 0 || digits % 2 != 0 || digits / 2 > max_bytes) return 0;
    for (size_t i = 0; i < digits / 2; i++) {
        int high = hex_value(text[2 * i]);
        int low = hex_value(text[2 * i + 1]);
        // A bad digit stops the decoding midway: the bytes before it are already in out, while
        // *count keeps its old value.
        if (high < 0 || low < 0) return 0;
        // "7f" gives high 7 and low 15, so 7 << 4 | 15 = 127.
        out[i] = (uint8_t)(high << 4 | low);
    }
    *count = digits / 2;
    return 1;
}

void debug_hex_encode(const uint8_t* data, size_t count, char* out) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < count; i++) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
    out[2 * count] = 0;
}

int debug_native_range_ok(uint64_t address, uint64_t length, int writable) {
    // The end is one past the last byte. The unsigned sum can wrap: 0xFFFFFFFFFFFFF000 + 0x2000
    // gives 0x1000, which is below the address and refused.
    uint64_t end = address + length;
    if (end < address) return 0;
    FILE* maps = fopen("/proc/self/maps", "r");
    if (!maps) return 0;
    char line[512];
    int ok = 0;
    while (fgets(line, sizeof line, maps)) {
        unsigned long long start = 0, stop = 0;
        char perms[8] = {};
        // The third field is the permissions, such as "rw-p"; its first two characters decide
        // below.
        if (sscanf(line, "%llx-%llx %7s", &start, &stop, perms) != 3) continue;
        // stop is exclusive in the map, so a range may end exactly on it. Mappings do not overlap,
        // so the first one that holds the range settles the answer.
        if (start <= address && stop >= end) {
            ok = perms[0] == 'r' && (!writable || perms[1] == 'w');
            break;
        }
        // A line longer than the buffer: skip its rest.
        while (!strchr(line, '\n') && fgets(line, sizeof line, maps)) {
        }
    }
    fclose(maps);
    return ok;
}

// Works in place and keeps the length. The bytes are read as unsigned: as signed chars, those from
// 0x80 up would be negative, pass the < 0x20 test and spoil UTF-8 text.
void debug_sanitize_text(char* text) {
    for (unsigned char* at = (unsigned char*)text; *at; at++)
        if (*at < 0x20 || *at == 0x7F || *at == '"' || *at == '\\') *at = '\'';
}
