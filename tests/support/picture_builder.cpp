// Synthetic pictures and texts of the game's formats for tests.
#include "support/picture_builder.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/arena.h"
#include "src/main/message.h"
#include "support/text_pack_builder.h"

namespace {

// The step through uint16_t keeps a negative value to its low 16 bits: -1 is passed on as 0xFFFF,
// not 0xFFFFFFFF.
void put_i16(std::vector<uint8_t>& b, int32_t v) { put_u16(b, (uint32_t)(uint16_t)v); }

void put_units(std::vector<uint8_t>& b, const std::vector<uint16_t>& units) {
    for (uint16_t u : units) put_u16(b, u);
}

// The length counts the 12 header bytes, itself included, and two bytes per unit: a palette of 16
// entries gives 44. w is in 16-bit units, not pixels, and units must hold w * h of them.
void put_block(std::vector<uint8_t>& b, uint16_t w, uint16_t h, const std::vector<uint16_t>& units) {
    put_u32(b, 12 + 2 * (uint32_t)units.size());
    put_u16(b, 0); // the block's position in the file is not used
    put_u16(b, 0);
    put_u16(b, w);
    put_u16(b, h);
    put_units(b, units);
}

} // namespace

// Each entry tells its seed and place, so a test can see which palette was loaded: seed 1, entry 3
// is 0x0103. The mask keeps bit 15 clear.
std::vector<uint16_t> tim_palette_units(const tim_spec& s) {
    std::vector<uint16_t> units(s.palette_w);
    for (size_t i = 0; i < units.size(); i++) units[i] = (uint16_t)((s.seed * 256 + i) & 0x7FFF);
    return units;
}

// Consecutive values from a start that depends on the seed: seed 2 begins at 0x2800. A misplaced
// row or column therefore shows up as wrong numbers.
std::vector<uint16_t> tim_pixel_units(const tim_spec& s) {
    std::vector<uint16_t> units((size_t)s.w * s.h);
    for (size_t i = 0; i < units.size(); i++) units[i] = (uint16_t)(s.seed * 4096 + 0x800 + i);
    return units;
}

std::vector<uint8_t> tim_build(const tim_spec& s) {
    std::vector<uint8_t> b;
    put_u32(b, 0x10);
    // Bit 3 announces the palette block, which then has to come before the pixels.
    put_u32(b, s.mode | (s.palette ? 8u : 0u));
    if (s.palette) put_block(b, s.palette_w, 1, tim_palette_units(s));
    put_block(b, s.w, s.h, tim_pixel_units(s));
    return b;
}

// After the tag and the unpacked size come packets. A control byte with bit 7 set repeats the next
// byte, one without it copies that many bytes, and 0 ends the data. {5, 5, 5, 5, 7} packs to 84 05
// 01 07 00 after the header.
std::vector<uint8_t> rlen_pack(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> b = {'R', 'L', 'E', 'N'};
    put_u32(b, (uint32_t)bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        // A length has seven bits, so a longer run is split: 200 equal bytes become runs of 127
        // and 73.
        size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 0x7F) run++;
        // A run of two would take as many bytes as it saves, so it is left to the literal packet.
        if (run >= 3) {
            b.push_back((uint8_t)(0x80 | run));
            b.push_back(bytes[i]);
            i += run;
            continue;
        }
        size_t start = i, n = 0;
        while (i < bytes.size() && n < 0x7F) {
            // The literal ends where three equal bytes begin. That can't be the case on the first
            // pass, since the run was under three, so n is at least 1 and never writes the 0 that
            // ends the data.
            if (i + 2 < bytes.size() && bytes[i] == bytes[i + 1] && bytes[i] == bytes[i + 2]) break;
            i++;
            n++;
        }
        b.push_back((uint8_t)n);
        b.insert(b.end(), bytes.begin() + (ptrdiff_t)start, bytes.begin() + (ptrdiff_t)(start + n));
    }
    b.push_back(0);
    return b;
}

