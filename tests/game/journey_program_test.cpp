// One game on the journey disc (support/journey_disc.h) in runs of the program itself, which
// imports the disc as a user's: the player's presses take it from power-on through the country
// select, the intro movie (skipped) and the title to a new game whose name is typed on the
// on-screen keyboard, on to the first map, where the player shows, into a battle won by
// commands, through its report with the reward's experience and money and back to the map, then
// through the field menu into a save and from the title's continue into a load. At each stage a
// checkpoint and a screenshot whose frames' and glyphs' colours are checked at their places (the
// cursors where the presses put them, the name typed where it is shown); two runs of the same
// presses write the same frame log. A card match on the same
// disc plays to its end. Saves on card files: the same frame log as with a card kept in memory,
// a save over a slot killed at many moments leaves the old save or the new one, and a state
// saved while the save's changes are held resumes to the same card.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/fixture_script_run.h"
#include "runtime/memcard/card_fs.h"
#include "src/main/gamestate.h"
#include "src/stgmcard/save_file.h"
#include "support/debug_client.h"
#include "support/disc_builder.h"
#include "support/journey_disc.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

using rgb = std::array<int, 3>;

enum : int32_t {
    COUNTRY_MAP = 0x1600,
    MOVIE_MAP = 0x0E02, // language 2's intro movie
    TITLE_MAP = 0x0E00,
    NAME_ENTRY_MAP = 0x0500, // the new game's set-up: name and party
    FIRST_MAP = 0x02D8,      // the map the set-up asks for
};
// The name typed on the naming keyboard: the first two keys of its first row. Its name field
// shows a character every 19 pixels.
const std::vector<uint8_t> TYPED_NAME = {0x0E, 0x0F};
enum : int32_t { NAME_FIELD_STEP = 19 };
// Frames from map 0x200's first to the title card's bars, and on to the map long open.
enum : int32_t { TITLE_CARD_FRAMES = 100, MAP_OPEN_FRAMES = 250 };
enum : uint32_t { GAMESTATE = 0x80048D34, PENDING_MAP = GAMESTATE + 0x26C8 };

std::string tail(const std::string& text) { return text.substr(text.size() > 6000 ? text.size() - 6000 : 0); }

const game_disc& journey_disc() {
    static const game_disc disc = journey_disc_build();
    return disc;
}

std::string wait_map(int32_t map, int32_t timeout) {
    return R"({"type": "wait_map", "map": )" + std::to_string(map) + R"(, "timeout": )" + std::to_string(timeout) + "},\n";
}
std::string wait(int32_t frames) { return R"({"type": "wait_frames", "frames": )" + std::to_string(frames) + "},\n"; }
// A button held for 2 frames and let go for 4.
std::string press(const char* button) {
    return R"({"type": "press", "buttons": [")" + std::string(button) + R"("], "frames": 2, "release": 4, "repeat": 1},)" "\n";
}
// The button pressed until the map shows.
std::string press_until(const char* button, int32_t map) {
    return R"({"type": "press", "buttons": [")" + std::string(button) +
           R"("], "frames": 2, "release": 4, "timeout": 300, "until": {"type": "wait_map", "map": )" +
           std::to_string(map) + "}},\n";
}
std::string write(uint32_t addr, int32_t value) {
    return R"({"type": "write_mem", "addr": )" + std::to_string(addr) + R"(, "value": )" + std::to_string(value) + "},\n";
}
std::string checkpoint(const std::string& name) { return R"({"type": "checkpoint", "name": ")" + name + "\"},\n"; }

// The colour at (x, y) is c.
::testing::AssertionResult shows(const ppm_picture& p, int32_t x, int32_t y, const rgb& c) {
    const std::vector<int> at = p.at(x, y);
    if (at == std::vector<int>(c.begin(), c.end())) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") shows " << at[0] << ", " << at[1] << ", "
                                         << at[2] << ", not " << c[0] << ", " << c[1] << ", " << c[2];
}

// The frame id of the sheet shows at (x, y) in some palette row.
::testing::AssertionResult shows_frame(const ppm_picture& p, int32_t x, int32_t y, const journey_sheet& sheet,
                                       uint8_t id) {
    if (flat_sheet_row_at(p, x, y, sheet.seed, sheet.frames, id) >= 0) return ::testing::AssertionSuccess();
    const std::vector<int> at = p.at(x, y);
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") shows " << at[0] << ", " << at[1] << ", "
                                         << at[2] << ", no colour of frame " << (int)id;
}

// Some frame of the sheet shows at (x, y).
::testing::AssertionResult shows_sheet(const ppm_picture& p, int32_t x, int32_t y, const journey_sheet& sheet) {
    for (const flat_frame& f : sheet.frames)
        if (flat_sheet_row_at(p, x, y, sheet.seed, sheet.frames, f.id) >= 0) return ::testing::AssertionSuccess();
    const std::vector<int> at = p.at(x, y);
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") shows " << at[0] << ", " << at[1] << ", "
                                         << at[2] << ", no frame of the sheet";
}

// A glyph of the journey's fonts: the w x h rectangle from (x, y) shows the window sheet's frame
// id throughout, in palette row row (-1: in any one row).
::testing::AssertionResult shows_glyph(const ppm_picture& p, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t id,
                                       int32_t row = -1) {
    const journey_sheet window = journey_window_sheet();
    const int32_t first = flat_sheet_row_at(p, x, y, window.seed, window.frames, id);
    if (first < 0 || (row >= 0 && first != row)) {
        const std::vector<int> at = p.at(x, y);
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") shows " << at[0] << ", " << at[1] << ", "
                                             << at[2] << ", not glyph colour " << (int)id << " in row " << row;
    }
    for (int32_t dy = 0; dy < h; dy++)
        for (int32_t dx = 0; dx < w; dx++)
            if (flat_sheet_row_at(p, x + dx, y + dy, window.seed, window.frames, id) != first)
                return ::testing::AssertionFailure()
                       << "(" << x + dx << ", " << y + dy << ") differs from (" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
}

// No pixel of the w x h rectangle from (x, y) shows the window sheet's frame id.
::testing::AssertionResult shows_no_glyph(const ppm_picture& p, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t id) {
    const journey_sheet window = journey_window_sheet();
    for (int32_t dy = 0; dy < h; dy++)
        for (int32_t dx = 0; dx < w; dx++)
            if (flat_sheet_row_at(p, x + dx, y + dy, window.seed, window.frames, id) >= 0)
                return ::testing::AssertionFailure()
                       << "(" << x + dx << ", " << y + dy << ") shows glyph colour " << (int)id;
    return ::testing::AssertionSuccess();
}

// A message cursor's glyph from (x, y), its window's place.
::testing::AssertionResult shows_cursor(const ppm_picture& p, int32_t x, int32_t y) {
    return shows_glyph(p, x, y, JOURNEY_CURSOR_W, JOURNEY_CURSOR_H, JOURNEY_GLYPH_CURSOR);
}
::testing::AssertionResult shows_no_cursor(const ppm_picture& p, int32_t x, int32_t y) {
    return shows_no_glyph(p, x, y, JOURNEY_CURSOR_W, JOURNEY_CURSOR_H, JOURNEY_GLYPH_CURSOR);
}

// The glyphs of a name of text codes from (x, y), advance apart, in a window of palette row row;
// no name glyph in the place after them.
void expect_name(const ppm_picture& p, int32_t x, int32_t y, const std::vector<uint8_t>& codes, int32_t advance,
                 int32_t row, const std::string& see) {
    for (size_t n = 0; n < codes.size(); n++)
        EXPECT_TRUE(shows_glyph(p, x + advance * (int32_t)n, y, JOURNEY_NAME_GLYPH_SIDE, JOURNEY_NAME_GLYPH_SIDE,
                                JOURNEY_GLYPH_NAME, row + codes[n] - JOURNEY_NAME_FIRST_CODE))
            << "character " << n << " of the name, " << see;
    EXPECT_TRUE(shows_no_glyph(p, x + advance * (int32_t)codes.size(), y, JOURNEY_NAME_GLYPH_SIDE,
                               JOURNEY_NAME_GLYPH_SIDE, JOURNEY_GLYPH_NAME))
        << "nothing after the name, " << see;
}

// Two screens differ in every pixel of the rectangles ({x, y, w, h}) and nowhere else.
::testing::AssertionResult differ_exactly_in(const ppm_picture& a, const ppm_picture& b,
                                             const std::vector<std::array<int32_t, 4>>& rects) {
    if (a.width != b.width || a.height != b.height) return ::testing::AssertionFailure() << "screens of other sizes";
    for (int32_t y = 0; y < a.height; y++)
        for (int32_t x = 0; x < a.width; x++) {
            const bool inside = std::any_of(rects.begin(), rects.end(), [&](const std::array<int32_t, 4>& r) {
                return x >= r[0] && x < r[0] + r[2] && y >= r[1] && y < r[1] + r[3];
            });
            if ((a.at(x, y) != b.at(x, y)) != inside)
                return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << (inside ? "the same" : "changed");
        }
    return ::testing::AssertionSuccess();
}

