// The field on a user's disc, end to end: a bootable synthetic disc whose executable, FIELDSTG
// and stage overlays carry the field's tables, run by the program itself. Map 0x200 (WSTAG200)
// runs event 50 from the disc's script in game mode 3; its completion sets flags 0x400D and
// 0x7401; the player walks to the door the overlay's map objects hold and leaves for map 0x201
// (WSTAG202), where running counts no encounter step. On a second disc the stage select turns
// random encounters on and enters map 0x21D (WSTAG330), whose init sets an encounter map:
// running over its area requests a battle on the step that runs the counter out. A third disc's
// maze map 0x2E0 (WSTAG825) sends its door where the gate values' variant says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "game/stage_script_fixtures.h"
#include "src/fieldstg/fieldstg_8008D2C0.h"
#include "support/disc_builder.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

using namespace stage_file;

enum : int32_t {
    LANGUAGE = 2,
    BLOCK = 128, // pixels of a map-data block
};

// Game state 0x80048D34: the encounter counter at +0x30, game_mode at +0x263C, the pending map
// at +0x26C8, flag 0x400D in bit 5 of +0x26AB.
const char* const ENCOUNTER_COUNTER = "0x80048D64";
const char* const GAME_MODE_WORD = "0x8004B370";
const char* const PENDING_MAP = "0x8004B3FC";
const char* const FLAG_400D_BYTE = "0x8004B3DF";
// The stage select's first visible row and cursor row (game state +0x28, +0x2C); the field's
// battle_pending (field_stage_info +0x5C).
const char* const STAGE_SELECT_FIRST_ROW = "0x80048D5C";
const char* const STAGE_SELECT_CURSOR = "0x80048D60";
const char* const BATTLE_PENDING = "0x80099DDC";
// The battle request's record (records_state): the battle id at +20.
const char* const REQUESTED_BATTLE = "0x80042B30";

std::string tail(const std::string& text) { return text.substr(text.size() > 6000 ? text.size() - 6000 : 0); }

// A map-data entry of w x h blocks holding `fill` but for the zones: each rectangle [x0, x1) x
// [y0, y1) holds its value.
struct zone_rect {
    int32_t x0, y0, x1, y1;
    uint8_t value;
};
std::vector<uint8_t> map_entry(int32_t w, int32_t h, uint8_t fill, const std::vector<zone_rect>& zones = {}) {
    std::vector<uint8_t> pixels((size_t)w * BLOCK * h * BLOCK, fill);
    for (const zone_rect& z : zones)
        for (int32_t y = z.y0; y < z.y1; y++)
            for (int32_t x = z.x0; x < z.x1; x++) pixels[(size_t)y * w * BLOCK + x] = z.value;
    return map_data_entry_build(w, h, pixels);
}

// The map table's entry of a map in the disc's FIELDSTG.
uint32_t map_entry_of(uint32_t map) {
    for (const auto& row : game_disc_field_tables().map_rows)
        if (row[0] == map) return row[2];
    ADD_FAILURE() << "no row for map 0x" << std::hex << map;
    return 0;
}

// The overlay file of a recipe with `objects` as its map-object table.
std::vector<uint8_t> overlay_with_objects(const stage_recipe& r, const std::vector<map_object>& objects) {
    std::vector<uint8_t> image = stage_image(r);
    std::vector<uint8_t> table = map_objects_build(objects);
    EXPECT_LE(table.size(), (size_t)(OBJECTS_2 - OBJECTS)) << "the map-object table does not fit its room in the overlay";
    table.resize(OBJECTS_2 - OBJECTS, 0);
    memcpy(image.data() + (OBJECTS - BASE), table.data(), table.size());
    return image;
}

// A run of the program on the disc with the script's steps; its frame log.
struct disc_run {
    program_run run;
    std::string log;
};
disc_run run_on(const game_disc& disc, const std::string& steps, int32_t max_frames) {
    disc_run r;
    const std::string dir = make_scratch_dir();
    EXPECT_TRUE(disc_write_file(dir + "/s.json", R"({"steps": [)" + steps + "]}"));
    std::vector<std::string> args = game_disc_write_plain(disc);
    args.insert(args.end(), {"--no-disc-check", "--max-frames", std::to_string(max_frames), "--script",
                             dir + "/s.json", "--log", dir + "/frames.log"});
    r.run = run_program(QLM_GAME_BINARY, args, {"XDG_CACHE_HOME=" + dir});
    r.log = read_text(dir + "/frames.log");
    return r;
}

