// The journey disc's stretch from the first map into a battle: the player's moves, the map's
// event zone, and what the battle loads.
#include "support/journey_disc.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "support/actor_anim_builder.h"
#include "support/battle_tables.h"
#include "support/text_pack_builder.h"

namespace {

enum : uint8_t { PLAYER_SEED = 40, BATTLE_INTERFACE_SEED = 41, REPORT_SEED = 42, BATTLE_MODEL_SEED = 44 };
enum : int32_t {
    PLAYER_KIND = 2,
    PLAYER_ANIM_FILE = 391,   // kind 2's moves up to animation 7
    PLAYER_ANIM_TABLE = 112,  // the entry of its animation table
    PLAYER_FRAME_LIST = 113,  // the one frame list every move and facing shows
    PALETTE_UNITS = 16,
    LANGUAGE = 2,
    BATTLE_INTERFACE_FILE = 1109, // its picture is entry 1 of the next file
    REPORT_SHEET_FILE = 0x79F,    // its picture is entry 0 of the next file
    REPORT_TEXT_FILE = 85,        // + the language, as the technique names
    TECHNIQUE_NAME_FILE = 162,
    ENEMY_RECORD_BYTES = 12,
    SPECIES_ATTACK = 28,    // u16 of a species record: the technique of its plain attack
    PARTY_ATTACK = 1,       // the technique the party's first species attacks with
    TECHNIQUE_BYTES = 18,
};

// The battle's 3-D scene: the models' files, and what the fighters' records (file 460) and the
// arena's (file 459) say of where they stand and how the cameras see them.
enum : int32_t {
    ARENA_TABLE_FILE = 459,
    FIGHTERS_FILE = 460,
    ARENA_MODEL_FILE = 2304,
    PARTY_MODEL_FILE = 2305,
    ENEMY_MODEL_FILE = 2306,
    ARENA_HALF = 1000,
    FIGHTER_HALF = 250,
    FIGHTER_HEIGHT = 400,  // the party's fighter this far below the arena's centre, the enemy above
    SIDE_DISTANCE = 5120,  // the scene's distance of a side from its centre, which a record's offset takes off
    CAMERA_DISTANCE = 4000,
    PORTRAIT_DISTANCE = 1000,
    PROJECTION = 256,
    STANDARD_VIEW = 0,  // the party's view that the enemy's record calls for
    PORTRAIT_VIEW = 6,  // the portrait camera's view of a fighter not weak
    RECORD_DISTANCE = 16, // i16 of a fighter's record, added to its side's distance from the centre
    RECORD_HEIGHT = 24,   // i16: how far above the centre the fighter stands
    ARENA_RECORD_BYTES = 88,
    ARENA_BACKGROUND = 12, // r, g, b of an arena's record
};
const uint8_t arena_background[3] = {0x30, 0x60, 0x90};

// A 4-bit TIM with a palette block whose every pixel is index 1, coloured c.
std::vector<uint8_t> flat_tim(int32_t w, int32_t h, uint16_t c) {
    std::vector<uint8_t> b;
    put_u32(b, 0x10);
    put_u32(b, 8); // 4-bit, a palette block
    const auto block = [&](int32_t units_w, int32_t lines, const std::vector<uint16_t>& units) {
        put_u32(b, 12 + 2 * (uint32_t)units.size());
        for (int32_t v : {0, 0, units_w, lines}) put_u16(b, (uint32_t)v);
        for (uint16_t u : units) put_u16(b, u);
    };
    std::vector<uint16_t> palette(PALETTE_UNITS, 0);
    palette[1] = c;
    block(PALETTE_UNITS, 1, palette);
    block(w / 4, h, std::vector<uint16_t>((size_t)(w / 4 * h), 0x1111));
    return b;
}

// File 391: entry 0 the player's image, entry 112 an animation table whose one record serves
// every number (a missing number takes the first record), entry 113 its frame list, the image
// held for 8 ticks again and again, drawn from 8 pixels left of the actor and 24 above.
std::vector<uint8_t> player_anim_file() {
    std::vector<std::vector<uint8_t>> entries(PLAYER_FRAME_LIST + 1);
    entries[0] = flat_tim(JOURNEY_PLAYER_W, JOURNEY_PLAYER_H, flat_sheet_colour(PLAYER_SEED, 0, 0));
    const int16_t list = PLAYER_FRAME_LIST;
    entries[PLAYER_ANIM_TABLE] = actor_anim_table({{1, {list, list, list, list, list}}});
    entries[PLAYER_FRAME_LIST] =
        actor_anim_frames({{8, 0, -JOURNEY_PLAYER_W / 2, -JOURNEY_PLAYER_H}, {0, 0, 0, 0}});
    return entry_file(entries);
}

// Words put at a byte offset of a plant.
void put_words(console_bytes& plant, size_t at, const std::vector<uint32_t>& words) {
    for (uint32_t w : words)
        for (int32_t k = 0; k < 4; k++) plant.bytes.at(at++) = (uint8_t)(w >> 8 * k);
}

// The plant over the image's table named symbol.
console_bytes& plant_of(const compiled_images& images, std::map<std::string, std::vector<console_bytes>>& plants,
                        const std::string& image, const char* symbol) {
    const uint32_t at = elf_symbol_of(images.overlays.at(image), symbol).address;
    std::vector<console_bytes>& list = plants[image];
    const auto p = std::find_if(list.begin(), list.end(), [&](const console_bytes& b) { return b.address == at; });
    if (p != list.end()) return *p;
    ADD_FAILURE() << "no plant over " << image << "'s " << symbol;
    list.push_back({at, {}});
    return list.back();
}

// A party view n of a fighter's record: its view point, reference point and projection, y and
// z stored with the opposite sign.
void put_view(std::vector<uint8_t>& file, uint32_t record, int32_t n, const std::array<int16_t, 3>& from,
              const std::array<int16_t, 3>& to) {
    const auto put = [&](uint32_t at, int32_t v) {
        file.at(record + at) = (uint8_t)v;
        file.at(record + at + 1) = (uint8_t)(v >> 8);
    };
    for (int32_t k = 0; k < 3; k++) {
        const int32_t sign = k == 0 ? 1 : -1;
        put(26 + 6 * (uint32_t)n + 2 * (uint32_t)k, sign * from[(size_t)k]);
        put(98 + 6 * (uint32_t)n + 2 * (uint32_t)k, sign * to[(size_t)k]);
    }
    put(170 + 2 * (uint32_t)n, PROJECTION);
}

// Both fighters stand on the scene's upright axis, about which the battle menus' idle camera
// turns the view, so they keep their places on the screen while it turns: the records' distances
// take the sides' own off, and their heights put the party's fighter below and the enemy above
// the centre. The standard view looks at the centre from CAMERA_DISTANCE in front, the
// portrait's at the party's fighter from PORTRAIT_DISTANCE.
std::vector<uint8_t> fighters_file() {
    std::vector<uint8_t> file = battle_run_fighters_file(PARTY_MODEL_FILE, ENEMY_MODEL_FILE);
    const int16_t heights[2] = {-FIGHTER_HEIGHT, FIGHTER_HEIGHT};
    for (uint32_t n = 0; n < 2; n++) {
        const uint32_t record = fighter_data_record_offset(file, false, n);
        file.at(record + RECORD_DISTANCE) = (uint8_t)-SIDE_DISTANCE;
        file.at(record + RECORD_DISTANCE + 1) = (uint8_t)((uint16_t)-SIDE_DISTANCE >> 8);
        file.at(record + RECORD_HEIGHT) = (uint8_t)heights[n];
        file.at(record + RECORD_HEIGHT + 1) = (uint8_t)((uint16_t)heights[n] >> 8);
    }
    const uint32_t party = fighter_data_record_offset(file, false, 0);
    put_view(file, party, STANDARD_VIEW, {0, 0, -CAMERA_DISTANCE}, {0, 0, 0});
    put_view(file, party, PORTRAIT_VIEW, {0, FIGHTER_HEIGHT, -PORTRAIT_DISTANCE}, {0, FIGHTER_HEIGHT, 0});
    return file;
}

// A cube of the model's colour on every face.
std::vector<uint8_t> model_file(journey_battle_model model, int16_t half) {
    return battle_run_flat_model_file(flat_sheet_colour(BATTLE_MODEL_SEED, model, 0), half);
}

} // namespace

