// The journey disc's files and pictures.
#include "support/journey_disc.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/field_fixtures.h"
#include "game/stage_script_fixtures.h"
#include "src/cnty_sel/cnty_sel_80082E8C.h"
#include "src/fieldstg/fieldstg_8008F000.h"
#include "src/stqltitl/stqltitl_80083028.h"
#include "support/card_data_builder.h"
#include "support/compiled_disc.h"
#include "support/elf_image.h"
#include "support/movie_stream.h"
#include "support/text_pack_builder.h"

namespace {

// The variant whose images the disc carries.
const char* const JOURNEY_VARIANT = "O2-gp-era";

enum : uint8_t { COUNTRY_SEED = 1, LOGO_SEED, BACKDROP_SEED, SPARKLE_SEED = BACKDROP_SEED + 3 };
enum : uint8_t { NEW_GAME_SEED = 1, NEW_GAME_BACKDROP_SEED, KEYBOARD_SEED };
enum : int32_t { LOGO_FILE = 0x094D, INTRO_MOVIE_FILE = 2036, LANGUAGE = 2 };

// A file of the sheet: entry 0 its frame table, entry 1 its picture strips (one TIM).
game_disc_file sheet_file(int32_t id, const journey_sheet& sheet) {
    const flat_sheet s = flat_sheet_build(sheet.frames, sheet.seed);
    return {id, entry_file({s.bank, entry_file({s.picture})})};
}


void card_files(game_disc_recipe& recipe) {
    const std::vector<uint8_t> sheet = tim_build({2, false, 4, 4, 0, 7});
    journey_put_file(recipe, {605, entry_file({sheet, sheet})});
    opponent_fixture opponent;
    opponent.reward = JOURNEY_CARD_REWARD_ROW;
    journey_put_file(recipe, {1956, opponent_file_build({opponent})});
    std::vector<std::pair<int32_t, card_data_bytes>> cards;
    for (int32_t number = 1; number <= 320; number++) cards.push_back({number, {1, 10, 5, 16, 0, 0}});
    for (int32_t k = 0; k < 5; k++) journey_put_file(recipe, {2038 + k, card_file_build(k, cards)});
    for (int32_t file : {15, 22, 29, 43, 106})
        journey_put_file(recipe, {file + LANGUAGE, string_table(std::vector<std::string>(120, "AB"))});
    recipe.starter_list.clear();
    for (uint32_t card = 1; card <= 40; card++) recipe.starter_list.push_back(card);
}

// Map 0x200's files: the map data (file 407: the sprite bank, the walk map of flat ground, the
// object map), its picture (798), its tiles (406), the map's and events' texts, the title
// card's name (entry 1) and subtitle (entry 3), and the files the map loader reads on every map.
void first_map_files(game_disc_recipe& recipe) {
    const size_t pixels = (size_t)JOURNEY_MAP_COLUMNS * 128 * JOURNEY_MAP_ROWS * 128;
    auto map_data = [&](uint8_t fill) {
        return map_data_entry_build(JOURNEY_MAP_COLUMNS, JOURNEY_MAP_ROWS, std::vector<uint8_t>(pixels, fill));
    };
    const std::vector<uint8_t> walk = map_data(1), objects = journey_object_map();
    journey_put_file(recipe, {407, entry_file({stage_script_numbered_bank(32, 8), walk, objects})});
    journey_put_file(recipe, {798, tim_build({0, true, 4, 4, 16, 1})});
    journey_put_file(recipe, {406, field_coloured_tiles_file(JOURNEY_MAP_COLUMNS, JOURNEY_MAP_ROWS)});
    for (int32_t id : {197 + LANGUAGE, 274 + LANGUAGE}) journey_put_file(recipe, game_disc_numbered_file(id, 1));
    journey_put_file(recipe, {169 + LANGUAGE, string_table({"N0", "HARBOUR", "N2"})});
    journey_put_file(recipe, {183 + LANGUAGE, string_table({"S0", "S1", "S2", "THE OLD QUAY"})});
    for (const game_disc_file& f : field_loader_files()) journey_put_file(recipe, f);
}

// The tiles' prefetch over the compiled field's tables: each facing names its own record and
// mirroring, every record but 0 wants the whole grid round the camera and record 0, which no
// facing names, wants none, so that facings read as any other table (all zero, say) leave the
// map's blocks unloaded.
void tile_facing_plants(const compiled_images& images, std::map<std::string, std::vector<console_bytes>>& plants) {
    const elf_image& field = images.overlays.at("fieldstg");
    std::vector<uint8_t> facings;
    for (uint8_t f = 0; f < FIELD_TILE_FACINGS; f++)
        facings.insert(facings.end(), {(uint8_t)(1 + f % 7), (uint8_t)(f % 4)});
    const std::vector<uint8_t> wanting_none(FIELD_TILE_QUADRANTS * FIELD_TILE_WANTED, FIELD_TILE_NONE);
    plants["fieldstg"].push_back({elf_symbol_of(field, "field_tile_facings").address, facings});
    plants["fieldstg"].push_back({elf_symbol_of(field, "field_tile_neighbourhoods").address, wanting_none});
}

} // namespace