// The frame of the first log line that matches, -1 when none does.
long frame_of(const std::string& log, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(log, m, std::regex("\n[A-Z] ([0-9]+) " + pattern + "\n"))) return -1;
    return std::stol(m[1].str());
}

// The playable disc with the field's tables in its FIELDSTG (ground type 1 walking as the flat
// ground of row 0), the field loader's files, and each of `overlays` in place of the file of its
// id; and the sprite bank the maps' data files hold.
struct field_disc_recipe {
    game_disc_recipe recipe;
    std::vector<uint8_t> bank;
};
field_disc_recipe field_disc(game_disc_field_recipe field, const std::vector<game_disc_file>& overlays) {
    field_disc_recipe r{game_disc_playable_recipe(), stage_script_numbered_bank(32, 8)};
    for (int32_t f = 0; f < 8; f++) field.walk_rows[8 + f] = field.walk_rows[f];
    for (game_disc_file& f : r.recipe.files) {
        if (f.id == (int32_t)GAME_DISC_FIELDSTG_FILE) f = game_disc_fieldstg(field);
        for (const game_disc_file& o : overlays)
            if (f.id == o.id) f.data = o.data;
    }
    for (const game_disc_file& f : field_loader_files()) r.recipe.files.push_back(f);
    return r;
}

// Map 0x200: a walk map of 10 x 4 blocks, flat ground everywhere; the map-object map holds the
// door (object 0, facing class 6: the player faces right) at x 1100 to 1139.
enum : int32_t { DOOR_X0 = 1100, DOOR_X1 = 1140, DOOR_Y0 = 200, DOOR_Y1 = 272 };

enum : int32_t {
    EVENT_WAIT = 20, // frames event 50's script waits
    // Frames from map 0x200's first frame to event 50's completion: the field's start-up (FIELDSTG
    // loads 26 frames in, WSTAG200 10 frames later, then the map's files load, the title card's
    // bars of the disc's FIELDSTG move in, and the field opens before the event's task runs its
    // first command) takes 115, then the script's wait runs out (a wait of 1 frame completes 116
    // frames in).
    EVENT_DONE_FRAMES = 115 + EVENT_WAIT,
};

// The battle list of WSTAG200 holds battle 300 at entry 0 and battle 12 at entry 1, the entry
// event 50's flag 0x7401 asks for; `hole` is the entry made null.
game_disc door_disc(int32_t hole) {
    stage_recipe wstag200 = wstag200_recipe();
    stage_recipe wstag202 = wstag202_recipe();
    wstag202.entry = map_entry_of(0x201);
    // The door leaves for map 0x201, arriving at (309, 293) facing down.
    map_object door{0xFFFF, 0, 0xFFFF, 0, 1, {0x201, 309, 293, 0, 0, 0, 0}};
    std::vector<uint8_t> wstag200_file = overlay_with_objects(wstag200, {door});
    put_words(wstag200_file, BATTLE_LIST + 8 + 4 * hole, {0});
    // Event 50's script puts the player (kind 2) at (1060, 236) and waits.
    put16(wstag200_file, SCRIPT_A, {0x0100, 2, 1060, 236, 0x0300, EVENT_WAIT, 0x0000});
    field_disc_recipe disc =
        field_disc(game_disc_field_tables(), {{466, wstag200_file}, {523, overlay_with_objects(wstag202, {})}});
    game_disc_recipe& recipe = disc.recipe;
    const std::vector<uint8_t>& bank = disc.bank;
    const std::vector<uint8_t> walk = map_entry(10, 4, 1);
    const std::vector<uint8_t> objects = map_entry(10, 4, 0, {{DOOR_X0, DOOR_Y0, DOOR_X1, DOOR_Y1, 6 << 5 | 0}});
    recipe.files.push_back({407, entry_file({bank, walk, objects})});
    recipe.files.push_back({798, tim_build({0, true, 4, 4, 16, 1})});
    recipe.files.push_back({406, field_empty_tiles_file(10, 4)});
    // The map's texts (197 + language) and the events' (274 + language).
    for (int32_t id : {197 + LANGUAGE, 274 + LANGUAGE}) recipe.files.push_back(game_disc_numbered_file(id, 1));
    // Map 0x201: file 825 holds the walk map (entry 0), the bank (1) and an empty object map (2).
    recipe.files.push_back({825, entry_file({walk, bank, map_entry(10, 4, 0)})});
    recipe.files.push_back({823, tim_build({0, true, 4, 4, 16, 2})});
    return game_disc_build_bootable(recipe);
}