// The file opens with one offset per entry, counted from the file's start, and a last word left 0.
// Two entries of 10 bytes get the offsets 12 and 22.
std::vector<uint8_t> entry_file(const std::vector<std::vector<uint8_t>>& entries) {
    std::vector<uint8_t> file(4 * (entries.size() + 1), 0);
    for (size_t i = 0; i < entries.size(); i++) {
        const uint32_t offset = (uint32_t)file.size();
        memcpy(&file[4 * i], &offset, 4);
        file.insert(file.end(), entries[i].begin(), entries[i].end());
    }
    // Rounded up to whole 2,048-byte sectors; a size that already fits stays as it is.
    file.resize((file.size() + 2047) / 2048 * 2048);
    return file;
}

// Word 0 holds the offset of the parts, word 1 that of the frame ids, and then comes one offset
// per frame. The space is reserved first and each offset is filled in once its data's place is
// known; with two frames the ids start at 16.
std::vector<uint8_t> sprite_bank_build(const std::vector<sprite_part>& parts, const std::vector<sprite_frame>& frames) {
    std::vector<uint8_t> b(8 + 4 * frames.size(), 0);
    set_u32(b, 4, (uint32_t)b.size());
    for (const sprite_frame& f : frames) b.push_back(f.id);
    pad4(b);
    set_u32(b, 0, (uint32_t)b.size());
    for (const sprite_part& p : parts)
        for (int16_t v : {p.u, p.v, p.w, p.h, p.palette_x, p.palette_y, p.depth}) put_i16(b, v);
    for (size_t k = 0; k < frames.size(); k++) {
        // A part takes 14 bytes, so the parts or the frame before can end off a word boundary; the
        // padding must come before the offset is taken.
        pad4(b);
        set_u32(b, 8 + 4 * k, (uint32_t)b.size());
        put_i16(b, (int16_t)frames[k].parts.size());
        put_i16(b, frames[k].palette_row);
        put_i16(b, frames[k].blend);
        for (const auto& ref : frames[k].parts)
            for (int16_t v : ref) put_i16(b, v);
    }
    return b;
}

// Only the low 8 bits of k and the low 4 of row count, so frames 256 apart, or rows 16 apart,
// share a colour. Seed 0, frame 0, row 1 gives 2 * 9973 = 0x4DEA.
uint16_t flat_sheet_colour(uint8_t seed, size_t k, int32_t row) {
    // An odd factor makes the mapping one to one over 15 bits; no index maps to 0 (clear).
    const uint32_t index = (uint32_t)seed << 12 | (uint32_t)(k & 0xFF) << 4 | (uint32_t)(row & 0xF);
    return (uint16_t)((index + 1) * 9973u & 0x7FFF);
}

// Red is in the low five bits, then green, then blue. Each is widened to 8 bits by repeating its
// top bits below, so 31 becomes 255 and not 248; 0x4DEA becomes {82, 123, 156}.
std::array<int, 3> flat_sheet_rgb(uint8_t seed, size_t k, int32_t row) {
    const uint16_t c = flat_sheet_colour(seed, k, row);
    auto widen = [](int v) { return v << 3 | v >> 2; };
    return {widen(c & 31), widen(c >> 5 & 31), widen(c >> 10 & 31)};
}

