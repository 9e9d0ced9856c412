// Maps whose stage overlay keeps its map_sprites table in its zero-filled part. The import reads
// the stage slot past a file's end as zeros; and in the program itself, on a bootable synthetic
// disc whose overlay files end before that table or within it, as the disc's own do, each of
// maps 0x226, 0x295 (in both map tables) and 0x2EA to 0x2EE (in both) is entered through the
// debug channel. Its overlay loads and is usable, its init fills the stage info, and the map
// runs: the screen shows its tiles or, on 0x226 and 0x295, whose tiles are empty, the far-sprite
// task's table drawn from the map's sprite bank and nothing else of that bank (the piece table
// is empty).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "game/import_scope.h"
#include "game/stage_script_fixtures.h"
#include "src/fieldstg/fieldstg_8008D2C0.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_far_sprites.h"
#include "support/debug_client.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

using namespace stage_file;

enum : uint32_t {
    ENCOUNTER_TABLES = 0x800A6900, // room for three of one record (a maze's: for gate value A 1)
    OWN_STAGE_TASK = 0x800A6A00,
    OWN_TASK = 0x800A6A80,      // the far-sprite task the stage task creates
    OWN_TABLE = 0x800A6B00,     // its far-sprite table, or the doors' variant list
    VARIANT = 0x800A6C40,
    PATCH = 0x800A6C60,
    FIELD_ROUTINE = 0x8009A000, // event 9000's constructor: a routine of the field
    // The files end at IMAGE_BYTES; map_sprites lies past that, in the stage slot, or the
    // file ends within its end record.
    FILE_END = BASE + IMAGE_BYTES,
    PAST = FILE_END + 0x40,
    ACROSS = FILE_END - 8,
};
enum : int32_t {
    LANGUAGE = 2,
    MAP_BLOCKS = 8, // each map 8 x 8 blocks of 128 pixels: every start point lies on it
    FAR_W = 48, FAR_H = 32,
    FAR_STEP = 200, // the far sprites stand in a grid 6 x 6, one every FAR_STEP map pixels
};

// A map to enter, the overlay the game mode makes it run, whether its map_sprites lies across its
// file's end (else wholly past it) and whether it draws far sprites.
struct visit {
    const char* overlay;
    int32_t map;
    int32_t game_mode;
    bool across;
    bool far_sprites;
    uint8_t seed; // the colour of its sprite bank's frame (flat_sheet_rgb)
};
const visit visits[] = {
    {"WSTAG375", 0x226, 0, false, true, 1},    {"WSTAG376", 0x295, 0, true, false, 2},
    {"WSTAG875", 0x2EA, 0, false, false, 3},   {"WSTAG880", 0x2EB, 0, false, false, 3},
    {"WSTAG885", 0x2EC, 0, false, false, 3},   {"WSTAG890", 0x2ED, 0, false, false, 3},
    {"WSTAG895", 0x2EE, 0, false, false, 3},   {"WSTAG949", 0x295, 45, true, true, 4},
    {"WSTAG970", 0x2EA, 45, true, false, 5},   {"WSTAG971", 0x2EB, 45, false, false, 5},
    {"WSTAG972", 0x2EC, 45, false, false, 5},  {"WSTAG973", 0x2ED, 45, false, false, 5},
    {"WSTAG974", 0x2EE, 45, false, false, 5},
};

const wstag_desc& desc_of(const visit& v) { return *wstag_desc_named(v.overlay); }

// Far-sprite entry k's place on the map.
int32_t far_x(int32_t k) { return FAR_STEP * (k % 6); }
int32_t far_y(int32_t k) { return FAR_STEP * (k / 6); }

