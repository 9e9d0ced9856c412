// Text files and text packs for tests.
#include "support/text_pack_builder.h"

#include "port/text_pack.h"

// Builds little-endian byte images in memory: a table of strings, and a pack of replacement texts
// for several files. The put functions append and set_u32 overwrites, so string_table can reserve
// its offsets first and fill them in once each string's place is known. build_pack grows records,
// entries and texts separately, then joins them behind a header that needs their final counts.
void put_u16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

void put_u32(std::vector<uint8_t>& b, uint32_t v) {
    put_u16(b, v & 0xFFFF);
    put_u16(b, v >> 16);
}

// The four bytes at b[at] must already exist; nothing here grows the vector.
void set_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}

void pad4(std::vector<uint8_t>& b) {
    while (b.size() % 4) b.push_back(0);
}

std::vector<uint8_t> string_table(const std::vector<std::string>& strings) {
    std::vector<uint8_t> b;
    put_u32(b, (uint32_t)strings.size());
    for (size_t i = 0; i < strings.size(); i++) put_u32(b, 0);
    for (size_t i = 0; i < strings.size(); i++) {
        // Offsets count from the table's start: for "ab" and "c" they are 12 and 16, one zero
        // padding the gap.
        pad4(b);
        set_u32(b, 4 + 4 * i, (uint32_t)b.size());
        b.insert(b.end(), strings[i].begin(), strings[i].end());
        b.push_back(0);
    }
    return b;
}

std::vector<uint8_t> build_pack(const std::vector<pack_file_spec>& files) {
    std::vector<uint8_t> records, entries, blob;
    uint32_t first = 0;
    for (const auto& f : files) {
        put_u16(records, f.id);
        // Whole 2048-byte units, rounded down: 5000 bytes give 2.
        put_u16(records, (uint32_t)(f.english.size() / 2048));
        put_u32(records, textpack_crc32(f.english.data(), f.english.size()));
        put_u32(records, f.rebuilt_size);
        put_u32(records, first);
        put_u32(records, (uint32_t)f.entries.size());
        for (const auto& e : f.entries) {
            put_u16(entries, f.id);
            put_u16(entries, e.key);
            put_u16(entries, e.index);
            put_u16(entries, 0);
            // Relative to the start of the texts, not of the pack; the size after it includes the
            // terminating zero.
            put_u32(entries, (uint32_t)blob.size());
            put_u32(entries, (uint32_t)e.text.size() + 1);
            blob.insert(blob.end(), e.text.begin(), e.text.end());
            blob.push_back(0);
        }
        // Index of the next file's first entry, and after the loop the header's total.
        first += (uint32_t)f.entries.size();
    }
    std::vector<uint8_t> pack = {'Q', 'L', 'M', 'T'};
    put_u16(pack, 1);
    put_u16(pack, 2);
    put_u32(pack, (uint32_t)files.size());
    put_u32(pack, first);
    put_u32(pack, (uint32_t)blob.size());
    pack.insert(pack.end(), records.begin(), records.end());
    pack.insert(pack.end(), entries.begin(), entries.end());
    pack.insert(pack.end(), blob.begin(), blob.end());
    return pack;
}