// Map 0x200 of 10 x 4 blocks whose tiles file holds one colour per block, and the disc's title
// tables naming map 0x200 (its name and subtitle texts in the language's files).
enum : int32_t { TILE_COLUMNS = 10, TILE_ROWS = 4 };

// A 5-bit channel as the screenshots show it.
int shown(int v) { return v << 3 | v >> 2; }

game_disc coloured_tiles_disc() {
    stage_recipe wstag200 = wstag200_recipe();
    game_disc_field_recipe field = game_disc_field_tables();
    field.tables = field_tables_synthetic(0x200);
    field_disc_recipe disc = field_disc(field, {{466, overlay_with_objects(wstag200, {})}});
    game_disc_recipe& recipe = disc.recipe;
    const std::vector<uint8_t> walk = map_entry(TILE_COLUMNS, TILE_ROWS, 1);
    recipe.files.push_back({407, entry_file({disc.bank, walk, map_entry(TILE_COLUMNS, TILE_ROWS, 0)})});
    recipe.files.push_back({798, tim_build({0, true, 4, 4, 16, 1})});
    recipe.files.push_back({406, field_coloured_tiles_file(TILE_COLUMNS, TILE_ROWS)});
    for (int32_t id : {197 + LANGUAGE, 274 + LANGUAGE}) recipe.files.push_back(game_disc_numbered_file(id, 1));
    // The captions' name entry 1 and subtitle entry 3.
    recipe.files.push_back({169 + LANGUAGE, string_table({"N0", "HARBOUR", "N2"})});
    recipe.files.push_back({183 + LANGUAGE, string_table({"S0", "S1", "S2", "THE OLD QUAY"})});
    return game_disc_build_bootable(recipe);
}