// The overlay's file: a maze's as maze_file makes it, or its descriptor's init and events (a field
// routine as event 9000's constructor); map_sprites where the visit has it, an empty map-object
// table, and the table its own routine reads: the far-sprite task's table through the task the
// stage task creates, or the doors' variant list (one variant, for gate values (1, 1), that no
// visit has) through the stage task.
std::vector<uint8_t> overlay_file(const visit& v) {
    const wstag_desc& d = desc_of(v);
    const std::vector<uint32_t> constructors(d.event_count, FIELD_ROUTINE);
    stage_recipe r = d.gate_keys ? maze_recipe(d) : descriptor_recipe(d, {HANDLER_50, HANDLER_52}, constructors);
    const uint32_t file_end = BASE + r.image_bytes;
    r.pieces = v.across ? file_end - 8 : file_end + 0x40;
    if (!d.gate_keys) {
        r.stage_task = OWN_STAGE_TASK;
        // The encounter tables' 48-byte records one after the other.
        for (size_t i = 0; i < r.encounters.size(); i++) r.encounters[i] = ENCOUNTER_TABLES + 0x60 * (uint32_t)i;
    }
    std::vector<uint8_t> image = stage_image(r);
    EXPECT_EQ(image.size(), (size_t)r.image_bytes);
    if (d.gate_keys) {
        maze_put(image, d);
    } else if (v.far_sprites) {
        put_routine(image, {OWN_STAGE_TASK, {}, {OWN_TASK}});
        put_routine(image, {OWN_TASK, {OWN_TABLE}, {}});
        for (int32_t k = 0; k < WSTAG_FAR_SPRITES; k++)
            put_words(image, OWN_TABLE + 8 * (uint32_t)k, {(uint32_t)far_x(k), (uint32_t)far_y(k)});
    } else {
        put_routine(image, {OWN_STAGE_TASK, {OWN_TABLE}, {}});
        put_words(image, OWN_TABLE, {VARIANT, 0});
        put_words(image, VARIANT, {1 | 1u << 16, 0, PATCH});
        put16(image, PATCH, {0x22A, 0, 0, 812, 562, 0});
        put_words(image, PATCH + 16, {0});
    }
    const std::vector<uint8_t> objects = map_objects_build({});
    std::copy(objects.begin(), objects.end(), image.begin() + (OBJECTS - BASE));
    return image;
}

// A map-data entry of MAP_BLOCKS x MAP_BLOCKS blocks of one attribute.
std::vector<uint8_t> map_entry(uint8_t attribute) {
    return map_data_entry_build(MAP_BLOCKS, MAP_BLOCKS,
                                std::vector<uint8_t>((size_t)MAP_BLOCKS * 128 * MAP_BLOCKS * 128, attribute));
}

// The disc: FIELDSTG's map tables naming each overlay's stage_entry where its file has it, and
// for each visit its overlay file, its map file (the sprite bank with one flat frame at the
// sprites entry, flat ground at the walk slots, nothing at the others), its tiles (one colour
// per block), its texture (the bank's picture) and its map texts.
game_disc disc_of_visits() {
    game_disc_field_recipe field = game_disc_field_tables();
    game_disc_recipe recipe = game_disc_playable_recipe();
    std::vector<game_disc_file> files = field_loader_files();
    // The far sprites stand behind the map's tiles: their maps' blocks are empty.
    const std::vector<uint8_t> empty_tiles = field_empty_tiles_file(MAP_BLOCKS, MAP_BLOCKS);
    for (const visit& v : visits) {
        const wstag_desc& d = desc_of(v);
        auto& rows = v.game_mode == 45 ? field.map_rows_45 : field.map_rows;
        for (auto& row : rows)
            if (row[0] == (uint32_t)v.map) row[2] = ENTRY;
        files.push_back({(int32_t)wstag_overlay(&d)->file_id, overlay_file(v)});
        const flat_sheet sheet = flat_sheet_build({{0, FAR_W, FAR_H}}, v.seed);
        std::vector<std::vector<uint8_t>> entries(8, map_entry(0)); // the inits name entries 0 to 7
        entries[d.init.sprites_entry & 0xFFFF] = sheet.bank;
        int32_t most = d.init.sprites_entry & 0xFFFF;
        for (const wstag_slot& s : d.init.slots) {
            if (s.slot < 0) break;
            EXPECT_EQ(s.entry >> 16, d.init.sprites_entry >> 16) << v.overlay << ": one map file";
            if (s.slot == 0 || s.slot == 1) entries[s.entry & 0xFFFF] = map_entry(1);
            most = std::max(most, s.entry & 0xFFFF);
        }
        entries.resize((size_t)most + 1);
        files.push_back({d.init.sprites_entry >> 16, entry_file(entries)});
        const std::vector<uint8_t> tiles = field_coloured_tiles_file(MAP_BLOCKS, MAP_BLOCKS);
        files.push_back({d.init.tiles_file, v.far_sprites ? empty_tiles : tiles});
        files.push_back({d.init.texture_file, sheet.picture});
        files.push_back(game_disc_numbered_file(LANGUAGE + d.init.text_base, 1));
    }
    for (game_disc_file& f : recipe.files)
        if (f.id == (int32_t)GAME_DISC_FIELDSTG_FILE) f = game_disc_fieldstg(field);
    // A file of a later visit takes the place of an earlier one of the same id.
    for (const game_disc_file& f : files) {
        auto same = std::find_if(recipe.files.begin(), recipe.files.end(),
                                 [&](const game_disc_file& o) { return o.id == f.id; });
        if (same != recipe.files.end()) {
            *same = f;
        } else {
            recipe.files.push_back(f);
        }
    }
    return game_disc_build_bootable(recipe);
}

