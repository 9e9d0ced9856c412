// The locators over the executable's body; every failure says which step found what.
#include "port/game_locate.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "port/code_tables.h"
#include "runtime/core/bytes.h"

namespace {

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

// Names the function for a failure: by its slot, or alone when its address was given.
void name_function(char (&who)[64], uint32_t address, uint32_t function, bool at_function) {
    if (at_function) snprintf(who, sizeof who, "the function 0x%08X", function);
    else snprintf(who, sizeof who, "the function 0x%08X of the slot at 0x%08X", function, address);
}

// The function at address (a slot holding its address, or the function itself when at_function)
// followed.
bool follow(const boot_executable& exe, uint32_t address, bool at_function, code_follow_result* code, char (&who)[64],
            uint32_t* function, locate_result* out) {
    *function = address;
    if (!at_function && !word_at(exe, address, function, out)) return false;
    name_function(who, address, *function, at_function);
    if (!code_follow(exe, *function, code)) return fail(out, "%s: %s", who, code->failure);
    return true;
}

} // namespace

bool locate_pointer(const boot_executable& exe, uint32_t field_address, locate_result* out) {
    uint32_t pointer;
    if (!word_at(exe, field_address, &pointer, out)) return false;
    if (!boot_executable_at(exe, pointer, 1))
        return fail(out, "the pointer 0x%08X at 0x%08X points outside every image", pointer, field_address);
    return found(out, pointer);
}

bool locate_code_tables(const boot_executable& exe, uint32_t slot_address, uint32_t access,
                        std::vector<code_table>* tables, locate_result* out, bool at_function) {
    uint32_t function;
    char who[64];
    code_follow_result code;
    if (!follow(exe, slot_address, at_function, &code, who, &function, out)) return false;
    std::vector<code_table> refs;
    for (const code_table_ref& r : code.refs)
        if (r.access == access) refs.push_back({r.address, r.stride});
    std::sort(refs.begin(), refs.end(), [](const code_table& a, const code_table& b) {
        return a.stride != b.stride ? a.stride < b.stride : a.address < b.address;
    });
    // The fields of one record of an indexed table lie less than a stride above its start.
    tables->clear();
    for (size_t i = 0; i < refs.size(); i++) {
        bool field = false;
        for (size_t t = 0; t < tables->size() && !field; t++) {
            const code_table& table = (*tables)[t];
            field = table.stride == refs[i].stride && refs[i].address - table.address < (table.stride ? table.stride : 1);
        }
        if (!field) tables->push_back(refs[i]);
    }
    std::sort(tables->begin(), tables->end(), [](const code_table& a, const code_table& b) {
        return a.address != b.address ? a.address < b.address : a.stride < b.stride;
    });
    out->address = function;
    return true;
}

bool locate_code(const boot_executable& exe, uint32_t slot_address, code_selector select, locate_result* out) {
    std::vector<code_table> all;
    if (!locate_code_tables(exe, slot_address, select.access, &all, out, select.at_function)) return false;
    uint32_t function = out->address;
    char who[64];
    name_function(who, slot_address, function, select.at_function);
    std::vector<uint32_t> tables;
    for (const code_table& t : all)
        if (t.stride == select.stride) tables.push_back(t.address);
    if (tables.empty())
        return fail(out, "%s uses no table of %u-byte %s with stride %u", who, select.access,
                    select.access ? "values" : "addresses", select.stride);
    if (tables.size() > 1)
        return fail(out, "%s uses two tables of stride %u: 0x%08X and 0x%08X", who, select.stride, tables[0], tables[1]);
    return found(out, tables[0]);
}

namespace {

// A table's loads agree on their width and sign and say how its values are used.
struct value_table {
    uint32_t address, width;
    bool sign_extends, mixed;
    uint8_t uses, index_access;
};

// The use a table matches: compared and never added or subtracted; added and never
// subtracted; subtracted and never added.
bool used_as(uint8_t uses, uint8_t use) {
    if (use == CODE_USE_COMPARED) return uses == CODE_USE_COMPARED;
    uint8_t other = use == CODE_USE_ADDED ? CODE_USE_SUBTRACTED : CODE_USE_ADDED;
    return (uses & use) && !(uses & other);
}

} // namespace