std::array<int, 3> journey_battle_rgb(journey_battle_model model) { return flat_sheet_rgb(BATTLE_MODEL_SEED, model); }

std::array<int, 3> journey_arena_background_rgb() {
    std::array<int, 3> rgb;
    for (size_t k = 0; k < 3; k++) {
        const int five = arena_background[k] >> 3; // the clear colour's 5 bits, widened again
        rgb[k] = five << 3 | five >> 2;
    }
    return rgb;
}

std::array<int, 3> journey_player_rgb() { return flat_sheet_rgb(PLAYER_SEED, 0, 0); }

journey_sheet journey_battle_interface_sheet() {
    return {BATTLE_INTERFACE_SEED,
            {{0, 150, 28}, {1, 150, 28}, {10, 64, 64}, {11, 16, 12}, {12, 8, 8}, {13, 8, 8}, {30, 16, 12}, {31, 8, 8},
             {32, 8, 8}, {34, 12, 12}, {39, 150, 100}, {40, 140, 24}, {49, 200, 40}, {51, 4, 8}, {52, 4, 8}, {53, 4, 8},
             {54, 4, 8}, {60, 8, 8}}};
}

journey_sheet journey_battle_report_sheet() {
    journey_sheet s{REPORT_SEED, {}};
    for (uint8_t id = 0; id <= 28; id++) s.frames.push_back({id, 16, 16});
    for (const flat_frame& f : std::vector<flat_frame>{{29, 250, 30}, {30, 64, 64}, {31, 110, 44}, {32, 150, 14},
                                                        {33, 120, 18}, {34, 30, 10}, {35, 30, 10}, {36, 110, 4}, {37, 6, 8}})
        s.frames.push_back(f);
    return s;
}