// The journey's runs: the steps played twice, the second writing the checkpoints' screens, each
// run on its own copy of a memory card in slot 1.
struct journey {
    fixture_script_run first, second;
    std::string first_card; // the card the first run played on
    std::string shots;
    ppm_picture screen(const std::string& name) const {
        return fixture_script_screen(fixture_script_screens{second, shots}, name);
    }
    std::string see(const std::string& name) const { return "see " + shots + "/" + name + ".ppm"; }
};

// A copy of the card image (none: a new card) in a scratch folder.
std::string card_copy(const std::string& card) {
    const std::string path = make_scratch_dir() + "/card1.mcd";
    if (!card.empty()) std::filesystem::copy_file(card, path);
    return path;
}

// The runs' settings turn the save-anywhere mod on, whose field menu option opens the
// memory-card screen; card: the image each run starts from (none: a new card).
journey play(const std::string& steps, int32_t max_frames, const std::vector<std::string>& checkpoints,
             const std::string& card = "") {
    journey j;
    const std::string dir = make_scratch_dir();
    const std::string settings = R"({"schema": 1, "video": {"window": false}, "mods": {"global_save": {"enabled": true}}})";
    EXPECT_TRUE(disc_write_file(dir + "/settings.json", settings));
    const std::vector<std::string> common = {"--crash-dir", make_scratch_dir(), "--config", dir + "/settings.json",
                                             "--script-mods", "--memcard2", "none"};
    auto args_with_card = [&](const std::string& path) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--memcard1", path});
        return args;
    };
    j.first_card = card_copy(card);
    j.first = fixture_script_run_on(journey_disc(), nullptr, steps, max_frames, args_with_card(j.first_card));
    j.shots = make_scratch_dir();
    std::vector<std::string> args = fixture_script_shot_args(j.first.log, checkpoints, j.shots);
    const std::vector<std::string> more = args_with_card(card_copy(card));
    args.insert(args.end(), more.begin(), more.end());
    j.second = fixture_script_run_on(journey_disc(), nullptr, steps, max_frames, args);
    return j;
}

// The stretch from the first map, long open, into a battle: the player runs left (the d-pad
// held) into the zone of map 0x200's event object (WSTAG200 has no encounter map: the battle
// its data starts is the battle list's entry 1, which event 50's end asks for); the field leaves
// for the battle's map, which opens on the command list (its screen in two frames one after the
// other, each display buffer's). Confirm on its first row attacks: the one enemy falls to the
// first hit, the battle's report opens, and confirm leaves it for the map.
enum : int32_t { BATTLE_MAP = 0x0600, REPORT_MAP = 0x1400 };
// Frames from the report's map until its windows are all open, before it moves on by itself.
enum : int32_t { REPORT_OPEN_FRAMES = 130 };
// Battle 10's reward row: the new game's money (none) and its leading creature's experience
// (none) grow by it; creature 0 leads and alone takes part.
enum : int32_t { BATTLE_MONEY = 1490, BATTLE_EXPERIENCE = 718 };
enum : uint32_t {
    MONEY = GAMESTATE + offsetof(gamestate_record, money),
    LEADER_EXPERIENCE = GAMESTATE + offsetof(gamestate_record, creatures) + offsetof(gamestate_creature_block, vexling) +
                        offsetof(vexling_record, experience),
};
// The game state's word at addr holds value (it is checked once the step before is done).
std::string wait_value(uint32_t addr, int32_t value) {
    return R"({"type": "wait_mem", "addr": )" + std::to_string(addr) + R"(, "value": )" + std::to_string(value) +
           R"(, "timeout": 1},)" "\n";
}
// Confirm pressed once every 22 frames until the map shows.
std::string confirm_until(int32_t map, int32_t timeout) {
    return R"({"type": "press", "buttons": ["CROSS"], "frames": 2, "release": 20, "timeout": )" + std::to_string(timeout) +
           R"(, "until": {"type": "wait_map", "map": )" + std::to_string(map) + "}},\n";
}
std::string battle_steps() {
    return R"({"type": "press", "buttons": ["LEFT"], "frames": 20, "release": 0, "timeout": 600,
               "until": {"type": "wait_map", "map": )" + std::to_string(BATTLE_MAP) + "}},\n" +
           wait(300) + checkpoint("battle") + wait(1) + checkpoint("battle next frame") +
           confirm_until(REPORT_MAP, 1500) + wait(REPORT_OPEN_FRAMES) + checkpoint("report") +
           confirm_until(JOURNEY_FIRST_MAP, 3000) + wait_value(MONEY, BATTLE_MONEY) +
           wait_value(LEADER_EXPERIENCE, BATTLE_EXPERIENCE) + wait(TITLE_CARD_FRAMES + MAP_OPEN_FRAMES) +
           checkpoint("after the battle");
}
const std::vector<std::string> battle_checkpoints = {"battle", "battle next frame", "report", "after the battle"};
const std::vector<const char*> battle_log = {"L [0-9]+ tier 1 file 0x167 FIGHTSTG .*", "M [0-9]+ map 0x600",
                                             "C [0-9]+ battle .*", "M [0-9]+ map 0x1400",
                                             "L [0-9]+ tier 1 file 0x1D1 STFGTREP .*", "C [0-9]+ report .*",
                                             "M [0-9]+ map 0x200", "C [0-9]+ after the battle .*"};

// Back on the first map where the battle began: the player, in the middle of the screen, stands
// just inside the event object's zone (left of x 940), so column 7 (from x 896) now starts some
// 40 pixels left of it, where column 6 shows at the first opening's place of column 7.
void expect_map_where_the_battle_began(const journey& j, const std::string& name) {
    const ppm_picture after = j.screen(name);
    EXPECT_TRUE(shows(after, 160, 128, journey_player_rgb())) << "the player, " << j.see(name);
    for (const auto& [x, block] : {std::pair{100, 16}, {140, 17}}) {
        const std::vector<int> c = field_block_rgb(block);
        EXPECT_TRUE(shows(after, x, 100, {c[0], c[1], c[2]})) << "block " << block << ", " << j.see(name);
    }
}

