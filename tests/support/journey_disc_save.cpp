// The journey disc's files of the save's stretch: the window sheet of the field menu and the
// status pages with the fonts drawn from its picture, the status screen's sheet, region
// pictures and texts, and the memory-card screen's sheet, sound bank and texts.
#include "support/journey_disc.h"

#include <gtest/gtest.h>

#include "src/main/message.h"
#include "support/text_pack_builder.h"

namespace {

enum : uint8_t { STATUS_SEED = 1, CARD_SEED = 2, WINDOW_SEED = 7 };
enum : int32_t { LANGUAGE = 2, WINDOW_PALETTES_PER_LINE = 12 };

// A scrolling background drawn at (p, p) or (-p, -p) for p of 0 to 95: it covers the screen
// whatever p is.
flat_frame background(uint8_t id) { return {id, 320 + 2 * 96, 240 + 2 * 96, -96, -96}; }

// A text file of n short entries.
std::vector<uint8_t> texts(int32_t n) { return string_table(std::vector<std::string>((size_t)n, code_text({4, 5}))); }

// The glyph a map gives the two-byte code; the test fails when it gives none.
uint8_t glyph_of(const std::vector<uint8_t>& map, uint16_t code) {
    for (size_t at = 0; at + 3 < map.size(); at += 4)
        if ((map[at] | map[at + 1] << 8) == code) return map[at + 2];
    ADD_FAILURE() << "no glyph of the code 0x" << std::hex << code;
    return 0;
}

} // namespace

journey_sheet journey_window_sheet() {
    // The message windows' pieces as the window bank of picture_builder.h lays them out.
    journey_sheet s{WINDOW_SEED, {{0, 14, 62}, {2, 14, 62}, {7, 8, 8}, {8, 160, 56, 160, 0}, {9, 160, 56}}};
    for (uint8_t f : {3, 4, 5, 6}) s.frames.push_back({f, 16, 16});
    for (uint8_t f = 10; f <= 14; f++) s.frames.push_back({f, 8, 8});
    s.frames.insert(s.frames.end(), {{JOURNEY_PANEL_LOWER, 100, 24},
                                     {JOURNEY_PANEL_SIDE, 40, 24},
                                     {JOURNEY_PANEL_UPPER, 150, 20},
                                     {JOURNEY_MENU_TITLE, 100, 4},
                                     {JOURNEY_MENU_BOTTOM, 160, 40},
                                     {JOURNEY_MENU_SIX_OPTIONS, 140, JOURNEY_MENU_ROW * 7},
                                     {JOURNEY_MENU_FIVE_OPTIONS, 140, JOURNEY_MENU_ROW * 6},
                                     {JOURNEY_GLYPH_CURSOR, 8, 8},
                                     {JOURNEY_GLYPH_NAME, 8, 8}});
    return s;
}

void journey_font_add(const compiled_images& images, game_disc_recipe& recipe) {
    const journey_sheet window = journey_window_sheet();
    const flat_sheet sheet = flat_sheet_build(window.frames, window.seed, WINDOW_PALETTES_PER_LINE);
    // A glyph of the picture's pixels (all of palette index 1) in the colour of a frame's row.
    auto glyph = [&](uint8_t id, int32_t row, int32_t w, int32_t h, int32_t advance) {
        size_t k = 0;
        while (window.frames[k].id != id) k++;
        const auto [x, y] = sheet.palettes[k];
        return font_glyph{0, 0, 0, (uint8_t)x, (uint8_t)(y + row), (uint8_t)w, (uint8_t)h, 0, 0, (uint8_t)advance, 0};
    };
    std::vector<font_glyph> main(GLYPH_MAIN_COUNT), ext(GLYPH_EXT_COUNT);
    for (uint8_t code = JOURNEY_NAME_FIRST_CODE; code <= JOURNEY_NAME_LAST_CODE; code++)
        main[code - GLYPH_MAIN_FIRST] = glyph(JOURNEY_GLYPH_NAME, code - JOURNEY_NAME_FIRST_CODE, JOURNEY_NAME_GLYPH_SIDE,
                                              JOURNEY_NAME_GLYPH_SIDE, JOURNEY_NAME_GLYPH_ADVANCE);
    for (uint16_t code : recipe.cursor_frames)
        ext[glyph_of(recipe.glyph_map_ext, code) - 1] =
            glyph(JOURNEY_GLYPH_CURSOR, 0, JOURNEY_CURSOR_W, JOURNEY_CURSOR_H, JOURNEY_CURSOR_W);
    auto bytes = [](const std::vector<font_glyph>& glyphs) {
        const auto* b = (const uint8_t*)glyphs.data();
        return std::vector<uint8_t>(b, b + glyphs.size() * sizeof(font_glyph));
    };
    for (const char* table : {"font_glyphs_14", "font_glyphs_11", "font_glyphs_9"}) {
        recipe.exe_plants.push_back({elf_symbol_of(images.exe, table).address, bytes(main)});
        recipe.exe_plants.push_back({elf_symbol_of(images.exe, std::string(table) + "_ext").address, bytes(ext)});
    }
}