// The map the program draws is the disc's: the tiles task wants the blocks around the camera by
// the disc's tile tables and draws each in its colour, and while the map is set up the title
// card shows the disc's ten bars.
TEST(FieldDiscProgram, TheMapIsDrawnFromTheDiscsTileAndTitleTables) {
    const std::string dir = make_scratch_dir();
    const std::string steps = std::string(R"(
        {"type": "wait_map", "map": 5632, "timeout": 300},
        {"type": "wait_frames", "frames": 30},
        {"type": "write_mem", "addr": ")") + PENDING_MAP + R"(", "value": "0x200"},
        {"type": "wait_map", "map": 512, "timeout": 200},
        {"type": "wait_frames", "frames": 400})";
    EXPECT_TRUE(disc_write_file(dir + "/s.json", R"({"steps": [)" + steps + "]}"));
    std::vector<std::string> args = game_disc_write_plain(coloured_tiles_disc());
    args.insert(args.end(), {"--no-disc-check", "--max-frames", "460", "--script", dir + "/s.json"});
    // Every fourth frame while the map is set up, and one once it has long been open.
    std::vector<int32_t> frames;
    for (int32_t frame = 70; frame <= 310; frame += 4) frames.push_back(frame);
    frames.push_back(450);
    for (int32_t frame : frames) {
        args.push_back("--screenshot");
        args.push_back(std::to_string(frame) + ":" + dir + "/f" + std::to_string(frame) + ".ppm");
    }
    const program_run run = run_program(QLM_GAME_BINARY, args, {"XDG_CACHE_HOME=" + dir});
    ASSERT_EQ(run.exit_status, 0) << tail(run.err);
    std::vector<ppm_picture> shots;
    for (int32_t frame : frames) shots.push_back(read_ppm(dir + "/f" + std::to_string(frame) + ".ppm"));
    // The title card: some frame shows bar n across the screen's right edge at y 24n, in red
    // 0x10 (n + 1).
    const auto bars_shown = std::find_if(shots.begin(), shots.end(), [](const ppm_picture& p) {
        for (int32_t n = 0; n < 10; n++)
            if (p.width != 320 || p.at(316, 24 * n + 12) != std::vector<int>{shown(2 * (n + 1)), 0, 0}) return false;
        return true;
    });
    ASSERT_NE(bars_shown, shots.end()) << "no frame shows the ten bars: see " << dir;
    // The map once it is open: each point of a grid over the screen shows the colour of a block,
    // and one camera position puts every point on its block: [first, last] of the camera's x and
    // y that agree with all points so far.
    const ppm_picture& open = shots.back();
    ASSERT_EQ(open.width, 320) << dir;
    int32_t first[2] = {0, 0}, last[2] = {(int32_t)TILE_COLUMNS * BLOCK, (int32_t)TILE_ROWS * BLOCK};
    std::set<int32_t> seen;
    for (int32_t sy = 8; sy < 240; sy += 36)
        for (int32_t sx = 8; sx < 320; sx += 44) {
            int32_t block = 0;
            while (block < TILE_COLUMNS * TILE_ROWS && open.at(sx, sy) != field_block_rgb(block)) block++;
            ASSERT_LT(block, TILE_COLUMNS * TILE_ROWS) << "(" << sx << ", " << sy << ") shows no block, see " << dir;
            seen.insert(block);
            const int32_t at[2] = {sx, sy}, cell[2] = {block % TILE_COLUMNS, block / TILE_COLUMNS};
            for (int32_t k = 0; k < 2; k++) {
                first[k] = std::max(first[k], cell[k] * BLOCK - at[k]);
                last[k] = std::min(last[k], cell[k] * BLOCK + BLOCK - 1 - at[k]);
            }
        }
    EXPECT_LE(first[0], last[0]) << "the blocks' columns lie where no camera puts them, see " << dir;
    EXPECT_LE(first[1], last[1]) << "the blocks' rows lie where no camera puts them, see " << dir;
    EXPECT_GE(seen.size(), 6u) << "the screen shows at least 3 x 2 blocks, see " << dir;
}

// The script's steps from the title to map 0x200 in game mode 3, where event 50 starts.
std::string to_map_0x200_in_game_mode_3() {
    return std::string(R"(
        {"type": "wait_map", "map": 5632, "timeout": 300},
        {"type": "wait_frames", "frames": 30},
        {"type": "write_mem", "addr": ")") + GAME_MODE_WORD + R"(", "value": 3},
        {"type": "write_mem", "addr": ")" + PENDING_MAP + R"(", "value": "0x200"},
        {"type": "wait_map", "map": 512, "timeout": 200})";
}