// The 12 x 12 square from (x, y) shows one colour, one of the marker frames'.
::testing::AssertionResult shows_marker(const ppm_picture& p, int32_t x, int32_t y) {
    const std::vector<int> first = p.at(x, y);
    for (int32_t dy = 0; dy < BATTLE_MARKER_SIDE; dy++)
        for (int32_t dx = 0; dx < BATTLE_MARKER_SIDE; dx++)
            if (p.at(x + dx, y + dy) != first)
                return ::testing::AssertionFailure()
                       << "(" << x + dx << ", " << y + dy << ") differs from (" << x << ", " << y << ")";
    for (int32_t f = 0; f < BATTLE_MARKER_FRAMES; f++)
        if (shows(p, x, y, battle_marker_rgb(f))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") shows " << first[0] << ", " << first[1] << ", "
                                         << first[2] << ", no marker frame";
}

// The battle's 3-D scene at the command list, in two frames one after the other, the one drawn in
// each display buffer: the arena round the screen's centre in each quarter and its background
// colour on the whole first line, where nothing else draws; the enemy above the centre and the
// party's fighter below it; the leader filling the portrait window and nothing of it outside;
// the list cursor's marker, a whole 12 x 12 piece of its frames, on the first row from (17, 110).
void battle_scene_check(const journey& j) {
    for (const char* name : {"battle", "battle next frame"}) {
        const ppm_picture b = j.screen(name);
        for (const auto& [x, y] : {std::pair{115, 75}, {205, 75}, {115, 165}, {205, 165}})
            EXPECT_TRUE(shows(b, x, y, journey_battle_rgb(JOURNEY_ARENA))) << "the arena, " << j.see(name);
        for (int32_t x = 0; x < 320; x++) {
            const ::testing::AssertionResult background = shows(b, x, 0, journey_arena_background_rgb());
            if (background) continue;
            ADD_FAILURE() << background.message() << ": the background, " << j.see(name);
            break;
        }
        EXPECT_TRUE(shows(b, JOURNEY_FIGHTER_X, JOURNEY_ENEMY_Y, journey_battle_rgb(JOURNEY_ENEMY)))
            << "the enemy, " << j.see(name);
        EXPECT_TRUE(shows(b, JOURNEY_FIGHTER_X, JOURNEY_PARTY_FIGHTER_Y, journey_battle_rgb(JOURNEY_PARTY_FIGHTER)))
            << "the party's fighter, " << j.see(name);
        for (const auto& [x, y] : {std::pair{208, 76}, {307, 76}, {208, 135}, {307, 135}, {258, 106}})
            EXPECT_TRUE(shows(b, x, y, journey_battle_rgb(JOURNEY_PARTY_FIGHTER))) << "the portrait, " << j.see(name);
        for (const auto& [x, y] : {std::pair{207, 100}, {258, 75}, {312, 120}, {258, 140}, {300, 160}})
            EXPECT_FALSE(shows(b, x, y, journey_battle_rgb(JOURNEY_PARTY_FIGHTER)))
                << "nothing of the portrait outside its window, " << j.see(name);
        EXPECT_TRUE(shows_marker(b, 17, 110)) << "the marker, " << j.see(name);
    }
}

// The player on the first map (before the stretch): its image of 16 x 24 pixels stands on its
// place at the middle of the screen, (160, 140), over its shadow; then the battle's screen, its
// report, and the map again.
void battle_screens_check(const journey& j) {
    const ppm_picture map = j.screen("first map");
    for (const auto& [x, y] : {std::pair{152, 116}, {160, 128}, {167, 139}})
        EXPECT_TRUE(shows(map, x, y, journey_player_rgb())) << "the player, " << j.see("first map");
    for (const auto& [x, y] : {std::pair{160, 114}, {150, 128}, {169, 128}, {160, 141}})
        EXPECT_FALSE(shows(map, x, y, journey_player_rgb())) << "beside the player, " << j.see("first map");

    // The battle's command list: the status window's halves at (8, 15) and (161, 15), the portrait
    // window's frame at (246, 74) round the window (208, 76) of 100 x 60 and the six command rows'
    // icons 19 pixels apart from (16, 109).
    const journey_sheet interface = journey_battle_interface_sheet();
    const ppm_picture b = j.screen("battle");
    EXPECT_TRUE(shows_frame(b, 10, 17, interface, 0)) << "the status window's left half, " << j.see("battle");
    EXPECT_TRUE(shows_frame(b, 163, 17, interface, 1)) << "its right half, " << j.see("battle");
    for (const auto& [x, y] : {std::pair{308, 100}, {280, 136}})
        EXPECT_TRUE(shows_frame(b, x, y, interface, 10)) << "the portrait frame, " << j.see("battle");
    for (int32_t row = 0; row < 6; row++)
        EXPECT_TRUE(shows_frame(b, 16, 115 + 19 * row, interface, 34)) << "command row " << row << ", " << j.see("battle");
    EXPECT_FALSE(shows_frame(b, 16, 115 + 19 * 6, interface, 34)) << "no seventh row, " << j.see("battle");
    battle_scene_check(j);

    // The report: its header (frame 33) at (0, 15) over the background tile (30) in the corner,
    // the bottom window (29) at (11, 188), the three members' panels (31) from (17, 38) 50 pixels
    // apart, each with its member's walking portrait (creatures 0, 6 and 7) at (20, 40) in it and
    // its three skill rows (32) from (135, 38) 15 pixels apart beside it.
    const journey_sheet report = journey_battle_report_sheet();
    const ppm_picture r = j.screen("report");
    EXPECT_TRUE(shows_frame(r, 60, 24, report, 33)) << "the header, " << j.see("report");
    EXPECT_TRUE(shows_frame(r, 20, 6, report, 30)) << "the background, " << j.see("report");
    EXPECT_TRUE(shows_frame(r, 130, 203, report, 29)) << "the bottom window, " << j.see("report");
    const std::vector<std::vector<uint8_t>> walks = {{7, 8, 9, 10}, {17, 18, 19, 20}, {21, 22, 23, 24}};
    for (int32_t k = 0; k < 3; k++) {
        const int32_t y0 = 50 * k;
        EXPECT_TRUE(shows_frame(r, 70, y0 + 60, report, 31)) << "panel " << k << ", " << j.see("report");
        EXPECT_TRUE(std::any_of(walks[k].begin(), walks[k].end(),
                                [&](uint8_t id) { return (bool)shows_frame(r, 28, y0 + 48, report, id); }))
            << "member " << k << "'s portrait, " << j.see("report");
        for (int32_t row = 0; row < 3; row++)
            EXPECT_TRUE(shows_frame(r, 210, y0 + 45 + 15 * row, report, 32))
                << "member " << k << "'s skill row " << row << ", " << j.see("report");
    }
    EXPECT_FALSE(shows_sheet(r, 70, 228, report)) << "nothing below the bottom window, " << j.see("report");

    expect_map_where_the_battle_began(j, "after the battle");
}

// ---- the save's stretch: from the map through the field menu, the status screen's party order
// page and back, the field menu's save option (the save-anywhere mod's) and the memory-card
// screen's save into slot 1 of a new card, back on the map; the run ends with its script (the
// port quits with status 0). Then a second run on that card: the title's continue, the card
// screen's load of slot 1, and the game on the map with the saved game state.

enum : int32_t { STATUS_MAP = 0x1000, CARD_SCREEN_MAP = 0x0C00, SAVE_OPTION = 5 };
// The field menu opens only past the story's opening (`game_mode` above 3): the script writes the
// mode that map 0x200's opening event sets after the opening maps 0x2D7 to 0x2D9, whose stages
// have no compiled image.
enum : int32_t { OPENING_DONE_MODE = 4 };

// The button pressed n times.
std::string presses(const char* button, int32_t n) {
    std::string steps;
    for (int32_t k = 0; k < n; k++) steps += press(button) + wait(6);
    return steps;
}

// The field menu's cursor moved down from its first option to the save option, a checkpoint at
// each option.
std::string option_name(int32_t option) {
    return option == SAVE_OPTION ? "save option" : "option " + std::to_string(option);
}
std::string down_to_the_save_option() {
    std::string steps;
    for (int32_t option = 1; option <= SAVE_OPTION; option++)
        steps += presses("DOWN", 1) + checkpoint(option_name(option));
    return steps;
}

// CROSS confirms and TRIANGLE cancels.
std::string save_steps() {
    return write(GAMESTATE + offsetof(gamestate_record, game_mode), OPENING_DONE_MODE) + wait(2) +
           // START opens the field menu; its second option, party order, leaves for the status screen.
           press("START") + wait(60) + checkpoint("field menu") + press("DOWN") + wait(10) + press("CROSS") +
           wait_map(STATUS_MAP, 300) + wait(250) + checkpoint("status") +
           // Leaving the page brings the field menu back over the status screen; leaving the menu
           // returns to the map.
           press("TRIANGLE") + wait(150) + checkpoint("status menu") + press("TRIANGLE") +
           wait_map(JOURNEY_FIRST_MAP, 300) + wait(150) +
           // The menu's last option opens the memory-card screen in save mode: card 1, which has
           // no file yet, the question whether to make it answered yes, slot 1.
           press("START") + wait(60) + down_to_the_save_option() + press("CROSS") +
           wait_map(CARD_SCREEN_MAP, 300) + wait(150) + checkpoint("card choice") + press("CROSS") + wait(200) +
           press("CROSS") + wait(300) + checkpoint("slot choice") + press("CROSS") + wait(400) + checkpoint("saved") +
           // The message acknowledged, the slot choice and the card choice left: back on the map.
           press("CROSS") + wait(60) + press_until("TRIANGLE", JOURNEY_FIRST_MAP) +
           wait(TITLE_CARD_FRAMES + MAP_OPEN_FRAMES) + checkpoint("back on the map") + wait(4);
}
const std::vector<std::string> save_checkpoints = {"field menu", "status",   "status menu", "option 1",
                                                   "option 2",   "option 3", "option 4",    "save option",
                                                   "card choice", "slot choice", "saved",    "back on the map"};

// The second run: power-on, the country select and the movie skipped, the title's menu opened on
// continue and confirmed, the card screen in load mode: card 1, slot 1, the message acknowledged.
std::string load_steps() {
    return wait_map(COUNTRY_MAP, 300) + wait(150) + press_until("START", MOVIE_MAP) + wait(40) +
           press_until("START", TITLE_MAP) + wait(150) + press("START") + wait(60) + checkpoint("continue") +
           press("CROSS") + wait_map(CARD_SCREEN_MAP, 300) + wait(150) + press("CROSS") + wait(200) +
           checkpoint("load slot choice") + press("CROSS") + wait(300) + press("CROSS") +
           wait_map(JOURNEY_FIRST_MAP, 400) + wait(TITLE_CARD_FRAMES + MAP_OPEN_FRAMES) + checkpoint("loaded") +
           wait(4);
}
const std::vector<std::string> load_checkpoints = {"continue", "load slot choice", "loaded"};

// The title: the backdrop's three pages, the logo's first frames and the menu of new game (logo
// frame 9) and continue (10), the item chosen in palette row 0 with the highlight beside it,
// the other in row 1.
enum title_item { TITLE_NEW_GAME, TITLE_CONTINUE };
void expect_title(const journey& j, const std::string& name, title_item chosen) {
    const ppm_picture t = j.screen(name);
    for (int32_t page = 0; page < 3; page++)
        EXPECT_TRUE(shows(t, 107 * page + 50, 60, journey_colour(journey_backdrop_sheet(page), 0)))
            << "backdrop page " << page << ", " << j.see(name);
    const journey_sheet logo = journey_logo_sheet();
    EXPECT_TRUE(shows(t, 25, 114, journey_colour(logo, 1))) << "the logo, " << j.see(name);
    EXPECT_TRUE(shows(t, 259, 103, journey_colour(logo, 2))) << "the logo, " << j.see(name);
    for (const title_item item : {TITLE_NEW_GAME, TITLE_CONTINUE}) {
        const int32_t y = item == TITLE_NEW_GAME ? 157 : 177;
        const char* what = item == TITLE_NEW_GAME ? "new game" : "continue";
        EXPECT_TRUE(shows(t, 85, y, journey_colour(logo, item == TITLE_NEW_GAME ? 9 : 10, item == chosen ? 0 : 1)))
            << what << (item == chosen ? ", chosen, " : ", ") << j.see(name);
        EXPECT_EQ((bool)shows_frame(t, 110, y, logo, JOURNEY_TITLE_HIGHLIGHT), item == chosen)
            << "the highlight beside the item chosen only, " << what << ", " << j.see(name);
    }
}

// Each line in order in the frame log.
void expect_in_order(const std::string& log, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        at = frame_log_line_at(log, line, at);
        ASSERT_NE(at, std::string::npos) << "no line " << line << " in order in\n" << tail(log);
        at++;
    }
}

