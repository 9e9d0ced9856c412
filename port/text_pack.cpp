// The text pack's loading and checks, and the rebuild of string tables and block tables.
#include "port/text_pack.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "port/game/game_links.h"
#include "runtime/core/bytes.h"
#include "runtime/core/host.h"
#include "runtime/core/log.h"
#include "runtime/core/tick.h"
#include "runtime/core/whole_file.h"

namespace {

// Loads a pack of replacement strings, proves its structure, and later rewrites English text files
// in memory with those strings. textpack_load fills the shared pack, in which each file record
// owns a run of one common entry array; a null pack.files means that no pack is in use.
// textpack_file_sectors gives the size a file's buffer needs, and text_pack_rebuild_file then
// works inside that buffer. The rebuild runs the same code twice over a copy of the file, first to
// measure and then to write, while a cursor hands out the strings in their sorted order.
enum : uint32_t {
    HEADER_BYTES = 20,
    FILE_RECORD_BYTES = 20,
    ENTRY_RECORD_BYTES = 16,
    SECTOR_BYTES = 2048,
    LAST_STRING_TABLE_FILE = 275,
    PATH_SIZE = 4096,
};

// Copied from a 20-byte record, except for failed, which starts at 0 and stops further rebuilds of
// the file until the pack is loaded again. first and count select the file's run in pack.entries.
struct pack_file {
    uint32_t id;
    uint32_t sectors;
    uint32_t crc;
    uint32_t rebuilt_size;
    uint32_t first;
    uint32_t count;
    int32_t failed;
};

// key is TEXT_KEY_STRING_TABLE for a file that is one string table, else the number of the block
// that holds the table; index is the string's place in that table.
struct pack_entry {
    uint32_t file_id;
    uint32_t key;
    uint32_t index;
    // Points into pack.bytes and owns nothing, so the raw pack has to stay allocated as long as
    // the entries are used.
    const uint8_t* string;
    uint32_t length; // with its NUL
};

struct loaded_pack {
    uint8_t* bytes;
    pack_file* files;
    pack_entry* entries;
    uint32_t file_count;
    uint32_t entry_count;
};
loaded_pack pack;

// The reflected polynomial 0xEDB88320, one entry per byte value.
struct crc_table {
    uint32_t v[256];
    constexpr crc_table() : v{} {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            v[n] = c;
        }
    }
};
constexpr crc_table crc = {};

// Where a rebuild writes. Measuring counts lengths only; writing fails past the capacity.
struct text_out {
    // Null while measuring; put and patch_u32 both test measuring before they touch it.
    uint8_t* data;
    uint32_t capacity;
    // Keeps advancing after an overflow and while measuring, so it is the length the output needs,
    // not the number of bytes stored.
    uint64_t pos;
    bool measuring;
    bool overflow;
};

// Null bytes mean n zero bytes, which serves for padding and for tables that are patched later. A
// piece that doesn't fit is left out whole.
void put(text_out* out, const void* bytes, uint64_t n) {
    if (!out->measuring) {
        if (out->pos + n > out->capacity)
            out->overflow = true;
        else if (bytes)
            memcpy(out->data + out->pos, bytes, n);
        else
            memset(out->data + out->pos, 0, n);
    }
    out->pos += n;
}

void put_u32(text_out* out, uint32_t v) {
    uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    put(out, b, 4);
}

// Fills in an offset whose place was reserved by an earlier put. It needs no overflow flag of its
// own: if the place is past the capacity, the put that reserved it has already set the flag.
void patch_u32(text_out* out, uint64_t at, uint32_t v) {
    if (out->measuring || at + 4 > out->capacity) return;
    uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    memcpy(out->data + at, b, 4);
}

void pad4(text_out* out) {
    while (out->pos % 4) put(out, nullptr, 1);
}

enum rebuild_result { REBUILD_OK, REBUILD_UNUSED_ENTRIES, REBUILD_LAYOUT };

// The file's entries, consumed in order.
struct entry_cursor {
    // The cursor only moves forward, so entries must be sorted by key and then index, in the order
    // the rebuild visits the strings. An entry that is passed over is never matched later and ends
    // the rebuild as unused.
    const pack_entry* entries;
    uint32_t count;
    uint32_t next;
    bool has(uint32_t key) const { return next < count && entries[next].key == key; }
};