// In game mode 3 map 0x200 starts event 50 (flag 0x400D clear): the disc's script moves the
// player, and the completion sets flags 0x400D and 0x7401 on the frame EVENT_DONE_FRAMES after the
// map's first: the frame before, flag 0x400D is still clear. The player walks into the door's zone
// and confirms: map 0x201 follows. Its init sets no encounter map (slots 0 and 7 only) and the
// field clears slot 4 on every map, so running there counts no step: the counter stays at 9 and
// no battle is requested. A second run logs the same.
TEST(FieldDiscProgram, Event50RunsFromTheDiscAndThePlayerLeavesThroughTheDoor) {
    const std::string steps = to_map_0x200_in_game_mode_3() + R"(,
        {"type": "wait_frames", "frames": )" + std::to_string(EVENT_DONE_FRAMES - 1) + R"(},
        {"type": "wait_mem", "addr": ")" + FLAG_400D_BYTE + R"(", "size": 1, "value": 0, "timeout": 1},
        {"type": "checkpoint", "name": "before the completion", "image": false},
        {"type": "wait_mem", "addr": ")" + FLAG_400D_BYTE + R"(", "size": 1, "value": 32, "timeout": 2},
        {"type": "checkpoint", "name": "event done", "image": false},
        {"type": "walk", "x": 1060, "y": 236, "tol": 0, "timeout": 1},
        {"type": "walk", "x": 1120, "y": 236, "tol": 8, "timeout": 300},
        {"type": "checkpoint", "name": "at the door", "image": false},
        {"type": "press", "buttons": ["CROSS"], "frames": 1, "release": 3, "timeout": 200,
         "until": {"type": "wait_map", "map": 513}},
        {"type": "wait_frames", "frames": 300},
        {"type": "write_mem", "addr": ")" + ENCOUNTER_COUNTER + R"(", "value": 9},
        {"type": "walk", "x": 250, "y": 293, "tol": 4, "timeout": 200},
        {"type": "wait_mem", "addr": ")" + ENCOUNTER_COUNTER + R"(", "value": 9, "timeout": 1},
        {"type": "checkpoint", "name": "ran on 0x201", "image": false})";
    // The battle list's entry 1 is null, so the request of event 50's flag 0x7401 has no record:
    // the field's guard absorbs it ("battle 1 has no record") and the run stays on the map for the
    // walk to the door. A battle's round trip needs the battle's own files; the battle program
    // test runs it.
    const game_disc disc = door_disc(1);
    const disc_run r = run_on(disc, steps, 3000);
    ASSERT_EQ(r.run.exit_status, 0) << tail(r.run.err);
    const long entered = frame_of(r.log, "map 0x200");
    const long before = frame_of(r.log, "before the completion stage .*");
    const long done = frame_of(r.log, "event done stage .*");
    ASSERT_NE(entered, -1) << tail(r.log);
    EXPECT_EQ(before - entered, EVENT_DONE_FRAMES - 1) << r.log;
    EXPECT_EQ(done - entered, EVENT_DONE_FRAMES) << r.log;
    // Event 50's completion set flag 0x7401 on that frame too: it asked for battle-list entry 1,
    // which the shortened list lacks, so the field's guard logged it, between the script's two
    // checkpoints, and started no battle.
    const std::string no_battle = "port: encounters: map 0x200: battle 1 has no record\n";
    EXPECT_EQ(count_lines_containing(r.run.err, no_battle.substr(0, no_battle.size() - 1)), 1) << tail(r.run.err);
    const size_t before_at = r.run.err.find(" checkpoint frame=" + std::to_string(before) + " ");
    const size_t no_battle_at = r.run.err.find(no_battle);
    const size_t done_at = r.run.err.find(" checkpoint frame=" + std::to_string(done) + " ");
    ASSERT_NE(before_at, std::string::npos) << tail(r.run.err);
    ASSERT_NE(done_at, std::string::npos) << tail(r.run.err);
    EXPECT_GT(no_battle_at, before_at) << tail(r.run.err);
    EXPECT_LT(no_battle_at, done_at) << tail(r.run.err);
    const long at_door = frame_of(r.log, "at the door stage .*");
    const long through = frame_of(r.log, "map 0x201");
    EXPECT_GT(at_door, done) << r.log;
    EXPECT_GT(through, at_door) << r.log;
    EXPECT_NE(frame_of(r.log, "ran on 0x201 stage .*"), -1) << r.log;
    EXPECT_EQ(frame_of(r.log, "map 0x600"), -1) << "no battle request\n" << r.log;
    const disc_run again = run_on(disc, steps, 3000);
    EXPECT_EQ(again.run.exit_status, 0) << tail(again.run.err);
    EXPECT_TRUE(again.log == r.log) << "the same inputs play the same run";
}