// All frames show the same block of pixels with palette index 1, and only their palettes give them
// different colours. The palettes lie below the pixels in the same picture, FLAT_SHEET_ROWS lines
// for each group. palettes_per_line is a divisor and must be above 0.
flat_sheet flat_sheet_build(const std::vector<flat_frame>& frames, uint8_t seed, int32_t palettes_per_line) {
    enum : int32_t { PALETTE_UNITS = 16, PART_W = 256, PART_H = 128 };
    int32_t pixel_w = 0, pixel_h = 0;
    for (const flat_frame& f : frames) {
        pixel_w = std::max(pixel_w, std::min((int32_t)f.w, (int32_t)PART_W));
        pixel_h = std::max(pixel_h, std::min((int32_t)f.h, (int32_t)PART_H));
    }
    const int32_t groups = ((int32_t)frames.size() + palettes_per_line - 1) / palettes_per_line;
    // A unit holds four 4-bit pixels, and the width must also hold a line of palettes. Ten frames
    // 40 pixels wide at four palettes a line need max(10, 64) = 64 units, in three groups.
    const int32_t units_w = std::max((pixel_w + 3) / 4, PALETTE_UNITS * std::min((int32_t)frames.size(), palettes_per_line));
    const int32_t lines = pixel_h + FLAT_SHEET_ROWS * groups;
    std::vector<uint16_t> units((size_t)units_w * lines, 0);
    for (int32_t y = 0; y < pixel_h; y++)
        for (int32_t x = 0; x < units_w; x++) units[(size_t)y * units_w + x] = 0x1111;
    std::vector<sprite_part> parts;
    std::vector<sprite_frame> sprite_frames;
    flat_sheet sheet;
    for (size_t k = 0; k < frames.size(); k++) {
        // With four palettes a line, frame 5 has its palette at unit 16 of the second group.
        const int16_t px = (int16_t)(PALETTE_UNITS * (k % (size_t)palettes_per_line));
        const int16_t py = (int16_t)(pixel_h + FLAT_SHEET_ROWS * (int32_t)(k / (size_t)palettes_per_line));
        for (int32_t r = 0; r < FLAT_SHEET_ROWS; r++)
            units[(size_t)(py + r) * units_w + px + 1] = flat_sheet_colour(seed, k, r);
        sheet.palettes.push_back({px, py});
        // A frame larger than a part is tiled with parts of the same palette.
        sprite_frame frame = {frames[k].id, 0, -1, {}};
        // A 300 by 130 frame becomes four parts: 256x128, 44x128, 256x2 and 44x2. Each can start
        // at 0, 0 of the sheet because the pixels are all alike.
        for (int32_t y = 0; y < frames[k].h; y += PART_H)
            for (int32_t x = 0; x < frames[k].w; x += PART_W) {
                // parts.size() is the index of the part pushed next, so the reference has to be
                // added before the part.
                frame.parts.push_back(
                    {(int16_t)parts.size(), (int16_t)(frames[k].dx + x), (int16_t)(frames[k].dy + y)});
                parts.push_back({0, 0, (int16_t)std::min((int32_t)PART_W, frames[k].w - x),
                                 (int16_t)std::min((int32_t)PART_H, frames[k].h - y), px, py, 0});
            }
        sprite_frames.push_back(frame);
    }
    sheet.bank = sprite_bank_build(parts, sprite_frames);
    put_u32(sheet.picture, 0x10);
    put_u32(sheet.picture, 0); // 4-bit, no palette block
    put_block(sheet.picture, (uint16_t)units_w, (uint16_t)lines, units);
    return sheet;
}

// A tag's low 24 bits link to the next tag, as a word index from the window's start, and its top 8
// bits count the words after it: 0x04000010 has four words, and the next tag is 64 bytes in. The
// walk ends at 0xFFFFFF or on reaching an entry of the table. The packets come without their tags.
std::vector<std::vector<uint32_t>> linked_packets(const uint32_t* entry, const uint32_t* table, uint32_t entries) {
    std::vector<std::vector<uint32_t>> packets;
    for (uint32_t link = *entry & 0xFFFFFF; link != 0xFFFFFF;) {
        auto* tag = (const uint32_t*)(port_tag_window_start() + 4 * (size_t)link);
        if (tag >= table && tag < table + entries) break;
        packets.emplace_back(tag + 1, tag + 1 + (*tag >> 24));
        link = *tag & 0xFFFFFF;
    }
    return packets;
}

