// Synthetic pictures and texts of the game's formats for tests: TIM images, "RLEN" packing,
// files of entries, sprite banks from part and frame lists, texts of one-byte codes and a
// tiny font with its glyph maps. The files go on synthetic discs with game_disc.h.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A TIM image whose 16-bit units are numbered from seed: palette unit i = seed x 256 + i
// (with the top bit clear), pixel unit i = seed x 4096 + 0x800 + i.
struct tim_spec {
    uint32_t mode;       // 0 4-bit, 1 8-bit, 2 16-bit
    bool palette;        // a palette block follows the header
    uint16_t w, h;       // the pixel block in 16-bit units and lines
    uint16_t palette_w;  // the palette block's width (one line)
    uint8_t seed;
};
std::vector<uint8_t> tim_build(const tim_spec& spec);
std::vector<uint16_t> tim_pixel_units(const tim_spec& spec);
std::vector<uint16_t> tim_palette_units(const tim_spec& spec);

// "RLEN", the unpacked size, and a stream that repeats runs of 3 or more equal bytes and copies
// the rest as literals, ended by 0.
std::vector<uint8_t> rlen_pack(const std::vector<uint8_t>& bytes);

// A file of entries: the i32 offset table ended by a 0 word, then the entries one after the
// other, the whole in sectors of 2,048 bytes.
std::vector<uint8_t> entry_file(const std::vector<std::vector<uint8_t>>& entries);

struct sprite_part {
    int16_t u, v, w, h;
    int16_t palette_x, palette_y;
    int16_t depth; // 0 4-bit, 1 8-bit
};
struct sprite_frame {
    uint8_t id;
    int16_t palette_row;
    int16_t blend; // -1 opaque, else the rate
    std::vector<std::array<int16_t, 3>> parts; // part index, dx, dy
};
// Byte 0 the part table's offset, 4 the id list's, 8 + 4k frame k's; then the id list, the
// part table and the frames.
std::vector<uint8_t> sprite_bank_build(const std::vector<sprite_part>& parts, const std::vector<sprite_frame>& frames);

// A sprite bank whose every frame shows one flat colour, and its picture: frame k is a part (or
// a tiling of parts of up to 256 x 128) at (0, 0) of a 4-bit picture whose every pixel is
// index 1, with palette lines of its own, so that frame k drawn with palette row r (0 to 15)
// shows flat_sheet_colour(seed, k, r), a colour no other frame, row or seed below 8 shows. The
// picture is a TIM without a palette block: its image holds the pixels and, below them, the
// palette lines, so it shows wherever it is uploaded.
struct flat_frame {
    uint8_t id;
    int16_t w, h;
    int16_t dx = 0, dy = 0; // the part's place from the drawing position
};
struct flat_sheet {
    std::vector<uint8_t> bank;
    std::vector<uint8_t> picture;
    // Where frame k's palette of row 0 lies in the picture: {16-bit unit, line}; row r is r lines
    // below it.
    std::vector<std::array<int16_t, 2>> palettes;
};
enum : int32_t { FLAT_SHEET_ROWS = 16 };
// The palette lines hold palettes_per_line frames' palettes each (fewer make a narrower picture).
flat_sheet flat_sheet_build(const std::vector<flat_frame>& frames, uint8_t seed, int32_t palettes_per_line = 16);
// The 5-5-5 colour of frame k (its place in the list) in palette row row, and the same as a
// screenshot writes it ({r, g, b}, each 5-bit channel widened to 8 bits).
uint16_t flat_sheet_colour(uint8_t seed, size_t k, int32_t row);
std::array<int, 3> flat_sheet_rgb(uint8_t seed, size_t k, int32_t row = 0);

// The words of the packets linked at an ordering-table entry, in drawing order (each packet's
// words after its tag), up to the first link that leaves the packets for the table itself.
std::vector<std::vector<uint32_t>> linked_packets(const uint32_t* entry, const uint32_t* table, uint32_t entries);

// The window sprite bank (entry 0 of file 646), 4-bit parts on palette row 0, each frame one
// part at (0, 0) but the box's right half: edge pieces 0 and 2 (14 x 62), tails 3 to 6
// (16 x 16), the balloon's arrow 7 and the box's arrow 10 (8 x 8), the box's left half 9 and
// right half 8 (160 x 56, the right one 160 pixels further).
enum : int32_t { WINDOW_EDGE_W = 14, WINDOW_EDGE_H = 62, WINDOW_TAIL_SIDE = 16, WINDOW_ARROW_SIDE = 8, WINDOW_BOX_HALF_W = 160, WINDOW_BOX_H = 56 };
std::vector<uint8_t> window_bank_build();

// A text of one-byte codes (for string_table of text_pack_builder.h).
std::string code_text(const std::vector<uint8_t>& codes);

// The tiny font in the game's tables (the three sets get the same glyphs): main glyphs 4 to 8
// are 2 + (code - 4) pixels of image at x offset 1 with advance code - 2, so code c advances
// the pen by c - 1; extension glyphs 1 to 3 advance by 10 + k. The main map gives codes
// 0x824F + (g - 4) to main glyphs g of 4 to 8; the extension map codes 0x8180 + k to
// extension glyphs k of 1 to 3.
enum : int32_t { TINY_FONT_MAIN_LAST = 8, TINY_FONT_EXT_LAST = 3, TINY_FONT_EXT_CODE = 0x8180 };
void tiny_font_install();
