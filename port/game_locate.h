// Finding the tables of the executable (or of an overlay's slot image, read the same way) that
// config/symbol_addrs.txt does not pin: through a field of a record already found, or by the one
// place a known value sequence or set of row keys occurs. Each answers an address or a failure
// naming the step that failed. Not the tables found through code (port/code_index.h and the
// items' checks), the copying (port/record_convert.h) nor the item list (port/game_data.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "port/boot_executable.h"

struct locate_result {
    uint32_t address;
    char failure[192]; // set when the locator answered false
};

// pointer: the console address held in the word at field_address; it must lie in the executable.
bool locate_pointer(const boot_executable& exe, uint32_t field_address, locate_result* out);

// A table of values as the code reads it: its address, the width and sign of its loads, and
// how many values its room holds.
struct code_values {
    uint32_t address;
    uint32_t width;
    bool sign_extends;
    uint32_t room; // values
};

// search: size bytes that occur exactly once in the executable, at a multiple of align.
bool locate_search(const boot_executable& exe, const uint8_t* pattern, uint32_t size, uint32_t align,
                   locate_result* out);

// series: the one place where count records of one stride (least to most bytes, a multiple of
// 4) begin with the words of the series in order; the stride is written to stride.
bool locate_series(const boot_executable& exe, const uint32_t* series, uint32_t count, uint32_t least, uint32_t most,
                   uint32_t* stride, locate_result* out);

// keyed rows: the one place, at a multiple of 2, where count rows of row_bytes each hold in
// their 16-bit field at key_offset the count keys given, each once and in any order, and the row
// after them holds the key end.
bool locate_keyed_rows(const boot_executable& exe, const uint16_t* keys, uint32_t count, uint32_t row_bytes,
                       uint32_t key_offset, uint16_t end, locate_result* out);

// The check of a permutation: each of 0..count-1 exactly once; else the failure names the
// first value that repeats or lies outside.
bool check_permutation16(const uint8_t* values, uint32_t count, char* failure, size_t failure_size);

// A console record described once, field by field in order: each field's width in bytes, or
// RECORD_POINTER. A disc may hold it in either of two forms: packed, with 4-byte pointers and
// each field at its natural alignment up to 4; or wide, with 8-byte pointers and every field at
// its natural alignment, the record a multiple of its widest field. A field of padding is
// listed with its width (a width other than 1, 2 or 4 is aligned to a byte).
enum : uint8_t { RECORD_POINTER = 0 };
enum record_form : uint8_t { RECORD_PACKED, RECORD_WIDE };
struct record_layout {
    const uint8_t* widths;
    uint32_t count;
};

constexpr uint32_t record_field_width(uint8_t width, record_form form) {
    return width == RECORD_POINTER ? (form == RECORD_WIDE ? 8 : 4) : width;
}
constexpr uint32_t record_field_align(uint8_t width, record_form form) {
    uint32_t w = record_field_width(width, form);
    return w == 1 || w == 2 || w == 4 || w == 8 ? w : 1;
}
// The offset of field `field` (count: the record's end before its final alignment).
constexpr uint32_t record_offset(const record_layout& r, record_form form, uint32_t field) {
    uint32_t at = 0;
    for (uint32_t i = 0; i < r.count; i++) {
        uint32_t align = record_field_align(r.widths[i], form);
        at = (at + align - 1) / align * align;
        if (i == field) return at;
        at += record_field_width(r.widths[i], form);
    }
    return at;
}
constexpr uint32_t record_stride(const record_layout& r, record_form form) {
    uint32_t align = 1;
    for (uint32_t i = 0; i < r.count; i++)
        if (record_field_align(r.widths[i], form) > align) align = record_field_align(r.widths[i], form);
    return (record_offset(r, form, r.count) + align - 1) / align * align;
}
// The form whose stride is `stride`; false when it is neither, with a failure naming what
// (e.g. "event records") and both strides.
bool record_form_of(const record_layout& r, uint32_t stride, const char* what, record_form* form, char* failure,
                    size_t failure_size);