// Map 0x200 open: its tile blocks lie where the camera near the map's right edge puts them:
// columns 6 to 9 of rows 0 to 2, column 7 from x 56 and row 1 from y 32.
void expect_first_map(const journey& j, const std::string& name) {
    const ppm_picture map = j.screen(name);
    struct block_at {
        int32_t x, y, block;
    };
    for (const block_at& b : {block_at{20, 10, 6}, {60, 10, 7}, {183, 31, 7}, {185, 10, 8}, {316, 10, 9},
                              {20, 40, 16}, {100, 100, 17}, {250, 159, 18}, {20, 161, 26}, {250, 230, 28}}) {
        const std::vector<int> c = field_block_rgb(b.block);
        EXPECT_TRUE(shows(map, b.x, b.y, {c[0], c[1], c[2]})) << "block " << b.block << ", " << j.see(name);
    }
}

// The field menu's cursor: beside option n at (176, 49 + 14n).
enum : int32_t { MENU_CURSOR_X = 176, MENU_OPTION_Y = 49, MENU_OPTION_STEP = 14 };
std::array<int32_t, 4> menu_cursor_place(int32_t option) {
    return {MENU_CURSOR_X, MENU_OPTION_Y + MENU_OPTION_STEP * option, JOURNEY_CURSOR_W, JOURNEY_CURSOR_H};
}

// The field menu's panels: the three party panels (the lower part over the upper bar's left),
// the title bar, the options' backdrop (of six options or five) and the bottom bar; the cursor
// beside option cursor and beside no other, and the backdrop round every option's cursor place
// (the pixels at its four corners, just outside it).
void expect_field_menu(const journey& j, const std::string& name, uint8_t backdrop, int32_t cursor) {
    const journey_sheet w = journey_window_sheet();
    const ppm_picture m = j.screen(name);
    for (int32_t r = 0; r < 3; r++) {
        EXPECT_TRUE(shows_frame(m, 50, 29 + 46 * r, w, JOURNEY_PANEL_LOWER)) << "panel " << r << ", " << j.see(name);
        EXPECT_TRUE(shows_frame(m, 125, 27 + 46 * r, w, JOURNEY_PANEL_UPPER)) << "panel " << r << ", " << j.see(name);
    }
    EXPECT_TRUE(shows_frame(m, 80, 14, w, JOURNEY_MENU_TITLE)) << "the title bar, " << j.see(name);
    EXPECT_TRUE(shows_frame(m, 300, 90, w, backdrop)) << "the options' backdrop, " << j.see(name);
    EXPECT_TRUE(shows_frame(m, 80, 190, w, JOURNEY_MENU_BOTTOM)) << "the bottom bar, " << j.see(name);
    const int32_t options = backdrop == JOURNEY_MENU_SIX_OPTIONS ? 6 : 5;
    for (int32_t n = 0; n < options; n++) {
        const std::array<int32_t, 4> at = menu_cursor_place(n);
        if (n == cursor)
            EXPECT_TRUE(shows_cursor(m, at[0], at[1])) << "the cursor beside option " << n << ", " << j.see(name);
        else
            EXPECT_TRUE(shows_no_cursor(m, at[0], at[1])) << "no cursor beside option " << n << ", " << j.see(name);
        for (const auto& [x, y] : {std::pair{at[0] - 1, at[1] - 1}, {at[0] + at[2], at[1] - 1},
                                   {at[0] - 1, at[1] + at[3]}, {at[0] + at[2], at[1] + at[3]}})
            EXPECT_TRUE(shows_frame(m, x, y, w, backdrop))
                << "the backdrop round option " << n << "'s cursor, " << j.see(name);
    }
}

// The slot chooser's arrow beside the selection round slot n: at y 49, 22 pixels left of the
// selection and 0 to 10 pixels on as it moves; none beside the other slots.
void expect_slot_arrow(const ppm_picture& p, int32_t slot, const std::string& see) {
    constexpr int32_t ARROW_X = 87, ARROW_Y = 49, ARROW_REACH = 10, SLOT_STEP = 68;
    bool shown = false;
    for (int32_t dx = 0; dx <= ARROW_REACH && !shown; dx++)
        shown = shows_cursor(p, ARROW_X + SLOT_STEP * slot + dx, ARROW_Y);
    EXPECT_TRUE(shown) << "the arrow beside slot " << slot + 1 << ", " << see;
    for (int32_t k = 0; k < 3; k++) {
        if (k == slot) continue;
        EXPECT_TRUE(shows_no_glyph(p, ARROW_X + SLOT_STEP * k, ARROW_Y, ARROW_REACH + JOURNEY_CURSOR_W, JOURNEY_CURSOR_H,
                                   JOURNEY_GLYPH_CURSOR))
            << "no arrow beside slot " << k + 1 << ", " << see;
    }
}

// The glyphs of the memory-card screen's message entry from (x, y), in a window of palette row 0.
void expect_message(const ppm_picture& p, int32_t x, int32_t y, int32_t entry, const std::string& see) {
    const std::vector<uint8_t> codes = journey_card_message(entry);
    for (size_t n = 0; n < codes.size(); n++)
        EXPECT_TRUE(shows_glyph(p, x + JOURNEY_NAME_GLYPH_ADVANCE * (int32_t)n, y, JOURNEY_NAME_GLYPH_SIDE,
                                JOURNEY_NAME_GLYPH_SIDE, JOURNEY_GLYPH_NAME, codes[n] - JOURNEY_NAME_FIRST_CODE))
            << "character " << n << " of entry " << entry << ", " << see;
}

