// Synthetic training animation files and their pictures.
#include "support/training_anim_builder.h"

namespace {

void put_u16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
void put_u32(std::vector<uint8_t>& b, uint32_t v) {
    put_u16(b, v & 0xFFFF);
    put_u16(b, v >> 16);
}
// Overwrites four bytes that must already exist. An offset is known only once the data before it
// has been written, so it is patched in by index, which stays valid when the vector reallocates.
void set_u32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}

} // namespace

training_anim_layout training_anim_build(const std::vector<training_record_spec>& records) {
    training_anim_layout out = {};
    std::vector<uint8_t>& b = out.bytes;
    b.assign(4 * 9, 0);
    for (uint32_t r = 0; r < 9; r++) {
        // Records beyond the end of the given list are written as absent ones, so all nine offsets
        // are filled in.
        const training_record_spec spec = r < records.size() ? records[r] : training_record_spec{};
        out.records[r] = (uint32_t)b.size();
        set_u32(b, 4 * r, out.records[r]);
        if (!spec.present) {
            put_u32(b, 0);
            continue;
        }
        // Words 1 to n hold the cell set's offset, six animation offsets and the picture offsets;
        // two more words follow. With two pictures n is 9 and the table takes 12 words: pictures
        // in words 8 and 9, then 4 and spec.unread in words 10 and 11.
        uint32_t n = 7 + (uint32_t)spec.pictures.size();
        uint32_t at = (uint32_t)b.size();
        b.resize(b.size() + 4 * (n + 3), 0);
        set_u32(b, at, n);
        // The cell set: one word before the first cell, which the parameter skips.
        uint32_t cells = (uint32_t)b.size();
        set_u32(b, at + 4, cells);
        set_u32(b, at + 4 * (n + 1), 4);
        set_u32(b, at + 4 * (n + 2), spec.unread);
        put_u32(b, 0xFFFFFFFF);
        for (const auto& cell : spec.cells) {
            put_u32(b, (uint32_t)cell.size());
            for (const training_part_spec& p : cell) {
                b.insert(b.end(), {p.u, p.v, p.x, p.y});
                put_u16(b, p.palette_word);
                put_u16(b, p.page_word);
                put_u16(b, p.w);
                put_u16(b, p.h);
                b.resize(b.size() + 8, 0);
            }
        }
        for (uint32_t a = 0; a < 6 && a < spec.animations.size(); a++) {
            // An empty list writes no data and leaves both the table word and the layout's entry
            // at 0.
            if (spec.animations[a].empty()) continue;
            out.animations[r][a] = (uint32_t)b.size();
            set_u32(b, at + 4 * (2 + a), out.animations[r][a]);
            put_u16(b, 0);
            put_u16(b, (uint32_t)spec.animations[a].size());
            for (const training_frame_spec& f : spec.animations[a]) {
                put_u16(b, (uint16_t)f.cell);
                b.push_back(f.hold);
                b.push_back(0);
                put_u16(b, (uint16_t)f.x);
                put_u16(b, (uint16_t)f.y);
            }
        }
        for (uint32_t i = 0; i < spec.pictures.size(); i++) {
            while (b.size() % 4) b.push_back(0);
            set_u32(b, at + 4 * (8 + i), (uint32_t)b.size());
            b.insert(b.end(), spec.pictures[i].begin(), spec.pictures[i].end());
        }
    }
    return out;
}

std::vector<uint8_t> training_picture(uint16_t w, uint16_t h, uint16_t colour1, uint16_t colour2, uint16_t palette_x) {
    std::vector<uint8_t> b;
    put_u32(b, 0x10);
    put_u32(b, 0x08); // 4-bit with a palette
    // A block's length counts its own 12 header bytes, here followed by sixteen 2-byte colours.
    put_u32(b, 12 + 32);
    put_u16(b, palette_x);
    put_u16(b, 0);
    put_u16(b, 16);
    put_u16(b, 1);
    for (uint32_t i = 0; i < 16; i++) put_u16(b, i == 1 ? colour1 : i == 2 ? colour2 : 0);
    // The width is stored in 16-bit words of four pixels, so w must be a multiple of 4 for the
    // block length to match the rows written below.
    uint16_t units = w / 4;
    put_u32(b, 12 + 2u * units * h);
    put_u16(b, 0);
    put_u16(b, 0);
    put_u16(b, units);
    put_u16(b, h);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x += 2) {
            // The left pixel is the low half of each byte: row 0 begins with four bytes 0x11, then
            // four bytes 0x22.
            auto index = [&](uint32_t px) { return (px / 8 + y / 8) % 2 ? 2u : 1u; };
            b.push_back((uint8_t)(index(x) | index(x + 1) << 4));
        }
    return b;
}