bool locate_code_values(const boot_executable& exe, uint32_t slot_address, uint8_t use, bool index_loaded,
                        code_values* values, locate_result* out) {
    uint32_t function;
    char who[64];
    code_follow_result code;
    if (!follow(exe, slot_address, false, &code, who, &function, out)) return false;
    std::vector<value_table> tables;
    for (const code_table_ref& r : code.refs) {
        if (r.store || !r.access || r.stride != r.access || r.access == 3 || r.access > 4) continue;
        auto same = std::find_if(tables.begin(), tables.end(), [&](const value_table& t) { return t.address == r.address; });
        if (same == tables.end()) {
            tables.push_back({r.address, r.access, r.sign_extends, false, r.uses, r.index_access});
            continue;
        }
        same->mixed |= same->width != r.access || same->sign_extends != r.sign_extends;
        same->uses |= r.uses;
        same->index_access = std::max(same->index_access, r.index_access);
    }
    std::vector<value_table> matches;
    for (const value_table& t : tables)
        if (used_as(t.uses, use) && (index_loaded ? t.index_access == 1 : t.index_access == 0)) matches.push_back(t);
    const char* how = use == CODE_USE_COMPARED ? "only compares" : use == CODE_USE_ADDED ? "adds" : "subtracts";
    const char* index = index_loaded ? "a loaded byte" : "no loaded value";
    if (matches.empty())
        return fail(out, "%s %s the values of no table indexed by %s", who, how, index);
    if (matches.size() > 1)
        return fail(out, "%s %s the values of two tables indexed by %s: 0x%08X and 0x%08X", who, how, index,
                    matches[0].address, matches[1].address);
    const value_table& t = matches[0];
    if (t.mixed)
        return fail(out, "the table at 0x%08X is loaded with two widths or signs", t.address);
    uint32_t end = exe.address + exe.size;
    for (const code_table_ref& r : code.refs)
        if (r.access && r.address > t.address && r.address < end) end = r.address;
    if (end <= t.address || end - t.address < t.width)
        return fail(out, "the table at 0x%08X has no room for one value in the executable", t.address);
    *values = {t.address, t.width, t.sign_extends, (end - t.address) / t.width};
    return found(out, t.address);
}

bool locate_search(const boot_executable& exe, const uint8_t* pattern, uint32_t size, uint32_t align,
                   locate_result* out) {
    std::vector<uint32_t> matches;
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
    for (uint32_t at = 0; at + 4 <= exe.size && matches.size() < 2; at += 4) {
        if (le32(exe.bytes.data() + at) != series[0]) continue;
        for (uint32_t s = least; s <= most && matches.size() < 2; s += 4) {
            if ((uint64_t)at + (uint64_t)(count - 1) * s + 4 > exe.size) break;
            uint32_t n = 1;
            while (n < count && le32(exe.bytes.data() + at + n * s) == series[n]) n++;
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
    const uint64_t span = (uint64_t)(count + 1) * row_bytes;
    std::vector<uint32_t> matches;
    std::vector<uint16_t> held(count);
    for (uint32_t at = 0; at + span <= exe.size && matches.size() < 2; at += 2) {
        const uint8_t* key = exe.bytes.data() + at + key_offset;
        if (le16(key + count * row_bytes) != end) continue;
        uint32_t n = 0;
        for (; n < count; n++) {
            held[n] = le16(key + n * row_bytes);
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
    for (record_form f : {RECORD_PACKED, RECORD_WIDE})
        if (stride == record_stride(r, f)) {
            *form = f;
            return true;
        }
    snprintf(failure, failure_size, "%s of %u bytes are neither packed (%u bytes) nor wide (%u)", what, stride,
             record_stride(r, RECORD_PACKED), record_stride(r, RECORD_WIDE));
    return false;
}