// Some portrait of the card screen's sheet shows at (x, y).
::testing::AssertionResult shows_portrait(const ppm_picture& p, int32_t x, int32_t y) {
    const journey_sheet card = journey_card_sheet();
    for (uint8_t f = 40; f <= 47; f++)
        if (flat_sheet_row_at(p, x, y, card.seed, card.frames, f) >= 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no portrait at (" << x << ", " << y << ")";
}

void expect_save_screens(const journey& j) {
    expect_in_order(j.first.log, {"C [0-9]+ first map .*", "M [0-9]+ map 0x1000",
                                  "L [0-9]+ tier 1 file 0x207 STSTATUS .*", "C [0-9]+ status menu .*",
                                  "M [0-9]+ map 0x200", "M [0-9]+ map 0xC00",
                                  "L [0-9]+ tier 1 file 0x[0-9A-F]+ STGMCARD .*", "C [0-9]+ saved .*",
                                  "M [0-9]+ map 0x200", "C [0-9]+ back on the map stage 2 map 0x200 .*"});
    EXPECT_NE(j.first.run.err.find("script complete"), std::string::npos) << tail(j.first.run.err);
    // The menu opens on its first option; each press of down takes the cursor to the next
    // option, inside the backdrop, up to the save option, and nothing else changes.
    expect_field_menu(j, "field menu", JOURNEY_MENU_SIX_OPTIONS, 0);
    for (int32_t option = 1; option <= SAVE_OPTION; option++)
        expect_field_menu(j, option_name(option), JOURNEY_MENU_SIX_OPTIONS, option);
    EXPECT_TRUE(differ_exactly_in(j.screen("field menu"), j.screen("save option"),
                                  {menu_cursor_place(0), menu_cursor_place(SAVE_OPTION)}))
        << "the cursor moved, " << j.see("field menu") << ", " << j.see("save option");
    // The party order page: each party row's upper bar, lower part and side and the walking
    // portrait over the status screen's background, the cursor (frame 30) over the first row's
    // upper bar, the hint and message panels below the rows (the window frame's halves); then
    // the field menu of five options over it.
    const journey_sheet w = journey_window_sheet(), status = journey_status_sheet();
    const ppm_picture s = j.screen("status");
    EXPECT_TRUE(shows_frame(s, 8, 25, status, 30)) << "the cursor on the first row, " << j.see("status");
    for (int32_t r = 1; r < 3; r++)
        EXPECT_TRUE(shows_frame(s, 8, 25 + 46 * r, w, JOURNEY_PANEL_UPPER))
            << "no cursor on row " << r << ", " << j.see("status");
    for (int32_t r = 0; r < 3; r++) {
        EXPECT_TRUE(shows_frame(s, 60, 27 + 46 * r, w, JOURNEY_PANEL_UPPER)) << "row " << r << ", " << j.see("status");
        EXPECT_TRUE(shows_frame(s, 50, 50 + 46 * r, w, JOURNEY_PANEL_LOWER)) << "row " << r << ", " << j.see("status");
        EXPECT_TRUE(shows_frame(s, 120, 50 + 46 * r, w, JOURNEY_PANEL_SIDE)) << "row " << r << ", " << j.see("status");
        EXPECT_TRUE(shows_sheet(s, 115, 27 + 46 * r, status)) << "row " << r << "'s portrait, " << j.see("status");
        EXPECT_FALSE(shows_frame(s, 115, 27 + 46 * r, status, JOURNEY_STATUS_BACKGROUND))
            << "row " << r << "'s portrait, " << j.see("status");
    }
    EXPECT_TRUE(shows_frame(s, 250, 170, status, JOURNEY_STATUS_BACKGROUND)) << j.see("status");
    EXPECT_TRUE(shows_frame(s, 250, 200, w, 8)) << "the hint panel, " << j.see("status");
    EXPECT_TRUE(shows_frame(s, 100, 225, w, 9)) << "the message panel, " << j.see("status");
    // The menu over the status screen keeps the option chosen, party order.
    expect_field_menu(j, "status menu", JOURNEY_MENU_FIVE_OPTIONS, 1);
    EXPECT_TRUE(shows_frame(j.screen("status menu"), 250, 220, status, JOURNEY_STATUS_BACKGROUND))
        << j.see("status menu");
    // The memory-card screen: its background, title bar and panel, and the cursor beside the
    // first of the two cards' lines; the slot chooser's three boxes (the window frame's halves)
    // with the selection round slot 1 (palette row 1) and the arrow beside it, the slot empty
    // before the save; after it, the party's first portrait in it and the player's name in its
    // summary.
    const journey_sheet card = journey_card_sheet();
    const ppm_picture c = j.screen("card choice");
    EXPECT_TRUE(shows_frame(c, 10, 50, card, JOURNEY_CARD_BACKGROUND)) << j.see("card choice");
    EXPECT_TRUE(shows_frame(c, 100, 10, card, JOURNEY_CARD_TITLE)) << j.see("card choice");
    EXPECT_TRUE(shows_frame(c, 100, 150, card, JOURNEY_CARD_PANEL)) << j.see("card choice");
    EXPECT_TRUE(shows_cursor(c, 194, 189)) << "the cursor beside card 1, " << j.see("card choice");
    EXPECT_TRUE(shows_no_cursor(c, 194, 203)) << "none beside card 2, " << j.see("card choice");
    const ppm_picture slots = j.screen("slot choice"), saved = j.screen("saved");
    for (int32_t k = 0; k < 3; k++) {
        EXPECT_TRUE(shows_frame(slots, 110 + 68 * k, 50, w, 9)) << "box " << k << ", " << j.see("slot choice");
        EXPECT_TRUE(shows_frame(slots, 164 + 68 * k, 50, w, 8)) << "box " << k << ", " << j.see("slot choice");
    }
    EXPECT_TRUE(shows(slots, 103, 70, journey_colour(w, 9, 1))) << "the selection, " << j.see("slot choice");
    for (const auto& [shot, name] : {std::pair{&slots, "slot choice"}, {&saved, "saved"}})
        expect_slot_arrow(*shot, 0, j.see(name));
    EXPECT_FALSE(shows_portrait(slots, 121, 47)) << "slot 1 is empty, " << j.see("slot choice");
    EXPECT_TRUE(shows_no_glyph(slots, 72, 138, 40, JOURNEY_NAME_GLYPH_SIDE, JOURNEY_GLYPH_NAME))
        << "no name in the summary, " << j.see("slot choice");
    // The slot list's rows where a summary's values go end at their x: the money's (entry 34
    // while the slot is empty) at 115, before its unit (entry 21) at 118; the levels' (entry 35)
    // at 185, 237 and 289, so nothing shows right of the last level label (entry 20 at 260).
    const int32_t message_w = (int32_t)JOURNEY_CARD_MESSAGE_GLYPHS * JOURNEY_NAME_GLYPH_ADVANCE;
    expect_message(slots, 115 - message_w, 163, 34, "the money's row, " + j.see("slot choice"));
    EXPECT_TRUE(shows_no_glyph(slots, 115 - 2, 163, 5, JOURNEY_NAME_GLYPH_SIDE, JOURNEY_GLYPH_NAME))
        << "the money's row ends at 115, " << j.see("slot choice");
    for (const auto& [shot, name] : {std::pair{&slots, "slot choice"}, {&saved, "saved"}}) {
        expect_message(*shot, 118, 163, 21, "the money's unit, " + j.see(name));
        EXPECT_TRUE(shows_no_glyph(*shot, 260 + message_w, 125, 320 - 260 - message_w, JOURNEY_NAME_GLYPH_SIDE,
                                   JOURNEY_GLYPH_NAME))
            << "nothing right of the last level label, " << j.see(name);
    }
    EXPECT_TRUE(shows_portrait(saved, 121, 47)) << "slot 1 is saved, " << j.see("saved");
    expect_name(saved, 72, 138, TYPED_NAME, JOURNEY_NAME_GLYPH_ADVANCE, 0, "the summary's name, " + j.see("saved"));
    expect_map_where_the_battle_began(j, "back on the map");
}

// The save file's bytes on a card image: its system block (212 bytes at 512) and slot 1's image
// (9,924 bytes at 768).
struct saved_file {
    std::vector<uint8_t> block, slot;
};
saved_file read_save(const std::string& card) {
    std::vector<uint8_t> image = read_file_bytes(card);
    saved_file f{std::vector<uint8_t>(SAVE_SYSTEM_BYTES), std::vector<uint8_t>(SAVE_SLOT_IMAGE_BYTES)};
    if (image.size() != CARD_IMAGE_SIZE) {
        ADD_FAILURE() << "no card image in " << card;
        return f;
    }
    const int first = cardfs_find_file(image.data(), "BESLES-09284QLMV-EUR"); // language 2's name
    EXPECT_GE(first, 0) << "no save file on the card";
    if (first < 0) return f;
    EXPECT_EQ(cardfs_rw(image.data(), first, 512, f.block.data(), SAVE_SYSTEM_BYTES, false), 0);
    EXPECT_EQ(cardfs_rw(image.data(), first, 768, f.slot.data(), SAVE_SLOT_IMAGE_BYTES, false), 0);
    return f;
}

uint8_t xor_from_4(const std::vector<uint8_t>& bytes) {
    uint8_t x = 0;
    for (size_t i = 4; i < bytes.size(); i++) x ^= bytes[i];
    return x;
}

// A checkpoint's game state dump of a run (cpNN_NAME.bin).
std::vector<uint8_t> checkpoint_state(const fixture_script_run& r, const std::string& name) {
    for (const auto& e : std::filesystem::directory_iterator(r.dir)) {
        const std::string file = e.path().filename().string();
        if (file.size() > 5 + name.size() && file.substr(5) == name + ".bin") return read_file_bytes(e.path().string());
    }
    ADD_FAILURE() << "no dump of checkpoint " << name << " in " << r.dir;
    return {};
}

// Where two game states differ in the slot image's bytes 4 on, the play clock (+0x48 to +0x53)
// aside.
std::vector<size_t> state_differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<size_t> at;
    if (a.size() < SAVE_SLOT_IMAGE_BYTES || b.size() < SAVE_SLOT_IMAGE_BYTES) return {0};
    const size_t clock = offsetof(gamestate_record, play_accumulator), clock_end = clock + 12;
    for (size_t i = 4; i < SAVE_SLOT_IMAGE_BYTES; i++)
        if (a[i] != b[i] && (i < clock || i >= clock_end)) at.push_back(i);
    return at;
}

// The card after the first run holds the save with its check bytes, the game state of the
// moment of saving; the second run shows the title's menu on continue and the saved slot with
// its portrait and the player's name, and resumes on map 0x200 with that game state.
void expect_loaded(const journey& saved, const journey& loaded) {
    expect_in_order(loaded.first.log, {"M [0-9]+ map 0xE00", "C [0-9]+ continue .*", "M [0-9]+ map 0xC00",
                                       "L [0-9]+ tier 1 file 0x[0-9A-F]+ STGMCARD .*", "M [0-9]+ map 0x200",
                                       "C [0-9]+ loaded stage 2 map 0x200 .*"});
    const saved_file f = read_save(saved.first_card);
    EXPECT_EQ(f.block[0], xor_from_4(f.block)) << "the system block's check byte";
    EXPECT_EQ(std::string(f.block.begin() + 4, f.block.begin() + 8), "QLMV");
    EXPECT_EQ(f.block[1], 0) << "slot 1 saved last";
    EXPECT_EQ(f.slot[0], xor_from_4(f.slot)) << "the slot's check byte";
    EXPECT_EQ(f.slot[2], SAVE_VERSION);
    const std::vector<uint8_t> at_save = checkpoint_state(saved.first, "saved");
    EXPECT_EQ(state_differences(f.slot, at_save), std::vector<size_t>{}) << "the slot holds the game state saved";
    EXPECT_EQ(state_differences(checkpoint_state(loaded.first, "loaded"), f.slot), std::vector<size_t>{})
        << "the game loaded is the one saved";
    expect_title(loaded, "continue", TITLE_CONTINUE);
    const ppm_picture slots = loaded.screen("load slot choice");
    EXPECT_TRUE(shows_portrait(slots, 121, 47)) << loaded.see("load slot choice");
    expect_slot_arrow(slots, 0, loaded.see("load slot choice"));
    expect_name(slots, 72, 138, TYPED_NAME, JOURNEY_NAME_GLYPH_ADVANCE, 0,
                "the summary's name, " + loaded.see("load slot choice"));
    expect_map_where_the_battle_began(loaded, "loaded");
}