void journey_put_file(game_disc_recipe& recipe, game_disc_file file) {
    // A file the disc has keeps its place, so that the files before and after it keep theirs.
    auto same = std::find_if(recipe.files.begin(), recipe.files.end(),
                             [&](const game_disc_file& f) { return f.id == file.id; });
    if (same != recipe.files.end()) {
        *same = std::move(file);
    } else {
        recipe.files.push_back(std::move(file));
    }
}

void journey_sheet_files(game_disc_recipe& recipe, int32_t frames_file, int32_t picture_file, const journey_sheet& sheet,
                         bool tim_list, int32_t palettes_per_line) {
    const flat_sheet s = flat_sheet_build(sheet.frames, sheet.seed, palettes_per_line);
    journey_put_file(recipe, {frames_file, entry_file({s.bank})});
    journey_put_file(recipe, {picture_file, entry_file({tim_list ? entry_file({s.picture}) : s.picture})});
}

std::array<int, 3> journey_colour(const journey_sheet& sheet, uint8_t id, int32_t row) {
    for (size_t k = 0; k < sheet.frames.size(); k++)
        if (sheet.frames[k].id == id) return flat_sheet_rgb(sheet.seed, k, row);
    ADD_FAILURE() << "no frame " << (int)id << " in the sheet of seed " << (int)sheet.seed;
    return {-1, -1, -1};
}

journey_sheet journey_country_sheet() {
    journey_sheet s{COUNTRY_SEED, {{0, 128, 96}, {1, 96, 32, -96, 0}, {2, 64, 48}, {3, 96, 32}}};
    for (uint8_t n = 0; n < 5; n++) s.frames.push_back({(uint8_t)(4 + n), 64, 16, 128, (int16_t)(110 + 20 * n)});
    return s;
}

journey_sheet journey_logo_sheet() {
    journey_sheet s{LOGO_SEED, {}};
    for (uint8_t f = 0; f <= 22; f++) s.frames.push_back(f == JOURNEY_TITLE_HIGHLIGHT ? flat_frame{f, 24, 10, 20, 0} : flat_frame{f, 16, 8});
    return s;
}

journey_sheet journey_backdrop_sheet(int32_t page) {
    return {(uint8_t)(BACKDROP_SEED + page), {{0, 107, 240, (int16_t)(107 * page), 0}}};
}

journey_sheet journey_sparkle_sheet() {
    journey_sheet s{SPARKLE_SEED, {}};
    for (uint8_t k = 0; k < 8; k++)
        for (uint8_t f : {1, 2}) s.frames.push_back({(uint8_t)(10 * k + f), 8, 8});
    return s;
}

