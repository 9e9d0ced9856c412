// The locators over the executable's body; every failure says which step found what.
#include "port/game_locate.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/core/bytes.h"

namespace {

// Finds tables in the executable's bytes by a pointer, a byte pattern, words at a regular stride
// or keyed rows, and checks what the tables hold. The locators answer through a locate_result:
// fail formats the reason, cut to the buffer, and returns false, while found stores the address
// and empties the reason. The searches stop at a second match, since an ambiguous place is as
// useless as none. The permutation and record form checks stand apart and write their reason to
// the caller's buffer.
__attribute__((format(printf, 2, 3))) bool fail(locate_result* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(out->failure, sizeof out->failure, format, args);
    va_end(args);
    return false;
}

bool found(locate_result* out, uint32_t address) {
    out->address = address;
    out->failure[0] = 0;
    return true;
}

// Reads a little-endian word at a console address; when the four bytes are not in the executable,
// the failure is already written and the caller only returns false.
bool word_at(const boot_executable& exe, uint32_t address, uint32_t* word, locate_result* out) {
    const uint8_t* at = boot_executable_at(exe, address, 4);
    if (!at)
        return fail(out, "0x%08X is not in the executable (0x%08X..0x%08X)", address, exe.address,
                    exe.address + exe.size);
    *word = le32(at);
    return true;
}

// The matches of a search: none, one, or the first two.
bool one_match(const std::vector<uint32_t>& matches, locate_result* out) {
    if (matches.empty()) return fail(out, "not found");
    if (matches.size() > 1) return fail(out, "found twice at 0x%08X and 0x%08X", matches[0], matches[1]);
    return found(out, matches[0]);
}

} // namespace

bool locate_pointer(const boot_executable& exe, uint32_t field_address, locate_result* out) {
    uint32_t pointer = 0;
    if (!word_at(exe, field_address, &pointer, out)) return false;
    // One byte suffices here: only the start of the target is checked, so a caller must bound the
    // table's length itself.
    if (!boot_executable_at(exe, pointer, 1))
        return fail(out, "the pointer 0x%08X at 0x%08X points outside every image", pointer, field_address);
    return found(out, pointer);
}

bool locate_search(const boot_executable& exe, const uint8_t* pattern, uint32_t size, uint32_t align,
                   locate_result* out) {
    std::vector<uint32_t> matches;
    // The size test comes before exe.size - size, which is unsigned and would wrap for a pattern
    // longer than the image. An empty pattern or an align of 0 ends as "not found".
    if (size && size <= exe.size && align)
        for (uint32_t at = 0; at <= exe.size - size && matches.size() < 2; at += align)
            if (!memcmp(exe.bytes.data() + at, pattern, size)) matches.push_back(exe.address + at);
    return one_match(matches, out);
}

bool locate_series(const boot_executable& exe, const uint32_t* series, uint32_t count, uint32_t least, uint32_t most,
                   uint32_t* stride, locate_result* out) {
    if (!count) return fail(out, "an empty series");
    std::vector<uint32_t> matches;
    std::vector<uint32_t> strides;
    // Starts are tried at multiples of 4 from the image's first byte, and a start can match with
    // more than one stride; two such matches also count as ambiguous.
    for (uint32_t at = 0; at + 4 <= exe.size && matches.size() < 2; at += 4) {
        if (le32(exe.bytes.data() + at) != series[0]) continue;
        for (uint32_t s = least; s <= most && matches.size() < 2; s += 4) {
            // The last word must fit too: 3 records 8 bytes apart need 2 * 8 + 4 = 20 bytes from
            // at. A larger stride reaches further still, so the loop ends instead of skipping. The
            // sum is 64-bit so that it cannot wrap.
            if ((uint64_t)at + (uint64_t)(count - 1) * s + 4 > exe.size) break;
            uint32_t n = 1;
            while (n < count && le32(exe.bytes.data() + at + n * s) == series[n]) n++;
            // With a count of 1 every stride tried gets past this, so only a range holding a
            // single stride can give one match.
            if (n < count) continue;
            matches.push_back(exe.address + at);
            strides.push_back(s);
        }
    }
    if (matches.empty())
        return fail(out, "no %u records of %u to %u bytes begin with the words 0x%X, 0x%X ... 0x%X", count, least, most,
                    series[0], count > 1 ? series[1] : 0, series[count - 1]);
    if (matches.size() > 1)
        return fail(out, "the series lies at 0x%08X (%u bytes apart) and at 0x%08X (%u bytes apart)", matches[0],
                    strides[0], matches[1], strides[1]);
    *stride = strides[0];
    return found(out, matches[0]);
}