// The title's new game opens map 0x2D7's scene, whose stage script the disc has no compiled image
// of: the script asks for the set-up's map instead once new game is chosen. There the player
// types two keys of the keyboard's first row (codes 0x0E and 0x0F), ends the name with START and
// confirm, takes the first party and answers yes to the confirmation: the name is written and
// the set-up asks for map 0x2D8. Its stage has no compiled image either, so the script asks for
// the first map whose stage has one, 0x200, in its place: it opens behind the title card with
// the disc's tiles.
TEST(JourneyProgram, FromPowerOnThroughTheTitleAndANewGameNamedOnTheKeyboardToTheFirstMap) {
    // The country select's pictures come in some 125 frames after its map, later as the disc's
    // early files grow: the checkpoint leaves a margin.
    std::string steps = wait_map(COUNTRY_MAP, 300) + wait(150) + checkpoint("country") +
                        // START takes the first choice, language 2; the movie plays until START.
                        press_until("START", MOVIE_MAP) + wait(40) + checkpoint("movie") +
                        press_until("START", TITLE_MAP) +
                        // START shows the menu, on continue; up goes to new game.
                        wait(150) + press("START") + wait(60) + press("UP") + wait(20) + checkpoint("title") +
                        write(PENDING_MAP, NAME_ENTRY_MAP) + wait_map(NAME_ENTRY_MAP, 100) + wait(250) +
                        checkpoint("keyboard") + press("CROSS") + press("RIGHT") + press("CROSS") +
                        checkpoint("name typed") + press("START") + press("CROSS") + wait(40) + press("CROSS") +
                        wait(40) + checkpoint("confirmation") + press("CROSS") +
                        R"({"type": "wait_mem", "addr": )" + std::to_string(PENDING_MAP) + R"(, "value": )" +
                        std::to_string(FIRST_MAP) + R"(, "timeout": 400},)" "\n" +
                        R"({"type": "wait_mem", "addr": )" + std::to_string(GAMESTATE + offsetof(gamestate_record, name)) +
                        R"(, "size": 2, "value": )" + std::to_string(0x0F0E) + R"(, "timeout": 1},)" "\n" +
                        checkpoint("named") + write(PENDING_MAP, JOURNEY_FIRST_MAP) +
                        wait_map(JOURNEY_FIRST_MAP, 200) + wait(TITLE_CARD_FRAMES) + checkpoint("title card") +
                        wait(MAP_OPEN_FRAMES) + checkpoint("first map") + battle_steps() + save_steps();
    steps.erase(steps.size() - 2);
    std::vector<std::string> checkpoints = {"country",      "movie",      "title",    "keyboard", "name typed",
                                            "confirmation", "title card", "first map"};
    checkpoints.insert(checkpoints.end(), battle_checkpoints.begin(), battle_checkpoints.end());
    checkpoints.insert(checkpoints.end(), save_checkpoints.begin(), save_checkpoints.end());
    const journey j = play(steps, 12000, checkpoints);
    ASSERT_EQ(j.first.run.exit_status, 0) << tail(j.first.run.err);
    ASSERT_EQ(j.second.run.exit_status, 0) << tail(j.second.run.err);
    EXPECT_TRUE(j.first.log == j.second.log) << "the same presses play the same game";
    // The second run, on the card the first one saved to.
    std::string load = load_steps();
    load.erase(load.size() - 2);
    const journey l = play(load, 4000, load_checkpoints, j.first_card);
    ASSERT_EQ(l.first.run.exit_status, 0) << tail(l.first.run.err);
    ASSERT_EQ(l.second.run.exit_status, 0) << tail(l.second.run.err);
    EXPECT_TRUE(l.first.log == l.second.log) << "the same presses load the same game";
    std::vector<std::string> lines = {"M [0-9]+ map 0x1600", "L [0-9]+ tier 1 file 0x165 CNTY_SEL .*", "C [0-9]+ country .*",
                                      "M [0-9]+ map 0xE02", "L [0-9]+ tier 1 file 0x1D0 STQLTITL .*", "C [0-9]+ movie .*",
                                      "M [0-9]+ map 0xE00", "C [0-9]+ title .*", "M [0-9]+ map 0x500",
                                      "L [0-9]+ tier 1 file 0x206 STPLNMET .*", "C [0-9]+ keyboard .*",
                                      "C [0-9]+ name typed .*", "C [0-9]+ confirmation .*",
                                      "C [0-9]+ named .*", "M [0-9]+ map 0x200", "L [0-9]+ tier 2 file 0x1D2 WSTAG200 .*",
                                      "C [0-9]+ first map .*"};
    lines.insert(lines.end(), battle_log.begin(), battle_log.end());
    ASSERT_NO_FATAL_FAILURE(expect_in_order(j.first.log, lines));

    // The country select: the backdrop scrolled in, the title pieces and the first choice's
    // highlight.
    const journey_sheet country = journey_country_sheet();
    const ppm_picture c = j.screen("country");
    EXPECT_TRUE(shows_frame(c, 60, 60, country, 0)) << "the backdrop, " << j.see("country");
    EXPECT_TRUE(shows_frame(c, 300, 40, country, 1)) << "piece 1, " << j.see("country");
    EXPECT_TRUE(shows_frame(c, 180, 20, country, 2)) << "piece 2, " << j.see("country");
    EXPECT_TRUE(shows_frame(c, 20, 175, country, 3)) << "piece 3, " << j.see("country");
    EXPECT_TRUE(shows_frame(c, 160, 118, country, 4)) << "the first choice's highlight, " << j.see("country");
    EXPECT_FALSE(shows_frame(c, 160, 138, country, 5)) << "the second's is not lit, " << j.see("country");

    // The movie: its flat grey frame in the display of 320 x 480 from line 36.
    const ppm_picture m = j.screen("movie");
    const std::vector<int> grey = m.at(160, 150);
    EXPECT_EQ(grey[0], grey[1]) << j.see("movie");
    EXPECT_EQ(grey[1], grey[2]) << j.see("movie");
    EXPECT_GT(grey[0], 120) << "a bright grey, " << j.see("movie");
    for (const auto& [x, y] : {std::pair{2, 40}, {317, 270}}) EXPECT_EQ(m.at(x, y), grey) << j.see("movie");
    EXPECT_EQ(m.at(160, 10), (std::vector<int>{0, 0, 0})) << "black above the movie, " << j.see("movie");

    // The title: the backdrop's three pages, the logo's first frames and the menu on new game.
    expect_title(j, "title", TITLE_NEW_GAME);

    // The set-up: the keyboard's panel (frame 29) and its grid's frame (37) over the backdrop,
    // the name field empty with the name cursor (frame 40) on its first place; the two keys
    // typed show in the name field (19 pixels apart, palette row 1), the name cursor on its third
    // place; then the confirmation's panels from the set-up's sheet with the name typed (palette
    // row 1) and the cursor beside yes.
    const journey_sheet keys = journey_keyboard_sheet();
    const ppm_picture k = j.screen("keyboard");
    EXPECT_TRUE(shows_frame(k, 150, 30, keys, 29)) << "the keyboard's panel, " << j.see("keyboard");
    EXPECT_TRUE(shows_frame(k, 150, 120, keys, 37)) << "the grid's frame, " << j.see("keyboard");
    EXPECT_TRUE(shows_frame(k, 83, 72, keys, 40)) << "the name cursor, " << j.see("keyboard");
    EXPECT_TRUE(shows_no_glyph(k, 75, 64, 3 * NAME_FIELD_STEP, JOURNEY_NAME_GLYPH_SIDE, JOURNEY_GLYPH_NAME))
        << "an empty name, " << j.see("keyboard");
    const ppm_picture typed = j.screen("name typed");
    expect_name(typed, 75, 64, TYPED_NAME, NAME_FIELD_STEP, 1, "the name field, " + j.see("name typed"));
    EXPECT_TRUE(shows_frame(typed, 83 + 2 * NAME_FIELD_STEP, 72, keys, 40)) << "the name cursor, " << j.see("name typed");
    const ppm_picture p = j.screen("confirmation");
    EXPECT_FALSE(shows_frame(p, 150, 30, keys, 29)) << "the keyboard has closed, " << j.see("confirmation");
    const journey_sheet setup = journey_new_game_sheet();
    for (const auto& [x, y] : {std::pair{85, 62}, {85, 104}})
        EXPECT_TRUE(shows_sheet(p, x, y, setup)) << "the confirmation's panels, " << j.see("confirmation");
    expect_name(p, 97, 66, TYPED_NAME, JOURNEY_NAME_GLYPH_ADVANCE, 1, "the name, " + j.see("confirmation"));
    EXPECT_TRUE(shows_cursor(p, 90, 185)) << "the cursor beside yes, " << j.see("confirmation");
    EXPECT_TRUE(shows_no_cursor(p, 90, 199)) << "none beside no, " << j.see("confirmation");

    // Map 0x200 opens behind the title card's ten bars, bar n at y 24n in red 0x10 (n + 1).
    const ppm_picture card = j.screen("title card");
    for (int32_t n = 0; n < 10; n++) {
        const int red = 2 * (n + 1) << 3 | 2 * (n + 1) >> 2;
        EXPECT_TRUE(shows(card, 316, 24 * n + 12, {red, 0, 0})) << "bar " << n << ", " << j.see("title card");
    }
    expect_first_map(j, "first map");
    battle_screens_check(j);
    expect_save_screens(j);
    expect_loaded(j, l);
}