journey_sheet journey_new_game_sheet() {
    journey_sheet s{NEW_GAME_SEED, {}};
    for (uint8_t f : {1, 2, 6, 7, 8, 9, 10}) s.frames.push_back({f, 60, 30});
    for (uint8_t f = 12; f <= 15; f++) s.frames.push_back({f, 60, 16});
    for (uint8_t f = 24; f <= 35; f++) s.frames.push_back({f, 12, 12});
    for (uint8_t f : {50, 55, 56}) s.frames.push_back({f, 16, 16});
    for (uint8_t f = 60; f <= 75; f++) s.frames.push_back({f, 20, 20});
    return s;
}

journey_sheet journey_new_game_backdrop() { return {NEW_GAME_BACKDROP_SEED, {{0, 64, 64}, {1, 64, 64}, {2, 48, 48}}}; }

journey_sheet journey_keyboard_sheet() {
    journey_sheet s{KEYBOARD_SEED, {}};
    for (uint8_t f = 0; f <= 28; f++) s.frames.push_back({f, 16, 16});
    s.frames.insert(s.frames.end(), {{29, 250, 60}, {30, 40, 30}, {31, 40, 30}, {37, 200, 60}, {38, 200, 20},
                                     {39, 14, 16}, {40, 16, 16}, {44, 16, 16}, {45, 20, 16}, {50, 8, 16}, {51, 8, 16}});
    for (uint8_t f = 52; f <= 55; f++) s.frames.push_back({f, 60, 14});
    for (uint8_t f = 60; f <= 82; f++) s.frames.push_back({f, 20, 12});
    return s;
}

game_disc journey_disc_build() {
    const compiled_images images = compiled_images_read(JOURNEY_VARIANT);
    game_disc_recipe recipe = game_disc_playable_recipe();
    journey_put_file(recipe, sheet_file(CNTY_SEL_PICTURE_FILE, journey_country_sheet()));
    journey_put_file(recipe, sheet_file(LOGO_FILE, journey_logo_sheet()));
    // The backdrop's file: descriptions 0 to 3 and 8, strips 4 to 7 (page 3 the sparkles').
    std::vector<std::vector<uint8_t>> backdrop(9);
    for (int32_t page = 0; page < 4; page++) {
        const journey_sheet sheet = page < 3 ? journey_backdrop_sheet(page) : journey_sparkle_sheet();
        const flat_sheet s = flat_sheet_build(sheet.frames, sheet.seed);
        backdrop[(size_t)page] = s.bank;
        backdrop[(size_t)page + 4] = entry_file({s.picture});
    }
    backdrop[8] = backdrop[3];
    journey_put_file(recipe, {TITLE_BACKDROP_FILE, entry_file(backdrop)});
    std::vector<movie_frame> movie;
    for (uint32_t n = 1; n <= JOURNEY_MOVIE_FRAMES; n++) movie.push_back({n, 320, 240, JOURNEY_MOVIE_LEVEL});
    journey_put_file(recipe, {INTRO_MOVIE_FILE, stream_file(movie)});
    card_files(recipe);
    journey_sheet_files(recipe, 0x028A, 0x028B, journey_new_game_sheet(), true);
    journey_sheet_files(recipe, 0x02C4, 0x08A7, journey_new_game_backdrop(), true);
    // Eight palettes a line keep the keyboard's picture left of the backdrop's.
    journey_sheet_files(recipe, 0x0770, 0x0771, journey_keyboard_sheet(), true, 8);
    first_map_files(recipe);
    journey_put_file(recipe, {141 + LANGUAGE, string_table(std::vector<std::string>(31, code_text({4, 5})))});
    std::map<std::string, std::vector<console_bytes>> plants = compiled_overlay_plants(images);
    tile_facing_plants(images, plants);
    journey_battle_add(images, recipe, plants);
    // The window sheet of the save's stretch, with every frame the battle's windows draw too,
    // takes the place of the battle files' own; the fonts draw from its picture.
    journey_save_files(recipe);
    journey_font_add(images, recipe);
    return compiled_disc_build(images, recipe, plants);
}