bool locate_keyed_rows(const boot_executable& exe, const uint16_t* keys, uint32_t count, uint32_t row_bytes,
                       uint32_t key_offset, uint16_t end, locate_result* out) {
    if (!count || key_offset + 2 > row_bytes)
        return fail(out, "no rows of %u keys at byte %u of %u", count, key_offset, row_bytes);
    std::vector<uint16_t> wanted(keys, keys + count);
    std::sort(wanted.begin(), wanted.end());
    // One row more than count, because the end key is read from the row after the last: 3 rows of
    // 8 bytes need 32.
    const uint64_t span = (uint64_t)(count + 1) * row_bytes;
    std::vector<uint32_t> matches;
    std::vector<uint16_t> held(count);
    for (uint32_t at = 0; at + span <= exe.size && matches.size() < 2; at += 2) {
        const uint8_t* key = exe.bytes.data() + at + key_offset;
        // The end key is tested first, as one read rejects most starts before any row is looked
        // up.
        if (le16(key + count * row_bytes) != end) continue;
        uint32_t n = 0;
        for (; n < count; n++) {
            held[n] = le16(key + n * row_bytes);
            // Membership alone lets a repeated key through: for the keys 1, 2, 3 the rows 1, 1, 3
            // pass here, and only the sorted comparison below refuses them.
            if (!std::binary_search(wanted.begin(), wanted.end(), held[n])) break;
        }
        if (n < count) continue;
        std::sort(held.begin(), held.end());
        if (held == wanted) matches.push_back(exe.address + at);
    }
    if (matches.empty())
        return fail(out, "no %u rows of %u bytes hold the keys %u, %u ... %u at byte %u, each once, then a row of key %u",
                    count, row_bytes, keys[0], count > 1 ? keys[1] : keys[0], keys[count - 1], key_offset, end);
    if (matches.size() > 1) return fail(out, "the rows lie at 0x%08X and at 0x%08X", matches[0], matches[1]);
    return found(out, matches[0]);
}

// Count values, each below count and none repeated, must cover the whole range, so no separate
// search for missing values is needed: 2, 0, 1 passes, 0, 0, 2 stops at the second 0. A count of 0
// passes, and failure is untouched on success.
bool check_permutation16(const uint8_t* values, uint32_t count, char* failure, size_t failure_size) {
    std::vector<bool> seen(count);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t v = le16(values + 2 * i);
        if (v >= count) {
            snprintf(failure, failure_size, "value %u (at %u) is not below %u", v, i, count);
            return false;
        }
        if (seen[v]) {
            snprintf(failure, failure_size, "value %u occurs twice", v);
            return false;
        }
        seen[v] = true;
    }
    return true;
}

bool record_form_of(const record_layout& r, uint32_t stride, const char* what, record_form* form, char* failure,
                    size_t failure_size) {
    // Packed is tried first, so a layout without pointers, whose two strides are equal, is
    // reported as packed. For the widths 2 and RECORD_POINTER the strides are 8 and 16.
    for (record_form f : {RECORD_PACKED, RECORD_WIDE})
        if (stride == record_stride(r, f)) {
            *form = f;
            return true;
        }
    snprintf(failure, failure_size, "%s of %u bytes are neither packed (%u bytes) nor wide (%u)", what, stride,
             record_stride(r, RECORD_PACKED), record_stride(r, RECORD_WIDE));
    return false;
}