std::vector<uint8_t> journey_object_map() {
    enum : uint8_t { EVENT_OBJECT = 1 };
    const int32_t width = JOURNEY_MAP_COLUMNS * 128, height = JOURNEY_MAP_ROWS * 128;
    std::vector<uint8_t> pixels((size_t)width * height, 0);
    for (int32_t y = 0; y < height; y++)
        std::fill_n(pixels.begin() + (ptrdiff_t)y * width, JOURNEY_EVENT_ZONE_X, EVENT_OBJECT);
    return map_data_entry_build(JOURNEY_MAP_COLUMNS, JOURNEY_MAP_ROWS, pixels);
}

void journey_battle_add(const compiled_images& images, game_disc_recipe& recipe,
                        std::map<std::string, std::vector<console_bytes>>& plants) {
    journey_put_file(recipe, {PLAYER_ANIM_FILE, player_anim_file()});
    for (game_disc_file& f : battle_run_files(LANGUAGE)) journey_put_file(recipe, std::move(f));
    std::vector<uint8_t> arenas = battle_run_arena_file(ARENA_MODEL_FILE);
    std::copy_n(arena_background, 3, arenas.begin() + ARENA_RECORD_BYTES + ARENA_BACKGROUND);
    journey_put_file(recipe, {ARENA_TABLE_FILE, arenas});
    journey_put_file(recipe, {FIGHTERS_FILE, fighters_file()});
    journey_put_file(recipe, {ARENA_MODEL_FILE, model_file(JOURNEY_ARENA, ARENA_HALF)});
    journey_put_file(recipe, {PARTY_MODEL_FILE, model_file(JOURNEY_PARTY_FIGHTER, FIGHTER_HALF)});
    journey_put_file(recipe, {ENEMY_MODEL_FILE, model_file(JOURNEY_ENEMY, FIGHTER_HALF)});
    const journey_sheet interface = journey_battle_interface_sheet();
    // Eight palettes a line keep the picture at (512, 0) left of the arena's texture at x 640.
    const flat_sheet sheet = flat_sheet_build(interface.frames, interface.seed, 8);
    journey_put_file(recipe, {BATTLE_INTERFACE_FILE, entry_file({sheet.bank})});
    journey_put_file(recipe, {BATTLE_INTERFACE_FILE + 1, entry_file({battle_marker_picture(), sheet.picture})});
    const journey_sheet report = journey_battle_report_sheet();
    const flat_sheet report_sheet = flat_sheet_build(report.frames, report.seed);
    journey_put_file(recipe, {REPORT_SHEET_FILE, entry_file({report_sheet.bank})});
    journey_put_file(recipe, {REPORT_SHEET_FILE + 1, entry_file({report_sheet.picture})});
    for (int32_t file : {REPORT_TEXT_FILE, TECHNIQUE_NAME_FILE})
        journey_put_file(recipe, {file + LANGUAGE, string_table(std::vector<std::string>(120, "AB"))});
    put_words(plant_of(images, plants, "fieldstg", "field_actor_sprite_entries"), 4 * PLAYER_KIND,
              {(uint32_t)PLAYER_ANIM_FILE << 16 | PLAYER_ANIM_TABLE});
    // Battle JOURNEY_BATTLE's enemies are the table's records JOURNEY_BATTLE to JOURNEY_BATTLE + 2:
    // the first names the battle disc's enemy at level 1 with 1 hit point at scale 16, the other
    // two are all zero, no enemy.
    put_words(plant_of(images, plants, "fieldstg", "field_battle_enemies"), (size_t)ENEMY_RECORD_BYTES * JOURNEY_BATTLE,
              {BATTLE_RUN_ENEMY_KEY, 1 | (uint32_t)BATTLE_RUN_ENEMY_HP << 16, 16u << 16, 0, 0, 0, 0, 0, 0});
    // The party's first species (record 0, whose creature leads) attacks with technique
    // PARTY_ATTACK: a plain physical strike of power 40 and accuracy 255, no element, no effect.
    recipe.species.at(SPECIES_ATTACK) = PARTY_ATTACK;
    recipe.species.at(SPECIES_ATTACK + 1) = 0;
    std::vector<uint8_t> strike(TECHNIQUE_BYTES, 0);
    strike[2] = 40;  // power
    strike[4] = 2;   // physical
    strike[6] = 255; // accuracy
    recipe.exe_plants.push_back(
        {elf_symbol_of(images.exe, "records_techniques").address + (PARTY_ATTACK - 1) * TECHNIQUE_BYTES, strike});
}