std::vector<uint8_t> window_bank_build() {
    const std::vector<sprite_part> parts = {
        {0, 64, WINDOW_EDGE_W, WINDOW_EDGE_H, 0, 0, 0},         {16, 64, WINDOW_EDGE_W, WINDOW_EDGE_H, 0, 0, 0},
        {32, 64, WINDOW_TAIL_SIDE, WINDOW_TAIL_SIDE, 0, 0, 0},  {48, 64, WINDOW_TAIL_SIDE, WINDOW_TAIL_SIDE, 0, 0, 0},
        {64, 64, WINDOW_TAIL_SIDE, WINDOW_TAIL_SIDE, 0, 0, 0},  {80, 64, WINDOW_TAIL_SIDE, WINDOW_TAIL_SIDE, 0, 0, 0},
        {96, 64, WINDOW_ARROW_SIDE, WINDOW_ARROW_SIDE, 0, 0, 0}, {0, 128, WINDOW_BOX_HALF_W, WINDOW_BOX_H, 0, 0, 0},
        {0, 184, WINDOW_BOX_HALF_W, WINDOW_BOX_H, 0, 0, 0},     {104, 64, WINDOW_ARROW_SIDE, WINDOW_ARROW_SIDE, 0, 0, 0},
    };
    std::vector<sprite_frame> frames;
    // Entry k is the id of the frame that shows part k, so this list and the parts must stay in
    // step. Ids 9 and 8 are the box's two halves, and id 8 is moved right by one half's width.
    const uint8_t ids[] = {0, 2, 3, 4, 5, 6, 7, 9, 8, 10};
    for (int16_t k = 0; k < (int16_t)std::size(ids); k++)
        frames.push_back({ids[k], 0, -1, {{k, (int16_t)(ids[k] == 8 ? WINDOW_BOX_HALF_W : 0), 0}}});
    return sprite_bank_build(parts, frames);
}

// Built from the range, so a code of 0 doesn't end the string.
std::string code_text(const std::vector<uint8_t>& codes) { return std::string(codes.begin(), codes.end()); }

// Overwrites the global glyph tables and maps that tests share. Everything is cleared first, so
// glyphs of an earlier font can't remain.
void tiny_font_install() {
    font_glyph* mains[] = {font_glyphs_14, font_glyphs_11, font_glyphs_9};
    font_glyph* exts[] = {font_glyphs_14_ext, font_glyphs_11_ext, font_glyphs_9_ext};
    for (int set = 0; set < 3; set++) {
        memset(mains[set], 0, sizeof font_glyphs_14);
        memset(exts[set], 0, sizeof font_glyphs_14_ext);
        for (int32_t c = GLYPH_MAIN_FIRST; c <= TINY_FONT_MAIN_LAST; c++) {
            font_glyph& g = mains[set][c - GLYPH_MAIN_FIRST];
            g = {0, (uint8_t)(8 * (c - GLYPH_MAIN_FIRST)), 0, 0, 0, (uint8_t)(c - 2), 8, 1, 0, (uint8_t)(c - 2), 0};
        }
        // Extended glyphs are numbered from 1 but stored from slot 0, while their map below uses
        // slot k for glyph k.
        for (int32_t k = 1; k <= TINY_FONT_EXT_LAST; k++)
            exts[set][k - 1] = {0, (uint8_t)(8 * k), 16, 0, 0, 8, 8, 0, 0, (uint8_t)(10 + k), 0};
    }
    memset(glyph_map_main, 0, sizeof glyph_map_main);
    memset(glyph_map_ext, 0, sizeof glyph_map_ext);
    // The map's slots below GLYPH_MAIN_FIRST stay 0. From there codes and glyphs rise together,
    // the first glyph having GLYPH_MAIN_CODE_FIRST.
    int32_t r = GLYPH_MAIN_FIRST;
    for (int32_t g = GLYPH_MAIN_FIRST; g <= TINY_FONT_MAIN_LAST; g++)
        glyph_map_main[r++] = {(uint16_t)(GLYPH_MAIN_CODE_FIRST + g - GLYPH_MAIN_FIRST), (uint8_t)g, 0};
    // The loop leaves r just past the last glyph, where the end mark belongs.
    glyph_map_main[r] = {GLYPH_MAP_END, 0, 0};
    r = 1;
    for (int32_t k = 1; k <= TINY_FONT_EXT_LAST; k++) glyph_map_ext[r++] = {(uint16_t)(TINY_FONT_EXT_CODE + k), (uint8_t)k, 0};
    glyph_map_ext[r] = {GLYPH_MAP_END, 0, 0};
}