// The title uploads the font again after the intro movie, which drew over it: the log says the
// font file's shape once, at start-up.
TEST(JourneyProgram, TheFontFilesShapeIsLoggedOnceThoughTheTitleUploadsTheFontAgain) {
    std::string steps = wait_map(COUNTRY_MAP, 300) + wait(150) + press_until("START", MOVIE_MAP) + wait(40) +
                        press_until("START", TITLE_MAP) + wait(30);
    steps.erase(steps.size() - 2);
    const fixture_script_run r =
        fixture_script_run_on(journey_disc(), nullptr, steps, 1500, {"--crash-dir", make_scratch_dir()});
    ASSERT_EQ(r.run.exit_status, 0) << tail(r.run.err);
    ASSERT_NO_FATAL_FAILURE(expect_in_order(r.log, {"M [0-9]+ map 0xE02", "M [0-9]+ map 0xE00"}));
    EXPECT_EQ(count_lines_containing(r.run.err, "port: message: file 647"), 1) << tail(r.run.err);
}

// The card battle on the same disc, entered as a field opponent enters it (the map to return
// to, opponent 1 and the card battle's map written): the player confirms, marks, puts down
// and answers no in turn while the opponent plays its deck, until the match ends and the game
// is back on the map it left. Opponent 1's deck of card 1 wins over the player's first hand:
// reward row 3's item (362) is not given.
TEST(JourneyProgram, ACardMatchBothSidesPlayToItsEnd) {
    constexpr uint32_t RETURN_MAP = 0x34, SCENE_PARAM = 0x26D0;
    constexpr uint32_t REWARD_COUNT = GAMESTATE + 0x7C + 362, CARD_MAP = 0x0700;
    auto presses = [](const char* button, int32_t count) {
        return R"({"type": "press", "buttons": [")" + std::string(button) + R"("], "frames": 1, "release": 1, "repeat": )" +
               std::to_string(count) + "},\n";
    };
    std::string steps = wait_map(COUNTRY_MAP, 300) + wait(30) + write(GAMESTATE + RETURN_MAP, COUNTRY_MAP) +
                        write(GAMESTATE + SCENE_PARAM, 1) + write(PENDING_MAP, CARD_MAP) +
                        wait_map(CARD_MAP, 300);
    for (int32_t turn = 0; turn < 30; turn++) {
        steps += presses("CROSS", 60) + presses("TRIANGLE", 1) + presses("SQUARE", 1);
        if (turn == 6) steps += checkpoint("match");
    }
    steps += R"({"type": "press", "buttons": ["CROSS"], "frames": 1, "release": 1, "timeout": 3000,
                 "until": {"type": "wait_map", "map": )" + std::to_string(COUNTRY_MAP) + "}},\n" +
             R"({"type": "wait_mem", "addr": )" + std::to_string(REWARD_COUNT) + R"(, "size": 1, "value": 0, "timeout": 1})";
    const journey j = play(steps, 8000, {"match"});
    ASSERT_EQ(j.first.run.exit_status, 0) << tail(j.first.run.err);
    ASSERT_EQ(j.second.run.exit_status, 0) << tail(j.second.run.err);
    EXPECT_TRUE(j.first.log == j.second.log) << "the same presses play the same match";
    const std::string& log = j.first.log;
    const size_t card_map = frame_log_line_at(log, "M [0-9]+ map 0x700");
    ASSERT_NE(card_map, std::string::npos) << tail(log);
    const size_t loaded = frame_log_line_at(log, "L [0-9]+ tier 1 file 0x161 CARDGAME .*", card_map);
    EXPECT_NE(loaded, std::string::npos) << tail(log);
    EXPECT_NE(frame_log_line_at(log, "M [0-9]+ map 0x1600", loaded), std::string::npos) << "back on the map\n" << tail(log);
    EXPECT_EQ(count_lines_containing(j.first.run.err, "port: fatal"), 0) << tail(j.first.run.err);
    // The match's table: the player's hand of six cards face up in a row over the table.
    const ppm_picture m = j.screen("match");
    for (int32_t x : {40, 80, 121, 162, 203, 245})
        EXPECT_NE(m.at(x, 112), m.at(x, 200)) << "a card at x " << x << ", " << j.see("match");
}

// ---- saves on card files

enum : uint32_t { SCENE_PARAM_WORD = GAMESTATE + 0x26D0 };

// From power-on to the memory-card screen in save mode, entered from the country select (a
// scene parameter below 0 asks for saving), and card 1 chosen.
std::string card_screen_steps() {
    return wait_map(COUNTRY_MAP, 300) + wait(30) + write(SCENE_PARAM_WORD, -1) +
           write(PENDING_MAP, CARD_SCREEN_MAP) + wait_map(CARD_SCREEN_MAP, 300) + wait(150) + press("CROSS") + wait(200);
}
// On a new card: the save file made (the question answered yes) and slot 1 saved.
std::string new_file_steps() {
    return card_screen_steps() + press("CROSS") + wait(300) + press("CROSS") + wait(400) + checkpoint("saved");
}
// Over slot 1: slot 1 chosen, the question whether to overwrite it answered yes.
std::string overwrite_steps() {
    return card_screen_steps() + press("CROSS") + wait(100) + checkpoint("asked") + press("CROSS") + wait(30) +
           checkpoint("writing") + wait(400) + checkpoint("saved");
}
enum : int32_t { CARD_RUN_FRAMES = 3000 };

std::string steps_of(std::string steps) {
    steps.erase(steps.size() - 2);
    return steps;
}

// The card's save file holds slot 1 with its check bytes (the game refuses one without).
void expect_slot_1_saved(const std::string& card, const std::string& what) {
    const saved_file f = read_save(card);
    EXPECT_EQ(f.block[0], xor_from_4(f.block)) << what << ": the system block's check byte";
    EXPECT_EQ(f.slot[0], xor_from_4(f.slot)) << what << ": the slot's check byte";
    EXPECT_EQ(f.slot[2], SAVE_VERSION) << what;
    EXPECT_EQ(f.block[1], 0) << what << ": slot 1 saved last";
}

const std::vector<std::string> card_args = {"--memcard2", "none"};

fixture_script_run card_run(const std::string& steps, std::vector<std::string> args) {
    args.insert(args.end(), card_args.begin(), card_args.end());
    args.insert(args.end(), {"--crash-dir", make_scratch_dir()});
    return fixture_script_run_on(journey_disc(), nullptr, steps_of(steps), CARD_RUN_FRAMES, args);
}

// The frame of a checkpoint in a frame log, or -1.
long checkpoint_frame(const std::string& log, const std::string& name) {
    std::smatch m;
    return std::regex_search(log, m, std::regex("\nC ([0-9]+) " + name + " ")) ? std::stol(m[1].str()) : -1;
}

// The F lines of a frame log from a frame on.
std::string frame_lines_from(const std::string& log, long frame) {
    std::string lines;
    for (size_t at = 0, end; at < log.size(); at = end + 1) {
        end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        if (log.compare(at, 2, "F ") == 0 && std::stol(log.substr(at + 2, 12)) >= frame)
            lines.append(log, at, end - at + 1);
    }
    return lines;
}

// A save on a card file holds its changes until it ends and writes them back once; the game
// sees none of that: its frame log is the one of the same save on a card kept in memory.
TEST(JourneyProgram, ASaveOnACardFilePlaysAsOnACardInMemory) {
    const std::string card = card_copy("");
    const fixture_script_run on_file = card_run(new_file_steps(), {"--memcard1", card});
    const fixture_script_run in_memory = card_run(new_file_steps(), {});
    ASSERT_EQ(on_file.run.exit_status, 0) << tail(on_file.run.err);
    ASSERT_EQ(in_memory.run.exit_status, 0) << tail(in_memory.run.err);
    ASSERT_NE(checkpoint_frame(on_file.log, "saved"), -1) << tail(on_file.log);
    EXPECT_TRUE(on_file.log == in_memory.log) << "the same frames, card file or not";
    expect_slot_1_saved(card, "the new card");
    EXPECT_NE(on_file.run.err.find("port: memcard 1: " + card + ": a new formatted card"), std::string::npos);
    EXPECT_EQ(count_lines_containing(on_file.run.err, "cannot save"), 0) << tail(on_file.run.err);
}