// A story battle after a hole in the map's battle list: with entry 0 null, event 50's completion
// on map 0x200 sets flag 0x7401, which asks for entry 1, battle 12: the field requests it in that
// frame, without a "has no record" line, and leaves for the battle's map 0x600.
enum : uint32_t { LIST_BATTLE_1 = 12 };
TEST(FieldDiscProgram, AStoryBattleAfterAHoleInTheBattleListBegins) {
    const std::string steps = to_map_0x200_in_game_mode_3() + R"(,
        {"type": "wait_mem", "addr": ")" + FLAG_400D_BYTE + R"(", "size": 1, "value": 32, "timeout": )" +
                              std::to_string(EVENT_DONE_FRAMES + 1) + R"(},
        {"type": "wait_mem", "addr": ")" + BATTLE_PENDING + R"(", "value": 1, "timeout": 1},
        {"type": "wait_mem", "addr": ")" + REQUESTED_BATTLE + R"(", "value": )" + std::to_string(LIST_BATTLE_1) +
                              R"(, "timeout": 1},
        {"type": "checkpoint", "name": "battle requested", "image": false},
        {"type": "wait_map", "map": 1536, "timeout": 300})";
    const disc_run r = run_on(door_disc(0), steps, 2000);
    ASSERT_EQ(r.run.exit_status, 0) << tail(r.run.err) << tail(r.log);
    const long entered = frame_of(r.log, "map 0x200");
    const long requested = frame_of(r.log, "battle requested stage 2 map 0x200 .*");
    ASSERT_NE(entered, -1) << r.log;
    EXPECT_EQ(requested - entered, EVENT_DONE_FRAMES) << "in the frame of the completion\n" << r.log;
    EXPECT_GT(frame_of(r.log, "map 0x600"), requested) << r.log;
    EXPECT_EQ(count_lines_containing(r.run.err, "has no record"), 0) << tail(r.run.err);
}

// Map 0x21D (WSTAG330, no events, one encounter table): its init sets the encounter map (slot
// 4, file 437 entry 3), which holds area 1 (rate class 2, step cost 4) everywhere; the map table
// names its stage_entry where the stub lies.
enum : uint32_t { AREA_BATTLE = 77 };
game_disc encounter_disc() {
    game_disc_field_recipe field = game_disc_field_tables();
    for (auto& row : field.map_rows)
        if (row[0] == 0x21D) row[2] = ENTRY;
    const stage_recipe wstag330 = descriptor_recipe(*wstag_desc_named("WSTAG330"), {}, {});
    std::vector<uint8_t> wstag330_file = overlay_with_objects(wstag330, {});
    // Both battle entries the area draws from name one battle, whatever the draw.
    put_words(wstag330_file, BATTLE_ENTRIES, {AREA_BATTLE, 3, 4, AREA_BATTLE, 5, 6});
    field_disc_recipe disc = field_disc(field, {{481, wstag330_file}});
    game_disc_recipe& recipe = disc.recipe;
    recipe.files.push_back(
        {437, entry_file({disc.bank, map_entry(8, 8, 1), map_entry(8, 8, 0), map_entry(8, 8, 1)})});
    recipe.files.push_back({436, field_empty_tiles_file(8, 8)});
    recipe.files.push_back({0x328, tim_build({0, true, 4, 4, 16, 3})});
    recipe.files.push_back(game_disc_numbered_file(0xD3 + LANGUAGE, 1));
    return game_disc_build_bootable(recipe);
}

