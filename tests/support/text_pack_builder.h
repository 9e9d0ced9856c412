// Text files and text packs for tests: little-endian words, the game's string tables, and a
// pack of replacement strings in the format the runtime's text pack reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

void put_u16(std::vector<uint8_t>& b, uint32_t v);
void put_u32(std::vector<uint8_t>& b, uint32_t v);
void set_u32(std::vector<uint8_t>& b, size_t at, uint32_t v);
// Zero bytes up to a multiple of 4.
void pad4(std::vector<uint8_t>& b);

// A string table as the game stores it: the count, the offsets, each string at a multiple of 4.
std::vector<uint8_t> string_table(const std::vector<std::string>& strings);

struct pack_entry_spec {
    uint16_t key; // 0xFFFF: the file's single string table, else the block holding a table
    uint16_t index;
    std::string text;
};
struct pack_file_spec {
    uint16_t id;
    std::vector<uint8_t> english; // whole sectors
    uint32_t rebuilt_size;
    std::vector<pack_entry_spec> entries;
};

// The pack's bytes: header, file records, entry records, then the strings.
std::vector<uint8_t> build_pack(const std::vector<pack_file_spec>& files);