// Whether each point of a grid over the screen shows the colour of one of the map's blocks, and
// the screen at least 3 x 2 of them.
::testing::AssertionResult shows_tiles(const ppm_picture& shot) {
    std::set<int32_t> seen;
    for (int32_t y = 8; y < 240; y += 36)
        for (int32_t x = 8; x < 320; x += 44) {
            int32_t block = 0;
            while (block < MAP_BLOCKS * MAP_BLOCKS && shot.at(x, y) != field_block_rgb(block)) block++;
            if (block == MAP_BLOCKS * MAP_BLOCKS)
                return ::testing::AssertionFailure() << "(" << x << ", " << y << ") shows no block";
            seen.insert(block);
        }
    if (seen.size() < 6) return ::testing::AssertionFailure() << seen.size() << " blocks show";
    return ::testing::AssertionSuccess();
}

// Whether the pixels of the colour are exactly the far-sprite table's FAR_W x FAR_H sprites
// at their places, all moved by one offset (the layer's scroll and its eighth), and at least
// one shows whole. The offset is read off the first sprite's top-left corner on the screen.
::testing::AssertionResult shows_far_sprites(const ppm_picture& shot, const std::vector<int>& colour) {
    const auto coloured = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < shot.width && y < shot.height && shot.at(x, y) == colour;
    };
    for (int32_t y = 1; y < shot.height; y++)
        for (int32_t x = 1; x < shot.width; x++) {
            if (!coloured(x, y) || coloured(x - 1, y) || coloured(x, y - 1)) continue;
            for (int32_t k = 0; k < WSTAG_FAR_SPRITES; k++) {
                const int32_t dx = x - far_x(k), dy = y - far_y(k);
                bool same = true;
                for (int32_t sy = 0; sy < shot.height && same; sy++)
                    for (int32_t sx = 0; sx < shot.width && same; sx++) {
                        bool in = false;
                        for (int32_t e = 0; e < WSTAG_FAR_SPRITES && !in; e++)
                            in = sx >= far_x(e) + dx && sx < far_x(e) + dx + FAR_W && sy >= far_y(e) + dy &&
                                 sy < far_y(e) + dy + FAR_H;
                        same = in == coloured(sx, sy);
                    }
                if (same) return ::testing::AssertionSuccess();
            }
            return ::testing::AssertionFailure()
                   << "the sprite at (" << x << ", " << y << ") lies where no offset of the table puts it";
        }
    return ::testing::AssertionFailure() << "no far sprite shows whole";
}

