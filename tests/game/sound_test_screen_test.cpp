// The sound test as the player sees it: its title, header, cursor and bank rows drawn in the
// screen's picture at their places, in glyph set 1's glyphs, on its layer cleared to its grey.
// A font made for the test gives each character of those texts a solid block of its own
// colour, and the other fonts other colours, so that a pixel tells the character and the set.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "game/screen_harness.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

constexpr int32_t SOUND_TEST_MAP = 0x0800, FIRST_SHOWN_GLYPH = 4, LAST_SHOWN_GLYPH = 13;

// サウンドテスト, one main glyph each from 4 on.
const uint16_t title_codes[] = {0x8354, 0x8345, 0x8393, 0x8368, 0x8365, 0x8358, 0x8367};
constexpr uint16_t CODE_C = 0x8262, CODE_B = 0x8261, CODE_DASH = 0x817C, CODE_POINTER = 0x8184;
constexpr uint8_t GLYPH_C = 11, GLYPH_B = 12, EXT_DASH = 1, EXT_POINTER = 2;
// The extension glyphs show main glyph 13's block in palette rows of their own.
constexpr int32_t EXT_GLYPH = 13, DASH_ROW = 4, POINTER_ROW = 5;

// The palette rows that each font's glyphs take past the shown font's first: glyph sets 1, 2 and
// 3 (fonts 14, 11 and 9).
const int32_t font_rows[3] = {0, 1, 2};

// The font made to show (screen_font_show), with the sound test's characters mapped: the
// title's seven to glyphs 4 to 10, Ｃ and Ｂ (the bank rows' first) to 11 and 12, − and ＞ to
// extension glyphs 1 and 2. Characters left unmapped draw glyph 4.
void sound_test_font_show() {
    screen_font_show();
    memset(glyph_map_main, 0, sizeof glyph_map_main);
    memset(glyph_map_ext, 0, sizeof glyph_map_ext);
    int32_t r = GLYPH_MAIN_FIRST;
    for (size_t k = 0; k < std::size(title_codes); k++)
        glyph_map_main[r++] = {title_codes[k], (uint8_t)(FIRST_SHOWN_GLYPH + k), 0};
    glyph_map_main[r++] = {CODE_C, GLYPH_C, 0};
    glyph_map_main[r++] = {CODE_B, GLYPH_B, 0};
    glyph_map_main[r] = {GLYPH_MAP_END, 0, 0};
    glyph_map_ext[0] = {CODE_DASH, EXT_DASH, 0};
    glyph_map_ext[1] = {CODE_POINTER, EXT_POINTER, 0};
    glyph_map_ext[2] = {GLYPH_MAP_END, 0, 0};
    font_glyph* mains[] = {font_glyphs_14, font_glyphs_11, font_glyphs_9};
    font_glyph* exts[] = {font_glyphs_14_ext, font_glyphs_11_ext, font_glyphs_9_ext};
    for (int32_t f = 0; f < 3; f++) {
        for (int32_t c = FIRST_SHOWN_GLYPH; c <= LAST_SHOWN_GLYPH; c++)
            mains[f][c - GLYPH_MAIN_FIRST].palette_row += (uint8_t)font_rows[f];
        exts[f][EXT_DASH - 1] = mains[f][EXT_GLYPH - GLYPH_MAIN_FIRST];
        exts[f][EXT_DASH - 1].palette_row += (uint8_t)DASH_ROW;
        exts[f][EXT_POINTER - 1] = mains[f][EXT_GLYPH - GLYPH_MAIN_FIRST];
        exts[f][EXT_POINTER - 1].palette_row += (uint8_t)POINTER_ROW;
    }
}

// A glyph of the shown font stands one pixel right of the pen, code - 2 pixels wide and 8 lines
// high, in its colour: its two corners pin its place, its width and its colour.
void expect_glyph(std::vector<screen_pixel>& pixels, const char* what, int32_t pen_x, int32_t y, int32_t code,
                  int32_t row) {
    const std::vector<int> c = screen_glyph_rgb(code, row);
    pixels.push_back({what, pen_x + 1, y, c[0], c[1], c[2]});
    pixels.push_back({what, pen_x + code - 2, y + 7, c[0], c[1], c[2]});
}