// Writes the count, then zeroed offsets, then the strings, patching each offset as its string's
// position becomes known. For two strings "No" and "Yes", the strings start at 12; "No" with its
// NUL ends at 15, is padded to 16, and the offsets become 12 and 16.
rebuild_result rebuild_table(const uint8_t* in, size_t in_size, size_t t, uint32_t key, text_out* out,
                             entry_cursor* cur) {
    uint32_t n = textpack_table_count(in, in_size, t);
    if (!n) return REBUILD_LAYOUT;
    // Offsets count from the table's own start, not the file's, because a table can sit inside a
    // block file.
    uint64_t p = out->pos;
    put_u32(out, n);
    for (uint32_t j = 0; j < n; j++) put_u32(out, 0);
    for (uint32_t j = 0; j < n; j++) {
        pad4(out);
        patch_u32(out, p + 4 + 4ull * j, (uint32_t)(out->pos - p));
        if (cur->has(key) && cur->entries[cur->next].index == j) {
            put(out, cur->entries[cur->next].string, cur->entries[cur->next].length);
            cur->next++;
            continue;
        }
        // Strings without an entry are copied from the input up to and including their NUL. An
        // offset outside the input, or a string that runs off its end, rejects the file.
        size_t at = t + le32(in + t + 4 + 4 * j);
        const void* nul = at < in_size ? memchr(in + at, 0, in_size - at) : nullptr;
        if (!nul) return REBUILD_LAYOUT;
        put(out, in + at, (const uint8_t*)nul - (in + at) + 1);
    }
    // An entry with this key still waiting here has an index the table lacks, or one that was
    // already passed.
    return cur->has(key) ? REBUILD_UNUSED_ENTRIES : REBUILD_OK;
}

// Word 0 is the table's own size h; non-zero offsets strictly increase, from h, inside.
bool block_table_valid(const uint8_t* in, size_t in_size) {
    if (in_size < 4) return false;
    uint32_t h = le32(in);
    if (h < 4 || h % 4 || h > in_size || h / 4 > TEXT_TABLE_MAX_STRINGS) return false;
    uint32_t last = 0;
    for (uint32_t i = 0; i < h / 4; i++) {
        uint32_t off = le32(in + 4 * i);
        if (!off) continue;
        // Word 0 is h itself, so the first block starts right behind the table. Strict increase
        // lets rebuild_blocks take the next non-zero offset as a block's end without getting an
        // empty or negative length.
        if (off < h || off >= in_size || off <= last) return false;
        last = off;
    }
    return true;
}

// Blocks that hold a string table are rebuilt and the others copied byte for byte; both can move,
// so each non-zero offset is written anew. Entry keys are block numbers here.
rebuild_result rebuild_blocks(const uint8_t* in, size_t in_size, text_out* out, entry_cursor* cur) {
    if (!block_table_valid(in, in_size)) return REBUILD_LAYOUT;
    uint32_t words = le32(in) / 4;
    // Reserves the offset table as zeros, so a word that is zero in the input stays zero with no
    // patch. Word 0 comes out as h again, since the first block lands directly after the table.
    put(out, nullptr, 4ull * words);
    for (uint32_t i = 0; i < words; i++) {
        // A waiting key below i belongs to a block already done, so no later step could use it.
        if (cur->next < cur->count && cur->entries[cur->next].key < i) return REBUILD_UNUSED_ENTRIES;
        uint32_t off = le32(in + 4 * i);
        if (!off) {
            if (cur->has(i)) return REBUILD_UNUSED_ENTRIES;
            continue;
        }
        pad4(out);
        patch_u32(out, 4ull * i, (uint32_t)out->pos);
        if (textpack_table_count(in, in_size, off)) {
            rebuild_result r = rebuild_table(in, in_size, off, i, out, cur);
            if (r != REBUILD_OK) return r;
            continue;
        }
        if (cur->has(i)) return REBUILD_UNUSED_ENTRIES;
        // The last block has no following offset and runs to the end of the input, sector padding
        // included.
        size_t end = in_size;
        for (uint32_t k = i + 1; k < words; k++)
            if (le32(in + 4 * k)) {
                end = le32(in + 4 * k);
                break;
            }
        put(out, in + off, end - off);
    }
    return REBUILD_OK;
}