std::string hex_of(uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// A little-endian word as peek_ps1 replies it.
std::string data_of(int32_t value) {
    char text[16];
    const uint32_t u = (uint32_t)value;
    snprintf(text, sizeof text, "%02x%02x%02x%02x", u & 0xFF, u >> 8 & 0xFF, u >> 16 & 0xFF, u >> 24);
    return text;
}

// The import reads the stage slot past the file's end as the overlay's zero-filled part: a piece
// table there, or one the file ends within, keeps the file's bytes and zeros after them, up to
// and with the first record whose margin (byte 2) is 0.
TEST(ZeroFilledPiecesImport, ATableReadsZerosFromTheFilesEndOn) {
    field_power_on();
    import_scope scope{{FIELD_TABLE_1, FIELD_TABLE_3}};
    const std::vector<uint8_t> piece = {1, 3, 9, 0, 5, 6, 7, 8}; // margin 9, the rest past the end
    // A table of `bytes` holding `head`, zeros after it.
    const auto table_of = [](std::vector<uint8_t> head, size_t bytes) {
        head.resize(bytes);
        return head;
    };
    // The two pieces stage_image writes where they fit: byte k of piece p 16p + k + 1, margin 8 + p.
    std::vector<uint8_t> two;
    for (int32_t p = 0; p < 2; p++)
        for (int32_t k = 0; k < 18; k++) two.push_back((uint8_t)(k == 2 ? 8 + p : 16 * p + k + 1));
    const struct {
        const char* shows;
        uint32_t at;
        std::vector<uint8_t> in_file; // the bytes the file ends with
        std::vector<uint8_t> table;   // the imported table, its end record with it
    } cases[] = {
        {"past the end: the end record alone", PAST, {}, table_of({}, 18)},
        {"the end record across the end", ACROSS, {0, 0, 0, 0, 0, 0, 0, 0}, table_of({}, 18)},
        {"a piece across the end, then the end record", ACROSS, piece, table_of(piece, 36)},
        {"two pieces up to the end, then the end record", FILE_END - 36, {}, table_of(two, 54)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        stage_recipe r = wstag200_recipe();
        r.pieces = c.at;
        std::vector<uint8_t> image = stage_image(r);
        std::copy(c.in_file.begin(), c.in_file.end(), image.end() - (ptrdiff_t)c.in_file.size());
        ASSERT_EQ(import_image("WSTAG200", image), "");
        const uint8_t* table = wstag_desc_named("WSTAG200")->data->map_sprites;
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(table, table + c.table.size()), c.table);
    }
}

// Game state 0x80048D34: game_mode at +0x263C, the pending map at +0x26C8. The stage info's
// fields by their console places.
const uint32_t GAME_MODE = 0x8004B370, PENDING_MAP = 0x8004B3FC;
const uint32_t INFO_TILES = 0x80099D88, INFO_SPRITES = 0x80099D8C, INFO_TEXTURE = 0x80099D9C, INFO_START = 0x80099DAC,
               INFO_TEXT = 0x80099DC4;

TEST(ZeroFilledPiecesProgram, EachMapRunsItsOverlayWithTheEmptyPieceTable) {
    std::vector<std::string> args = game_disc_write_plain(disc_of_visits());
    args.insert(args.end(), {"--no-disc-check", "--log", "{dir}/frames.log"});
    debugged_program game(QLM_GAME_BINARY, args, {});
    const int fd = game.connect_client();
    ASSERT_GE(fd, 0) << game.log();
    const auto poke = [&](uint32_t address, int32_t value) {
        request(fd, R"({"op": "poke_ps1", "addr": ")" + hex_of(address) + R"(", "data": ")" + data_of(value) + "\"}");
    };
    const auto peek = [&](uint32_t address) {
        return request(fd, R"({"op": "peek_ps1", "addr": ")" + hex_of(address) + R"(", "len": 4})");
    };
    ASSERT_NE(request(fd, R"({"op": "wait", "ps1_map": 1, "value": 5632, "timeout": 300})").find("\"hit\": 1"),
              std::string::npos)
        << game.log();
    request(fd, R"({"op": "step", "frames": 30})");
    for (const visit& v : visits) {
        SCOPED_TRACE(std::string(v.overlay) + " on map " + hex_of((uint32_t)v.map));
        const wstag_desc& d = desc_of(v);
        poke(GAME_MODE, v.game_mode);
        poke(PENDING_MAP, v.map);
        const std::string entered =
            request(fd, R"({"op": "wait", "ps1_map": 1, "value": )" + std::to_string(v.map) + R"(, "timeout": 300})");
        ASSERT_NE(entered.find("\"hit\": 1"), std::string::npos) << entered << "\n" << game.log();
        // The map has long been open and runs.
        const std::string ran = request(fd, R"({"op": "step", "frames": 300})");
        ASSERT_NE(ran.find("\"ok\": true"), std::string::npos) << ran << "\n" << game.log();
        const struct {
            const char* field;
            uint32_t address;
            int32_t value;
        } fields[] = {
            {"tiles_file", INFO_TILES, d.init.tiles_file},
            {"sprites_entry", INFO_SPRITES, d.init.sprites_entry},
            {"texture_file", INFO_TEXTURE, d.init.texture_file},
            {"start_x", INFO_START, d.init.start_x * 256},
            {"start_y", INFO_START + 4, d.init.start_y * 256},
            {"text_file", INFO_TEXT, LANGUAGE + d.init.text_base},
        };
        for (const auto& f : fields)
            EXPECT_NE(peek(f.address).find("\"data\": \"" + data_of(f.value) + "\""), std::string::npos) << f.field;
        const std::string shot = game.dir + "/" + v.overlay + ".ppm";
        const std::string written = request(fd, R"({"op": "screenshot", "path": ")" + shot + "\"}");
        ASSERT_NE(written.find("\"w\": 320"), std::string::npos) << written;
        const ppm_picture picture = read_ppm(shot);
        if (v.far_sprites) {
            const std::array<int, 3> rgb = flat_sheet_rgb(v.seed, 0);
            EXPECT_TRUE(shows_far_sprites(picture, {rgb[0], rgb[1], rgb[2]})) << "see " << shot;
        } else {
            EXPECT_TRUE(shows_tiles(picture)) << "see " << shot;
        }
    }
    request(fd, R"({"op": "quit"})");
    EXPECT_EQ(game.wait_exit(), 0) << game.log();
    const std::string err = game.log();
    std::ifstream in(game.dir + "/frames.log");
    std::stringstream frames;
    frames << in.rdbuf();
    const std::string log = frames.str();
    for (const visit& v : visits) {
        SCOPED_TRACE(v.overlay);
        EXPECT_EQ(count_lines_containing(err, std::string(v.overlay) + " is unusable"), 0) << err;
        char load[64];
        snprintf(load, sizeof load, " tier 2 file 0x%X %s ", wstag_overlay(&desc_of(v))->file_id, v.overlay);
        EXPECT_TRUE(std::regex_search(log, std::regex(std::string("\nL [0-9]+") + load)))
            << "the overlay loaded\n" << log;
    }
}

}} // namespace