// The picture of the last frame, written in the scratch folder and named on the output.
std::string picture(screen_harness& h, const char* name) {
    const std::string path = make_scratch_dir() + "/" + name + ".ppm";
    EXPECT_TRUE(h.write_picture(path)) << path;
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    return path;
}

TEST(SoundTestScreen, TheBankListIsDrawnInGlyphSet1AtItsPlacesOnTheGreyLayer) {
    screen_harness h(SOUND_TEST_MAP);
    sound_test_font_show();
    h.frames(4);
    const std::string path = picture(h, "sound_test_banks");

    // The layer's clear colour (31, 31, 31) of 255, a dark grey, fills the screen around the texts:
    // 3 of 31 on the display, which the picture widens to 24.
    const int32_t grey = 24;
    std::vector<screen_pixel> pixels = {
        {"the top left corner", 0, 0, grey, grey, grey},      {"the bottom right corner", 319, 239, grey, grey, grey},
        {"right of the rows", 300, 120, grey, grey, grey},    {"between title and header", 16, 40, grey, grey, grey},
        {"left of the cursor", 31, 70, grey, grey, grey},
    };
    // The title サウンドテスト at (16, 30): each glyph one pixel after the one before.
    static const char* const title_what[] = {"title サ", "title ウ", "title ン", "title ド",
                                             "title テ", "title ス", "title ト"};
    int32_t pen = 0;
    for (int32_t k = 0; k < (int32_t)std::size(title_codes); k++) {
        expect_glyph(pixels, title_what[k], 16 + pen, 30, FIRST_SHOWN_GLYPH + k, 0);
        pen += FIRST_SHOWN_GLYPH + k - 1;
    }
    pixels.push_back({"the gap after the title", 16 + pen, 30, grey, grey, grey});
    // The header's first character − at (32, 50), the cursor ＞ at (32, 70), the rows from (48,
    // 70) 16 lines apart: ＣＯＭＭＯＮ, then banks that begin with Ｂ.
    expect_glyph(pixels, "header −", 32, 50, EXT_GLYPH, DASH_ROW);
    expect_glyph(pixels, "cursor ＞ on row 0", 32, 70, EXT_GLYPH, POINTER_ROW);
    expect_glyph(pixels, "row 0 Ｃ", 48, 70, GLYPH_C, 0);
    static const char* const row_what[] = {"", "row 1 Ｂ", "row 2 Ｂ", "row 3 Ｂ", "row 4 Ｂ", "row 5 Ｂ", "row 6 Ｂ", "row 7 Ｂ"};
    for (int32_t row = 1; row < 8; row++) expect_glyph(pixels, row_what[row], 48, 70 + 16 * row, GLYPH_B, 0);
    pixels.push_back({"below the eighth row", 49, 70 + 16 * 8 + 1, grey, grey, grey});
    screen_expect_pixels(path, pixels);
}

TEST(SoundTestScreen, TheCursorIsDrawnBesideTheRowItMovedTo) {
    screen_harness h(SOUND_TEST_MAP);
    sound_test_font_show();
    h.frames(4);
    h.press(PAD_DOWN);
    h.press(PAD_DOWN);
    h.frames(2);
    const std::string path = picture(h, "sound_test_cursor_row_2");
    std::vector<screen_pixel> pixels;
    expect_glyph(pixels, "cursor ＞ on row 2", 32, 70 + 16 * 2, EXT_GLYPH, POINTER_ROW);
    screen_expect_pixels(path, pixels);
    const std::vector<int> pointer = screen_glyph_rgb(EXT_GLYPH, POINTER_ROW);
    screen_expect_no_pixels(path, {{"the cursor left row 0", 33, 70, pointer[0], pointer[1], pointer[2]}});
}

}} // namespace