// The whole file from offset 0.
rebuild_result textpack_replace(const pack_file* f, const uint8_t* in, size_t in_size, text_out* out) {
    // Each call starts a fresh cursor, so the measuring and the writing pass consume the same
    // entries.
    entry_cursor cur = {pack.entries + f->first, f->count, 0};
    // The bound falls between two text file ids: 269 is rebuilt as a single string table, 276 as a
    // block table.
    rebuild_result r = f->id <= LAST_STRING_TABLE_FILE ? rebuild_table(in, in_size, 0, TEXT_KEY_STRING_TABLE, out, &cur)
                                                       : rebuild_blocks(in, in_size, out, &cur);
    if (r != REBUILD_OK) return r;
    pad4(out);
    if (out->overflow) return REBUILD_LAYOUT;
    // Catches entries whose key is past the last block, which the loop in rebuild_blocks never
    // reaches.
    return cur.next == cur.count ? REBUILD_OK : REBUILD_UNUSED_ENTRIES;
}

// Fills pack.files and pack.entries while checking them and returns the reason for a refusal, or
// null. check_pack has already matched the header's counts to the real size, so the records read
// here lie inside bytes.
const char* check_files(const uint8_t* bytes, uint32_t entry_total, uint32_t blob_size) {
    const uint8_t* blob = bytes + HEADER_BYTES + FILE_RECORD_BYTES * pack.file_count + ENTRY_RECORD_BYTES * entry_total;
    uint32_t previous_id = 0, owned = 0;
    for (uint32_t i = 0; i < pack.file_count; i++) {
        const uint8_t* r = bytes + HEADER_BYTES + FILE_RECORD_BYTES * i;
        pack_file* f = &pack.files[i];
        *f = pack_file{le16(r), le16(r + 2), le32(r + 4), le32(r + 8), le32(r + 12), le32(r + 16), 0};
        // Strictly rising ids rule out duplicates and are what find_file's binary search depends
        // on.
        if (!textpack_is_text_file(f->id) || f->id <= previous_id)
            return "a file record that is no English text file, or not in order";
        previous_id = f->id;
        if (f->sectors != game_file_sectors(f->id)) return "a file's sector count is not this game's";
        // Runs must follow each other without gap or overlap: if the first file has 12 entries,
        // the second must start at 12. owned never exceeds entry_total, so the subtraction can't
        // wrap.
        if (f->first != owned || f->count == 0 || f->count > entry_total - owned || f->rebuilt_size < 1 ||
            f->rebuilt_size > TEXT_PACK_REBUILT_MAX)
            return "a file record's entries or size are wrong";
        for (uint32_t k = f->first; k < f->first + f->count; k++) {
            const uint8_t* e = bytes + HEADER_BYTES + FILE_RECORD_BYTES * pack.file_count + ENTRY_RECORD_BYTES * k;
            pack_entry* x = &pack.entries[k];
            uint32_t offset = le32(e + 8);
            *x = pack_entry{le16(e), le16(e + 2), le16(e + 4), blob + offset, le32(e + 12)};
            // Strictly rising key and index pairs exclude duplicates and suit the forward-only
            // cursor. The test for the run's first entry comes first because x[-1] would belong to
            // another file or lie before the array.
            bool ordered = k == f->first || x->key > x[-1].key || (x->key == x[-1].key && x->index > x[-1].index);
            if (x->file_id != f->id || le16(e + 6) != 0 || !ordered)
                return "an entry record that is not its file's, or not in order";
            // The order matters: a zero length is refused before length - 1 is used, and the
            // offset is bounded before it is subtracted. The last test reads the final byte, which
            // must be the NUL counted in the length.
            if (x->length == 0 || offset > blob_size || x->length > blob_size - offset || blob[offset + x->length - 1])
                return "an entry outside the blob, or not ending in 0";
        }
        owned += f->count;
    }
    return owned == entry_total ? nullptr : "entry records that no file owns";
}