// The stage select (whose list row 80 is map 0x21D: the first visible row is kept in the game
// state at +0x28, the cursor at +0x2C) turns random encounters on with SELECT and enters the
// map with confirm. Running counts a step on its first frame and every 8th: from 9 the counter
// reads 5, then 1, and the third step runs it out: a battle from area 1's entries is requested
// (battle_pending, field_stage_info +0x5C), the request's record names the entries' battle, and
// the field leaves for the battle's map 0x600.
TEST(FieldDiscProgram, RunningOverTheEncounterAreaStartsABattle) {
    const std::string counter_is = std::string(R"("until": {"type": "wait_mem", "addr": ")") + ENCOUNTER_COUNTER +
                                   R"(", "value": )";
    const std::string steps = std::string(R"(
        {"type": "wait_map", "map": 5632, "timeout": 300},
        {"type": "wait_frames", "frames": 30},
        {"type": "write_mem", "addr": ")") + STAGE_SELECT_FIRST_ROW + R"(", "value": 80},
        {"type": "write_mem", "addr": ")" + STAGE_SELECT_CURSOR + R"(", "value": 0},
        {"type": "write_mem", "addr": ")" + PENDING_MAP + R"(", "value": "0x1500"},
        {"type": "wait_map", "map": 5376, "timeout": 200},
        {"type": "wait_frames", "frames": 30},
        {"type": "press", "buttons": ["SELECT"], "frames": 2, "release": 10, "repeat": 1},
        {"type": "press", "buttons": ["CROSS"], "frames": 2, "release": 10, "repeat": 1},
        {"type": "wait_map", "map": 541, "timeout": 200},
        {"type": "wait_frames", "frames": 300},
        {"type": "write_mem", "addr": ")" + ENCOUNTER_COUNTER + R"(", "value": 9},
        {"type": "checkpoint", "name": "running", "image": false},
        {"type": "press", "buttons": ["LEFT"], "frames": 1, "release": 0, "timeout": 40, )" + counter_is + R"(5}},
        {"type": "checkpoint", "name": "one step", "image": false},
        {"type": "press", "buttons": ["LEFT"], "frames": 1, "release": 0, "timeout": 40, )" + counter_is + R"(1}},
        {"type": "checkpoint", "name": "two steps", "image": false},
        {"type": "press", "buttons": ["LEFT"], "frames": 1, "release": 0, "timeout": 40,
         "until": {"type": "wait_mem", "addr": ")" + BATTLE_PENDING + R"(", "value": 1}},
        {"type": "wait_mem", "addr": ")" + REQUESTED_BATTLE + R"(", "value": )" + std::to_string(AREA_BATTLE) +
                               R"(, "timeout": 1},
        {"type": "checkpoint", "name": "battle requested", "image": false},
        {"type": "wait_map", "map": 1536, "timeout": 300})";
    const game_disc disc = encounter_disc();
    const disc_run r = run_on(disc, steps, 2000);
    ASSERT_EQ(r.run.exit_status, 0) << tail(r.run.err);
    const long running = frame_of(r.log, "running stage .*");
    const long one = frame_of(r.log, "one step stage .*");
    const long two = frame_of(r.log, "two steps stage .*");
    const long requested = frame_of(r.log, "battle requested stage 2 map 0x21D .*");
    ASSERT_NE(running, -1) << r.log;
    // The pad reaches the player a frame after the press; the run's first frame counts.
    EXPECT_EQ(one - running, 2) << r.log;
    EXPECT_EQ(two - one, 8) << r.log;
    EXPECT_EQ(requested - two, 8) << r.log;
    EXPECT_GT(frame_of(r.log, "map 0x600"), requested) << r.log;
    const disc_run again = run_on(disc, steps, 2000);
    EXPECT_EQ(again.run.exit_status, 0) << tail(again.run.err);
    EXPECT_TRUE(again.log == r.log) << "the same inputs play the same run";
}

// Map 0x2E0 (WSTAG825) imported from a maze file as its keys ask, its variant (1, 1) with the
// doors {0x22A, 0, 0, 812, 562, 0} and {0x2E6, 1, 1, 1104, 584, 1}; its map file 0x6A0 holds the
// bank, a walk map of 4 x 4 blocks, the map-object map with door 0's zone right of the start
// (157, 383), and an empty encounter map. The data's own door 0 leads to map 0x2E1 handing on
// (5, 5). A damaged disc's variant (1, 1) is keyed (5, 1), a value A the map's doors lack.
enum : int32_t { MAZE_DOOR_X0 = 200, MAZE_DOOR_X1 = 240, MAZE_DOOR_Y0 = 340, MAZE_DOOR_Y1 = 420 };
const char* const GATE_VALUES = "0x80048D78"; // game state +0x44: gate value A, then B
// Game state +0x38 and +0x3C: the return point (pixels x 256), where the player stands arriving
// from a screen: the maze's start (157, 383).
const char* const RETURN_X = "0x80048D6C";
const char* const RETURN_Y = "0x80048D70";