journey_sheet journey_status_sheet() {
    journey_sheet s{STATUS_SEED, {background(JOURNEY_STATUS_BACKGROUND), {32, 320, 40}, {58, 140, 48}}};
    for (uint8_t f = 0; f < JOURNEY_STATUS_BACKGROUND; f++) s.frames.push_back({f, 16, 16});
    s.frames.push_back({30, 16, 16});
    return s;
}

journey_sheet journey_card_sheet() {
    journey_sheet s{CARD_SEED,
                    {background(JOURNEY_CARD_BACKGROUND), {JOURNEY_CARD_TITLE, 270, 24}, {JOURNEY_CARD_PANEL, 310, 146},
                     {JOURNEY_CARD_ICON, 24, 24}}};
    for (uint8_t f = 40; f <= 47; f++) s.frames.push_back({f, 24, 24});
    return s;
}

std::vector<uint8_t> journey_card_message(int32_t entry) {
    std::vector<uint8_t> codes(JOURNEY_CARD_MESSAGE_GLYPHS);
    for (int32_t k = JOURNEY_CARD_MESSAGE_GLYPHS - 1; k >= 0; k--, entry /= JOURNEY_CARD_MESSAGE_BASE)
        codes[(size_t)k] = (uint8_t)(JOURNEY_NAME_FIRST_CODE + entry % JOURNEY_CARD_MESSAGE_BASE);
    return codes;
}

void journey_save_files(game_disc_recipe& recipe) {
    // The window picture lies at (320, 0) and the battle's interface picture from x 512: twelve
    // palettes a line keep the window picture's 192 units left of it, so the battle leaves the
    // window palettes the field menu draws with afterwards. The picture is the one image of the
    // file in entry 0 of 647, where the message module finds the font's images.
    journey_sheet_files(recipe, 646, 647, journey_window_sheet(), true, WINDOW_PALETTES_PER_LINE);
    journey_sheet_files(recipe, 0x404, 0x405, journey_status_sheet(), false);
    // Region 0's pictures (three TIMs) and its data.
    const std::vector<uint8_t> region = tim_build({0, true, 16, 16, 16, 9});
    journey_put_file(recipe, {1946, entry_file({region, region, region})});
    journey_put_file(recipe, game_disc_numbered_file(1945, 1));
    journey_sheet_files(recipe, 669, 670, journey_card_sheet(), true);
    journey_put_file(recipe, game_disc_numbered_file(494, 1));
    // The status labels, the pages' texts and the memory-card screen's place names draw nothing;
    // its messages show which they are.
    for (int32_t file : {176, 99, 71, 162, 155, 148}) journey_put_file(recipe, {file + LANGUAGE, texts(80)});
    std::vector<std::string> messages;
    for (int32_t n = 0; n < 80; n++) messages.push_back(code_text(journey_card_message(n)));
    journey_put_file(recipe, {120 + LANGUAGE, string_table(messages)});
}