const char* check_pack(uint8_t* bytes, size_t size) {
    if (size < HEADER_BYTES || memcmp(bytes, "QLMT", 4) != 0) return "no QLMT header";
    if (le16(bytes + 4) != 1 || le16(bytes + 6) != 2) return "another version or language";
    uint32_t files = le32(bytes + 8), entries = le32(bytes + 12), blob = le32(bytes + 16);
    if (files < 1 || files > TEXT_PACK_MAX_FILES || entries > size || blob > size) return "its counts are wrong";
    // Summed in 64 bits so that large counts can't wrap round to a matching size.
    if ((uint64_t)HEADER_BYTES + FILE_RECORD_BYTES * (uint64_t)files + ENTRY_RECORD_BYTES * (uint64_t)entries + blob != size)
        return "its size is not the header's";
    pack.files = (pack_file*)calloc(files, sizeof(pack_file));
    // calloc may return null for zero elements, which would look like a lack of memory. A pack
    // without entries is refused in check_files instead, where each file must own at least one.
    pack.entries = (pack_entry*)calloc(entries ? entries : 1, sizeof(pack_entry));
    if (!pack.files || !pack.entries) return "out of memory";
    pack.file_count = files;
    pack.entry_count = entries;
    return check_files(bytes, entries, blob);
}

