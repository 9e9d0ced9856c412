// The code targets' input: pieces laid into one executable image.
#include "code_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/core/bytes.h"

namespace {

// Converts between the fuzz input's bytes and an executable image. Reading goes in two passes: the
// first cuts the pieces to fit and finds the lowest and highest address, the second copies them
// into a zeroed buffer of that span. Writing lays out the same format without those cuts.
constexpr uint32_t ram_bytes = CONSOLE_RAM_END - CONSOLE_RAM_START;

struct piece_at {
    uint32_t address;
    // Points into the caller's input, so a piece is valid only while that input is.
    const uint8_t* bytes;
    uint32_t length;
};

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; k++) out.push_back((uint8_t)(v >> (8 * k)));
}

} // namespace

bool code_image_read(const uint8_t* data, size_t size, boot_executable* out) {
    if (size < 8) return false;
    snprintf(out->path, sizeof out->path, "fuzz.exe");
    out->pc = le32(data);
    out->gp = le32(data + 4);
    std::vector<piece_at> pieces;
    // Starts inverted, so the first piece sets both ends.
    uint32_t low = CONSOLE_RAM_END, high = CONSOLE_RAM_START;
    for (size_t at = 8; at + 8 <= size;) {
        const uint32_t address = CONSOLE_RAM_START + le32(data + at) % ram_bytes;
        const uint32_t length = (uint32_t)std::min<uint64_t>({le32(data + at + 4), size - at - 8,
                                                              (uint64_t)CONSOLE_RAM_END - address});
        at += 8;
        // An empty piece is dropped so that its address cannot widen the image.
        if (length) {
            pieces.push_back({address, data + at, length});
            low = std::min(low, address);
            high = std::max(high, address + length);
        }
        // Steps by the cut length: what a piece loses at the RAM's end is read as the next piece's
        // header.
        at += length;
    }
    // By now path, pc and gp are already overwritten, though the old bytes remain.
    if (pieces.empty()) return false;
    out->address = low;
    out->size = high - low;
    // An image read before leaves its room: a fresh one of this size would be mapped anew.
    out->bytes.assign(out->size, 0);
    for (const piece_at& p : pieces) memcpy(out->bytes.data() + (p.address - low), p.bytes, p.length);
    return true;
}

std::vector<uint8_t> code_image_write(uint32_t pc, uint32_t gp, const std::vector<code_image_piece>& pieces) {
    std::vector<uint8_t> out;
    put32(out, pc);
    put32(out, gp);
    for (const code_image_piece& p : pieces) {
        put32(out, p.address);
        put32(out, (uint32_t)p.bytes.size());
        out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    }
    return out;
}