// A save over slot 1, ready to be stopped: the card with the old save and the one the save
// left, the script, and the state saved at the question whether to overwrite the slot.
struct overwrite_runs {
    std::string old_card, new_card, states;
    std::vector<uint8_t> old_bytes, new_bytes;
    fixture_script_run second; // the run that saved over the slot
    long asked = -1, saved = -1;
    std::vector<std::string> args; // a run from the state at the question, without a card
};

void prepare_overwrite(overwrite_runs* o) {
    o->old_card = card_copy("");
    const fixture_script_run first = card_run(new_file_steps(), {"--memcard1", o->old_card});
    ASSERT_EQ(first.run.exit_status, 0) << tail(first.run.err);
    expect_slot_1_saved(o->old_card, "the old card");

    o->states = make_scratch_dir();
    o->new_card = card_copy(o->old_card);
    o->second = card_run(overwrite_steps(), {"--memcard1", o->new_card, "--save-state", "asked:" + o->states + "/asked.state",
                                             "--save-state", "writing:" + o->states + "/writing.state"});
    ASSERT_EQ(o->second.run.exit_status, 0) << tail(o->second.run.err);
    expect_slot_1_saved(o->new_card, "the new card");
    o->old_bytes = read_file_bytes(o->old_card);
    o->new_bytes = read_file_bytes(o->new_card);
    ASSERT_NE(o->old_bytes, o->new_bytes) << "the second save changed the card";
    o->asked = checkpoint_frame(o->second.log, "asked");
    o->saved = checkpoint_frame(o->second.log, "saved");
    ASSERT_TRUE(o->asked > 0 && o->saved > o->asked) << tail(o->second.log);
    o->args = {"--no-disc-check", "--script", o->second.dir + "/script.json", "--load-state", o->states + "/asked.state"};
    const std::vector<std::string> plain = game_disc_write_plain(journey_disc());
    o->args.insert(o->args.end(), plain.begin(), plain.end());
    o->args.insert(o->args.end(), card_args.begin(), card_args.end());
}

// A save over slot 1 killed (SIGKILL) at many moments, each run resuming a state saved before
// the save was confirmed and stopped after a number of frames: every card left is the old one
// or the new one, byte for byte, and both hold a slot the game loads. A state saved while the
// save's changes were held resumes to the same card and the same frames.
TEST(JourneyProgram, ASaveOverASlotKilledAtManyMomentsLeavesTheOldSaveOrTheNew) {
    overwrite_runs o;
    ASSERT_NO_FATAL_FAILURE(prepare_overwrite(&o));

    // Kills from 2 frames after the question to just before the script ends, at a frame's end
    // each.
    int32_t olds = 0, news = 0;
    enum : long { KILLS = 16 };
    for (long k = 0; k < KILLS; k++) {
        const long frames = 2 + k * (o.saved - o.asked - 4) / (KILLS - 1);
        const std::string card = card_copy(o.old_card);
        std::vector<std::string> with_card = o.args;
        with_card.insert(with_card.end(), {"--memcard1", card});
        debugged_program killed(QLM_GAME_BINARY, with_card, {"XDG_CACHE_HOME=" + make_scratch_dir()});
        const int fd = killed.connect_client();
        ASSERT_GE(fd, 0) << killed.log();
        const long at = frame_of(request(fd, R"({"op": "step", "frames": )" + std::to_string(frames) + "}"));
        ASSERT_EQ(at, o.asked + frames) << killed.log();
        ASSERT_EQ(kill(killed.pid, SIGKILL), 0);
        EXPECT_EQ(killed.wait_exit(), -1) << "killed";
        close(fd);
        const std::vector<uint8_t> left = read_file_bytes(card);
        olds += left == o.old_bytes;
        news += left == o.new_bytes;
        EXPECT_TRUE(left == o.old_bytes || left == o.new_bytes) << "killed " << frames << " frames after the question";
    }
    EXPECT_GT(olds, 0) << "some kills came before the save was written back";
    EXPECT_GT(news, 0) << "and some after";

    // Resumed from the state saved while the slot was being written, on the card that run left:
    // the rest of the save writes the same card, and the frames are those of the run.
    const std::string resumed_card = card_copy(o.new_card);
    const fixture_script_run resumed =
        card_run(overwrite_steps(), {"--memcard1", resumed_card, "--load-state", o.states + "/writing.state"});
    ASSERT_EQ(resumed.run.exit_status, 0) << tail(resumed.run.err);
    EXPECT_EQ(read_file_bytes(resumed_card), o.new_bytes);
    const long writing = checkpoint_frame(o.second.log, "writing");
    ASSERT_GT(writing, o.asked);
    const std::string resumed_frames = frame_lines_from(resumed.log, writing + 1);
    EXPECT_FALSE(resumed_frames.empty()) << tail(resumed.log);
    EXPECT_TRUE(resumed_frames == frame_lines_from(o.second.log, writing + 1)) << "the same frames after the state";
}

// The same save ended in order at many moments, by the frame cap (each run from the state at the
// question, three at a time): every card left is the old one or the new one, never a half-written
// save that the game refuses, and a run that ended while the save's changes were held says that
// the save was not kept. Then stop signals (a closed terminal, a logout, a process manager's stop)
// while the save is held: each run ends with status 0 as the game's own quit does, and the old
// save stays whole. (The memory-card screen's test takes such an exit at every frame of a save.)
TEST(JourneyProgram, ASaveOverASlotEndedInOrderAtManyMomentsLeavesTheOldSaveOrTheNew) {
    overwrite_runs o;
    ASSERT_NO_FATAL_FAILURE(prepare_overwrite(&o));
    const std::string not_kept = "the save being written is not kept; the card keeps its last saved state";

    enum : long { EXITS = 16 };
    std::vector<long> at;
    std::vector<std::string> cards;
    std::vector<std::vector<std::string>> runs;
    for (long k = 0; k < EXITS; k++) {
        at.push_back(1 + k * (o.saved - o.asked - 2) / (EXITS - 1));
        cards.push_back(card_copy(o.old_card));
        runs.push_back(o.args);
        // No watchdog: on a loaded machine a card's flush may stall a frame for long.
        runs.back().insert(runs.back().end(), {"--memcard1", cards.back(), "--watchdog", "0", "--max-frames",
                                               std::to_string(o.asked + at.back())});
    }
    const std::vector<program_run> ended = run_programs(QLM_GAME_BINARY, runs, {"XDG_CACHE_HOME=" + make_scratch_dir()}, 3);
    std::vector<long> held; // the moments at which the save was held
    int32_t news = 0;
    for (long k = 0; k < EXITS; k++) {
        const std::string shows = "ended " + std::to_string(at[k]) + " frames after the question";
        ASSERT_EQ(ended[k].exit_status, 0) << shows << "\n" << tail(ended[k].err);
        EXPECT_NE(ended[k].err.find("): frame cap\n"), std::string::npos) << shows << "\n" << tail(ended[k].err);
        const std::vector<uint8_t> left = read_file_bytes(cards[k]);
        EXPECT_TRUE(left == o.old_bytes || left == o.new_bytes) << shows;
        const bool says = count_lines_containing(ended[k].err, "port: memcard 1: the run ended during a save to " +
                                                                   cards[k] + ": " + not_kept) == 1;
        EXPECT_FALSE(says && left != o.old_bytes) << shows << ": a save not kept leaves the old card";
        if (says) held.push_back(at[k]);
        news += left == o.new_bytes;
    }
    ASSERT_GE(held.size(), 3u) << "exits while the save was held";
    EXPECT_GT(news, 0) << "and exits after it was written";

    const struct {
        int stop;
        const char* name;
    } stops[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
    for (size_t n = 0; n < 3; n++) {
        const long frames = held[n * (held.size() - 1) / 2];
        const std::string shows = std::string(stops[n].name) + " " + std::to_string(frames) + " frames after the question";
        const std::string card = card_copy(o.old_card);
        std::vector<std::string> with_card = o.args;
        with_card.insert(with_card.end(), {"--memcard1", card});
        debugged_program stopped(QLM_GAME_BINARY, with_card, {"XDG_CACHE_HOME=" + make_scratch_dir()});
        const int fd = stopped.connect_client();
        ASSERT_GE(fd, 0) << stopped.log();
        ASSERT_EQ(frame_of(request(fd, R"({"op": "step", "frames": )" + std::to_string(frames) + "}")), o.asked + frames)
            << stopped.log();
        ASSERT_GT(stopped.pid, 0);
        ASSERT_EQ(kill(stopped.pid, stops[n].stop), 0);
        EXPECT_EQ(stopped.wait_exit(), 0) << shows << "\n" << tail(stopped.log());
        close(fd);
        const std::string log = stopped.log();
        EXPECT_EQ(count_lines_containing(log, "port: memcard 1: the run ended during a save to " + card + ": " + not_kept), 1)
            << shows << "\n" << tail(log);
        EXPECT_EQ(count_lines_containing(log, "): stopped by " + std::string(stops[n].name)), 1) << shows << "\n" << tail(log);
        EXPECT_TRUE(read_file_bytes(card) == o.old_bytes) << shows << ": the old save whole";
    }
}

}} // namespace