const pack_file* find_file(uint32_t id) {
    uint32_t lo = 0, hi = pack.file_count;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (pack.files[mid].id == id) return &pack.files[mid];
        if (pack.files[mid].id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

// A non-empty environment variable is used as the whole path, and name is then ignored.
bool pack_path(const char* name, char* out, size_t size) {
    const char* env = getenv("QLM_PORT_TEXT_PACK");
    if (env && *env) return (size_t)snprintf(out, size, "%s", env) < size;
    char exe[PATH_SIZE];
    if (!sys_exe_path(exe, sizeof exe)) {
        port_log("text pack: the binary's directory is unknown: no %s, the game plays in English", name);
        return false;
    }
    const char* slash = sys_path_last_separator(exe);
    // The length includes the separator: "/opt/game/qlm" gives 10, which keeps "/opt/game/".
    // Without a separator it is 0 and the path is relative to the working directory.
    int dir_length = slash ? (int)(slash - exe + 1) : 0;
    if ((size_t)snprintf(out, size, "%.*smods/preset_language/%s", dir_length, exe, name) >= size) {
        port_log("text pack: the binary's directory is unknown: no %s, the game plays in English", name);
        return false;
    }
    return true;
}

// Reads the block's end address from the 8 bytes that start 16 before the buffer, so buffer must
// be the very start of a game heap block. An end that isn't past the start gives 0, and the
// rebuild then backs out.
uint32_t buffer_capacity(const uint8_t* buffer) {
    uint64_t end;
    memcpy(&end, buffer - 16, 8);
    uint64_t start = (uint64_t)(uintptr_t)buffer;
    return end > start ? (uint32_t)(end - start < UINT32_MAX ? end - start : UINT32_MAX) : 0;
}

} // namespace

int32_t textpack_is_text_file(uint32_t file_id) { return file_id >= 1 && file_id <= 350 && file_id % 7 == 3; }

// Besides a plausible count, the first offset must point right behind the offset table, which
// tells a string table from other data. With 3 strings that offset must be 4 * 3 + 4 = 16.
uint32_t textpack_table_count(const uint8_t* file, size_t size, size_t t) {
    if (t > size || size - t < 4) return 0;
    uint32_t n = le32(file + t);
    if (n < 1 || n > TEXT_TABLE_MAX_STRINGS || size - t < 4 + 4ull * n) return 0;
    return le32(file + t + 4) == 4 * n + 4 ? n : 0;
}

uint32_t textpack_crc32(const uint8_t* data, size_t size) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; i++) c = crc.v[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Also cleans up after a load that stopped halfway: unset pointers are null, which free accepts,
// and the reset leaves no dangling pointer in pack.
void textpack_unload() {
    free(pack.bytes);
    free(pack.files);
    free(pack.entries);
    pack = loaded_pack{};
}

int32_t textpack_load(const char* name) {
    textpack_unload();
    char path[PATH_SIZE];
    if (!pack_path(name, path, sizeof path)) return 0;
    char* bytes;
    size_t size;
    whole_file_result r = whole_file_read(path, TEXT_PACK_MAX_BYTES, &bytes, &size);
    if (r == WHOLE_FILE_NO_OPEN) {
        port_log("text pack: %s: %s: the game plays in English", path, strerror(errno));
        return 0;
    }
    if (r != WHOLE_FILE_OK || size == 0) {
        free(bytes);
        port_log("text pack: %s cannot be read (empty, over 64 MB or a read error): the game plays in English", path);
        return 0;
    }
    pack.bytes = (uint8_t*)bytes;
    const char* reason = check_pack(pack.bytes, size);
    if (reason) {
        // The reason is a string literal, so it can still be logged after the pack's memory is
        // gone.
        textpack_unload();
        port_log("text pack: %s is not a valid pack (%s): the game plays in English", path, reason);
        return 0;
    }
    port_log("text pack: %s: %u entries in %u English text files, replaced as the game loads them", path,
             pack.entry_count, pack.file_count);
    return 1;
}

uint32_t textpack_file_sectors(uint32_t file_id) {
    uint32_t sectors = game_file_sectors(file_id);
    const pack_file* f = pack.files && textpack_is_text_file(file_id) ? find_file(file_id) : nullptr;
    if (!f) return sectors;
    // Rounds up to whole sectors: 4097 bytes need 3. The larger of this and the game's count is
    // returned, so a shorter rebuild never shrinks the buffer.
    uint32_t rebuilt = (f->rebuilt_size + SECTOR_BYTES - 1) / SECTOR_BYTES;
    return rebuilt > sectors ? rebuilt : sectors;
}

void text_pack_rebuild_file(uint32_t file_id, uint8_t* buffer) {
    if (!pack.files || !textpack_is_text_file(file_id)) return;
    pack_file* f = (pack_file*)find_file(file_id);
    if (!f || f->failed) return;
    uint32_t english = f->sectors * SECTOR_BYTES;
    uint32_t capacity = buffer_capacity(buffer);
    uint32_t room = textpack_file_sectors(file_id) * SECTOR_BYTES;
    // Limits writing to the sectors meant for this file, even when the heap block is larger.
    if (room < capacity) capacity = room;
    long frame = (long)port_frames;
    // failed stays clear here and when malloc fails, because a later load may get a bigger buffer
    // or more memory. A wrong checksum or layout sets it.
    if (capacity < f->rebuilt_size) {
        port_log("text pack: frame %ld: file 0x%03X's buffer has %u bytes, not the %u it rebuilds to: left in English",
                 frame, file_id, capacity, f->rebuilt_size);
        return;
    }
    uint32_t got = textpack_crc32(buffer, english);
    if (got != f->crc) {
        port_log("text pack: frame %ld: file 0x%03X is not the English file the pack was built against (CRC-32 %08X, "
                 "the pack's %08X): left in English",
                 frame, file_id, got, f->crc);
        f->failed = 1;
        return;
    }
    uint8_t* copy = (uint8_t*)malloc(english ? english : 1);
    if (!copy) {
        port_log("text pack: frame %ld: file 0x%03X: out of memory: left in English", frame, file_id);
        return;
    }
    // The rebuild needs an untouched source, since a longer string written in place would
    // overwrite input not yet read.
    memcpy(copy, buffer, english);
    // The measuring pass finds layout faults and a wrong size before a single byte of the game's
    // buffer changes.
    text_out measure = {nullptr, 0, 0, true, false};
    rebuild_result r = textpack_replace(f, copy, english, &measure);
    if (r != REBUILD_OK || measure.pos != f->rebuilt_size) {
        port_log("text pack: frame %ld: file 0x%03X does not rebuild to the pack's %u bytes (%s): left in English", frame,
                 file_id, f->rebuilt_size, r == REBUILD_UNUSED_ENTRIES ? "entries it lacks" : "another size");
        f->failed = 1;
        free(copy);
        return;
    }
    text_out write = {buffer, capacity, 0, false, false};
    if (textpack_replace(f, copy, english, &write) != REBUILD_OK || write.pos != f->rebuilt_size) {
        memcpy(buffer, copy, english);
        port_log("text pack: frame %ld: file 0x%03X: the rebuild failed: left in English", frame, file_id);
        f->failed = 1;
        free(copy);
        return;
    }
    // Clears what is left of the longer English text, or of earlier heap contents, behind the
    // rebuilt data.
    memset(buffer + f->rebuilt_size, 0, capacity - f->rebuilt_size);
    port_log("text pack: frame %ld: file 0x%03X: %u entries replaced (%u -> %u bytes)", frame, file_id, f->count, english,
             f->rebuilt_size);
    free(copy);
}
