// A little-endian 32-bit ELF executable read for the tests of compiled images.
#include "support/elf_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "support/test_support.h"

namespace {

enum : uint32_t {
    PT_LOAD_TYPE = 1,
    SHT_SYMTAB_TYPE = 2,
    STB_LOCAL_BIND = 0,
    SHN_UNDEFINED = 0,
    EHDR_BYTES = 52,
    PHDR_BYTES = 32,
    SHDR_BYTES = 40,
    SYM_BYTES = 16,
};

// Assembles the value byte by byte, so it depends on neither the host's byte order nor alignment.
// The caller must have checked that the four bytes exist.
uint32_t le32_at(const std::vector<uint8_t>& f, size_t at) {
    return (uint32_t)f[at] | (uint32_t)f[at + 1] << 8 | (uint32_t)f[at + 2] << 16 | (uint32_t)f[at + 3] << 24;
}

uint16_t le16_at(const std::vector<uint8_t>& f, size_t at) { return (uint16_t)(f[at] | f[at + 1] << 8); }

// The sum is taken in 64 bits: as 32-bit values, 0xFFFFFFF0 + 0x20 would wrap to 0x10 and seem to
// fit.
bool fits(const std::vector<uint8_t>& f, uint64_t at, uint64_t size) { return at + size <= f.size(); }

} // namespace

// Checks each range before reading from it: the file header, both header tables, then each segment
// and symbol table. After a failure past the identification bytes, out may hold a part of the
// image, so callers must go by the result.
bool elf_image_read(const std::string& path, elf_image* out, std::string* error) {
    auto fail = [&](const std::string& what) {
        *error = path + ": " + what;
        return false;
    };
    const std::vector<uint8_t> f = read_file_bytes(path);
    // An empty result may also mean an empty file; access tells the two apart, and a readable
    // empty file is reported as no ELF file.
    if (f.empty() && access(path.c_str(), R_OK) != 0) return fail("cannot be read");
    if (f.size() < EHDR_BYTES || f[0] != 0x7F || f[1] != 'E' || f[2] != 'L' || f[3] != 'F')
        return fail("not an ELF file");
    if (f[4] != 1 || f[5] != 1) return fail("not a little-endian 32-bit ELF file");
    *out = {};
    out->entry = le32_at(f, 24);
    const uint32_t phoff = le32_at(f, 28), shoff = le32_at(f, 32);
    const uint16_t phnum = le16_at(f, 44), shnum = le16_at(f, 48);
    // Checking both tables whole lets the loops below read any entry's fields without further
    // checks.
    if (!fits(f, phoff, (uint64_t)phnum * PHDR_BYTES) || !fits(f, shoff, (uint64_t)shnum * SHDR_BYTES))
        return fail("its headers lie outside the file");
    for (uint32_t i = 0; i < phnum; i++) {
        const size_t p = phoff + (size_t)i * PHDR_BYTES;
        if (le32_at(f, p) != PT_LOAD_TYPE) continue;
        const uint32_t offset = le32_at(f, p + 4), address = le32_at(f, p + 8), file_size = le32_at(f, p + 16),
                       memory_size = le32_at(f, p + 20);
        // A memory size below the file size is refused, since the resize below would then drop
        // bytes from the file.
        if (!fits(f, offset, file_size) || memory_size < file_size) return fail("a segment lies outside the file");
        elf_segment s{address, std::vector<uint8_t>(f.begin() + offset, f.begin() + offset + file_size)};
        // The part beyond the file's bytes is zeroed memory: 0x100 bytes in the file and 0x180 in
        // memory add 0x80 zeros.
        s.bytes.resize(memory_size);
        out->segments.push_back(std::move(s));
    }
    for (uint32_t i = 0; i < shnum; i++) {
        const size_t sh = shoff + (size_t)i * SHDR_BYTES;
        if (le32_at(f, sh + 4) != SHT_SYMTAB_TYPE) continue;
        // For a symbol table, link is the index of the section holding its names.
        const uint32_t offset = le32_at(f, sh + 16), size = le32_at(f, sh + 20), link = le32_at(f, sh + 24);
        if (link >= shnum || !fits(f, offset, size)) return fail("its symbol table lies outside the file");
        const size_t strings_sh = shoff + (size_t)link * SHDR_BYTES;
        const uint32_t strings = le32_at(f, strings_sh + 16), strings_size = le32_at(f, strings_sh + 20);
        if (!fits(f, strings, strings_size)) return fail("its symbol names lie outside the file");
        for (uint32_t at = offset; at + SYM_BYTES <= offset + size; at += SYM_BYTES) {
            const uint32_t name = le32_at(f, at);
            const uint8_t bind = f[at + 12] >> 4;
            // Skips symbols that are unnamed, named outside the string table or only referenced,
            // not defined, here.
            if (!name || name >= strings_size || le16_at(f, at + 14) == SHN_UNDEFINED) continue;
            const char* text = (const char*)f.data() + strings + name;
            // The length is bounded by the end of the string table, so a name without a closing
            // NUL cannot run past it.
            const std::string symbol(text, strnlen(text, strings_size - name));
            const elf_symbol value{le32_at(f, at + 4), le32_at(f, at + 8)};
            // A non-local symbol replaces what is there, while a local one enters only if the name
            // is free, so the order in the table does not matter between the two. Among locals the
            // first stays, among non-locals the last.
            if (bind != STB_LOCAL_BIND)
                out->symbols[symbol] = value;
            else
                out->symbols.emplace(symbol, value);
        }
    }
    if (out->segments.empty()) return fail("no loadable segment");
    return true;
}

uint32_t elf_image_start(const elf_image& image) {
    uint32_t start = UINT32_MAX;
    for (const auto& s : image.segments)
        if (!s.bytes.empty()) start = std::min(start, s.address);
    // UINT32_MAX marks that no segment with bytes was found.
    return start == UINT32_MAX ? 0 : start;
}

uint32_t elf_image_end(const elf_image& image) {
    uint32_t end = 0;
    for (const auto& s : image.segments) end = std::max(end, s.address + (uint32_t)s.bytes.size());
    return end;
}

std::vector<uint8_t> elf_image_bytes(const elf_image& image, uint32_t start, uint32_t end) {
    std::vector<uint8_t> bytes(end > start ? end - start : 0);
    for (const auto& s : image.segments)
        for (size_t i = 0; i < s.bytes.size(); i++) {
            const uint32_t address = s.address + (uint32_t)i;
            // Segments may lie partly or wholly outside the range; where two overlap, the later
            // one's bytes stay.
            if (address >= start && address < end) bytes[address - start] = s.bytes[i];
        }
    return bytes;
}

elf_symbol elf_symbol_of(const elf_image& image, const std::string& name) {
    auto found = image.symbols.find(name);
    if (found != image.symbols.end()) return found->second;
    // This failure does not stop the test, so the caller goes on with a zero address and size.
    ADD_FAILURE() << "the image has no symbol " << name;
    return {0, 0};
}
