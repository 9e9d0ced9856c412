// A little-endian 32-bit ELF executable as the console would load it: its loadable segments
// as bytes at console addresses and its symbol table by name. For the images that the MIPS
// cross compiler builds for the tests (tests/compiled/); not a general ELF reader.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct elf_symbol {
    uint32_t address;
    uint32_t size;
};

struct elf_segment {
    uint32_t address;
    std::vector<uint8_t> bytes; // the file's bytes, then zeros up to the memory size
};

struct elf_image {
    uint32_t entry = 0;
    std::vector<elf_segment> segments;         // the loadable ones, in the file's order
    std::map<std::string, elf_symbol> symbols; // global symbols before local ones of a name
};

// Reads the file; false with what is wrong in error.
bool elf_image_read(const std::string& path, elf_image* out, std::string* error);
// The lowest and the end address the segments cover (0, 0 without segments).
uint32_t elf_image_start(const elf_image& image);
uint32_t elf_image_end(const elf_image& image);
// The bytes from start to end as the console holds them: the segments' bytes, zero elsewhere.
std::vector<uint8_t> elf_image_bytes(const elf_image& image, uint32_t start, uint32_t end);
// The symbol of the name; the test fails without one.
elf_symbol elf_symbol_of(const elf_image& image, const std::string& name);
