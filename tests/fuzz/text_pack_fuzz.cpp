// The text pack as the game uses it. Odd first byte: the rest is a pack file, taken or refused
// with one log line. Even: the rest is one of the game's English text files (a string-table
// file or a block file, by the next bit), which a pack built here for it rebuilds as the CD
// loader finishes reading it; the pack's rebuilt size and entries come from the input too.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "game_data.h"
#include "port/text_pack.h"

namespace {

using bytes = std::vector<uint8_t>;

void put_u16(bytes& b, uint32_t v) { b.insert(b.end(), {(uint8_t)v, (uint8_t)(v >> 8)}); }
void put_u32(bytes& b, uint32_t v) { b.insert(b.end(), {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)}); }

struct entry {
    uint16_t key, index;
    bool operator<(const entry& o) const { return key != o.key ? key < o.key : index < o.index; }
    bool operator==(const entry& o) const { return key == o.key && index == o.index; }
};

// The pack format: header, one file record, its entry records, the strings.
bytes build_pack(uint16_t id, const bytes& english, uint32_t rebuilt_size, std::vector<entry> entries) {
    bytes records, blob;
    for (const entry& e : entries) {
        const std::string text = "T" + std::to_string(e.key) + "." + std::to_string(e.index);
        put_u16(records, id);
        put_u16(records, e.key);
        put_u16(records, e.index);
        put_u16(records, 0);
        put_u32(records, (uint32_t)blob.size());
        put_u32(records, (uint32_t)text.size() + 1);
        blob.insert(blob.end(), text.begin(), text.end() + 1);
    }
    bytes pack = {'Q', 'L', 'M', 'T'};
    put_u16(pack, 1);
    put_u16(pack, 2);
    put_u32(pack, 1);
    put_u32(pack, (uint32_t)entries.size());
    put_u32(pack, (uint32_t)blob.size());
    put_u16(pack, id);
    put_u16(pack, (uint32_t)(english.size() / 2048));
    put_u32(pack, textpack_crc32(english.data(), english.size()));
    put_u32(pack, rebuilt_size);
    put_u32(pack, 0);
    put_u32(pack, (uint32_t)entries.size());
    pack.insert(pack.end(), records.begin(), records.end());
    pack.insert(pack.end(), blob.begin(), blob.end());
    return pack;
}

void rebuild(uint16_t id, const uint8_t* data, size_t size) {
    if (size < 6) return;
    uint32_t rebuilt_size = 1 + (data[0] | data[1] << 8 | data[2] << 16) % TEXT_PACK_REBUILT_MAX;
    std::vector<entry> entries;
    const size_t count = 1 + data[3] % 3;
    for (size_t i = 0; i < count && 4 + 4 * i + 4 <= size; i++) {
        const uint8_t* e = data + 4 + 4 * i;
        entries.push_back({id <= 275 ? (uint16_t)TEXT_KEY_STRING_TABLE : (uint16_t)(e[0] | e[1] << 8),
                           (uint16_t)(e[2] | e[3] << 8)});
    }
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    const size_t skip = 4 + 4 * count;
    if (size <= skip) return;
    bytes english(data + skip, data + std::min<size_t>(size, skip + 65536));
    english.resize((english.size() + 2047) / 2048 * 2048, 0);
    filetable_sectors.sectors[id] = (uint16_t)(english.size() / 2048);
    const bytes pack = build_pack(id, english, rebuilt_size, entries);
    fuzz_write_file("pack.bin", pack.data(), pack.size());
    FUZZ_CHECK(textpack_load("pack.bin") == 1);
    // A game heap block: the word 16 bytes before the data holds the address of its end.
    const size_t capacity = textpack_file_sectors(id) * 2048;
    std::vector<uint64_t> block((capacity + 16) / 8 + 1, 0);
    uint8_t* buffer = (uint8_t*)block.data() + 16;
    const uint64_t end = (uint64_t)(uintptr_t)(buffer + capacity);
    memcpy(buffer - 16, &end, 8);
    memcpy(buffer, english.data(), english.size());
    text_pack_rebuild_file(id, buffer);
    textpack_unload();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QLM_PORT_TEXT_PACK", (fuzz_scratch_dir() + "/pack.bin").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        fuzz_write_file("pack.bin", data + 1, size - 1);
        textpack_load("pack.bin");
        for (uint32_t file_id = 1; file_id <= 350; file_id++) textpack_file_sectors(file_id);
        textpack_unload();
        return 0;
    }
    rebuild(data[0] & 2 ? 346 : 3, data + 1, size - 1);
    return 0;
}