game_disc maze_disc(bool damaged) {
    const wstag_desc& d = *wstag_desc_named("WSTAG825");
    game_disc_field_recipe field = game_disc_field_tables();
    for (auto& row : field.map_rows)
        if (row[0] == 0x2E0) row[2] = ENTRY;
    std::vector<uint8_t> file = maze_file(d, {{0x22a, 0, 0, 812, 562, 0}, {0x2e6, 1, 1, 1104, 584, 1}});
    const map_object own_0{0xFFFF, 0, 0xFFFF, 0, 1, {0x2E1, 10, 10, 0, 0, 5, 5}};
    const map_object own_1{0xFFFF, 0, 0xFFFF, 0, 1, {0x2E2, 10, 10, 0, 0, 5, 5}};
    const std::vector<uint8_t> objects = map_objects_build({own_0, own_1});
    std::copy(objects.begin(), objects.end(), file.begin() + (OBJECTS - BASE));
    if (damaged) put16(file, MAZE_VARIANTS, {5});
    field_disc_recipe disc = field_disc(field, {{(int32_t)wstag_overlay(&d)->file_id, file}});
    game_disc_recipe& recipe = disc.recipe;
    const std::vector<uint8_t> door_map =
        map_entry(4, 4, 0, {{MAZE_DOOR_X0, MAZE_DOOR_Y0, MAZE_DOOR_X1, MAZE_DOOR_Y1, 6 << 5 | 0}});
    recipe.files.push_back({0x6A0, entry_file({disc.bank, map_entry(4, 4, 1), door_map, map_entry(4, 4, 0)})});
    recipe.files.push_back({0x69F, field_empty_tiles_file(4, 4)});
    recipe.files.push_back({0x69E, tim_build({0, true, 4, 4, 16, 4})});
    recipe.files.push_back(game_disc_numbered_file(0xE1 + LANGUAGE, 1));
    return game_disc_build_bootable(recipe);
}

// Entered with gate values (1, 1), map 0x2E0's doors are its variant's: door 0 leaves for map
// 0x22A and hands on (0, 0), not the data's own 0x2E1 and (5, 5). From the damaged disc the
// overlay is refused by name and entering the map ends the game with why.
TEST(FieldDiscProgram, AMazeFromTheDiscSendsItsDoorToTheMapOfTheGateValues) {
    const std::string steps = std::string(R"(
        {"type": "wait_map", "map": 5632, "timeout": 300},
        {"type": "wait_frames", "frames": 30},
        {"type": "write_mem", "addr": ")") + GATE_VALUES + R"(", "value": "0x10001"},
        {"type": "write_mem", "addr": ")" + RETURN_X + R"(", "value": 40192},
        {"type": "write_mem", "addr": ")" + RETURN_Y + R"(", "value": 98048},
        {"type": "write_mem", "addr": ")" + PENDING_MAP + R"(", "value": "0x2E0"},
        {"type": "wait_map", "map": 736, "timeout": 200},
        {"type": "wait_frames", "frames": 300},
        {"type": "checkpoint", "name": "on the maze", "image": false},
        {"type": "walk", "x": 220, "y": 383, "tol": 8, "timeout": 300},
        {"type": "press", "buttons": ["CROSS"], "frames": 1, "release": 3, "timeout": 200,
         "until": {"type": "wait_mem", "addr": ")" + PENDING_MAP + R"(", "value": "0x22A"}},
        {"type": "wait_mem", "addr": ")" + GATE_VALUES + R"(", "value": 0, "timeout": 1},
        {"type": "checkpoint", "name": "through the door", "image": false})";
    const disc_run r = run_on(maze_disc(false), steps, 1500);
    ASSERT_EQ(r.run.exit_status, 0) << tail(r.run.err);
    const long on = frame_of(r.log, "on the maze stage .*");
    ASSERT_NE(on, -1) << r.log;
    EXPECT_GT(frame_of(r.log, "through the door stage .*"), on) << r.log;
    EXPECT_EQ(r.run.err.find("WSTAG825 is unusable"), std::string::npos) << tail(r.run.err);

    const disc_run damaged = run_on(maze_disc(true), steps, 1500);
    EXPECT_EQ(damaged.run.exit_status, 1) << tail(damaged.run.err);
    const std::string why = "WSTAG825 is unusable: exit_variants: variant 0 is (5, 1), no key of the map's doors";
    EXPECT_NE(damaged.run.err.find("port: fatal: game data: " + why + "\n"), std::string::npos) << tail(damaged.run.err);
    EXPECT_EQ(frame_of(damaged.log, "on the maze stage .*"), -1) << damaged.log;
}

}} // namespace
