// The field in the running game on a synthetic disc: an input script sends the game to map
// 0x200, whose stage script (a fixture in WSTAG200) starts an event in game mode 3; the event's
// completion sets its story flag within a fixed number of frames, and the frame log follows.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "game/fixture_script_run.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

TEST(FieldProgram, AnEventOfTheStageScriptSetsItsFlagOnTheNewMap) {
    const std::string dir = make_scratch_dir();
    // Game state 0x80048D34: game_mode at +0x263C, the pending map at +0x26C8, flag 0x400D in
    // bit 5 of +0x26AB.
    std::ofstream(dir + "/field.json") << R"({"steps": [
        {"type": "wait_map", "map": 5632, "timeout": 200},
        {"type": "write_mem", "addr": "0x8004B370", "value": 3},
        {"type": "write_mem", "addr": "0x8004B3FC", "value": "0x200"},
        {"type": "wait_mem", "addr": "0x8004B3DF", "size": 1, "value": 32, "timeout": 120},
        {"type": "checkpoint", "name": "event done"}]})";
    game_disc_run disc = game_disc_write(game_disc_of_stages(field_loader_files()));
    std::vector<std::string> args = {"--script", dir + "/field.json", "--log", dir + "/frames.log"};
    args.insert(args.end(), disc.args.begin(), disc.args.end());
    std::vector<std::string> env = disc.env;
    env.push_back("QLM_FIXTURE=field_event");
    program_run run = run_program(QLM_FIXTURES_BINARY, args, env);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "port: overlay: tier 2, file 0x1D2, WSTAG200 ("), 1) << run.err;
    std::string log = read_text(dir + "/frames.log");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, std::regex("\nM ([0-9]+) map 0x200\n"))) << log;
    long entered = std::stol(m[1].str());
    ASSERT_TRUE(std::regex_search(log, m, std::regex("\nC ([0-9]+) event done stage 2 map 0x200 "))) << log;
    long done = std::stol(m[1].str());
    EXPECT_GT(done, entered + 3) << "the event waits three frames after the field runs";
    const std::regex map_line("\nM [0-9]+ map 0x200\n");
    auto lines = std::sregex_iterator(log.begin(), log.end(), map_line);
    EXPECT_EQ(std::distance(lines, std::sregex_iterator()), 1) << "one M line for the map\n" << log;
}

// The player holds RIGHT for 60 frames from (64, 100) on a walk map that is flat everywhere: at
// 50 Hz the walk vector is (1228, 0) a frame (pixels x 256), so it ends at x 16384 + 60 x 1228 =
// 90064 (351.8125 pixels); the first partner stands 9 trail entries (9 x 1228) behind it. The
// pad moves the player only once the map's title card has closed, well within 200 frames.
TEST(FieldProgram, ThePlayerRunsByTheWalkVectorAndAPartnerFollowsNineEntriesBehind) {
    const std::string dir = make_scratch_dir();
    // Game state 0x80048D34: the return point at +0x38 and +0x3C (pixels x 256: arriving from a
    // screen, not a field map, the player stands there), party slots at +0x70, creature 0's code
    // at +0x760 (index + 3: the partner's kind 23), game_mode at +0x263C, the pending map at +0x26C8.
    std::ofstream(dir + "/run.json") << R"({"steps": [
        {"type": "wait_map", "map": 5632, "timeout": 200},
        {"type": "wait_frames", "frames": 20},
        {"type": "write_mem", "addr": "0x8004B370", "value": 3},
        {"type": "write_mem", "addr": "0x80048D6C", "value": 16384},
        {"type": "write_mem", "addr": "0x80048D70", "value": 25600},
        {"type": "write_mem", "addr": "0x80048DA4", "value": 0},
        {"type": "write_mem", "addr": "0x80048DA8", "value": "0xFFFFFFFF"},
        {"type": "write_mem", "addr": "0x80048DAC", "value": "0xFFFFFFFF"},
        {"type": "write_mem", "addr": "0x80049494", "value": 23},
        {"type": "write_mem", "addr": "0x8004B3FC", "value": "0x200"},
        {"type": "wait_map", "map": 512, "timeout": 100},
        {"type": "wait_frames", "frames": 200},
        {"type": "walk", "x": 64, "y": 100, "tol": 0, "timeout": 1},
        {"type": "press", "buttons": ["RIGHT"], "frames": 60, "release": 1, "repeat": 1},
        {"type": "wait_frames", "frames": 3},
        {"type": "walk", "x": 351.8125, "y": 100, "tol": 0, "timeout": 1},
        {"type": "checkpoint", "name": "ran"}]})";
    std::vector<game_disc_file> files = field_loader_files();
    std::vector<uint8_t> flat((size_t)4 * 128 * 128, 1);
    files.push_back({610, entry_file({{0}, map_data_entry_build(4, 1, flat)})});
    game_disc_run disc = game_disc_write(game_disc_of_stages(files));
    std::vector<std::string> args = {"--script", dir + "/run.json"};
    args.insert(args.end(), disc.args.begin(), disc.args.end());
    std::vector<std::string> env = disc.env;
    env.push_back("QLM_FIXTURE=field_actors");
    program_run run = run_program(QLM_FIXTURES_BINARY, args, env);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::smatch m;
    const std::regex line("fixture: actors player (-?[0-9]+),(-?[0-9]+) partner (-?[0-9]+),(-?[0-9]+)\n");
    std::string last;
    for (auto it = std::sregex_iterator(run.err.begin(), run.err.end(), line); it != std::sregex_iterator(); ++it)
        last = (*it)[0].str();
    ASSERT_TRUE(std::regex_search(last, m, line)) << run.err;
    EXPECT_EQ(m[1].str() + "," + m[2].str(), "90064,25600") << run.err;
    EXPECT_EQ(m[3].str() + "," + m[4].str(), "79012,25600") << "9 entries behind\n" << run.err;
}

// The field's window sprites (file 646) and their picture (the message module's file 647, at
// (320, 0)) with one flat colour per frame: the prompt's frame (69) and the message-window
// frame's halves (9, and 8 drawn from the same place 160 pixels further), among others.
const std::vector<flat_frame> window_frames = {
    {8, 160, 56, 160}, {9, 160, 56}, {10, 8, 8}, {69, 240, 60}};
enum : uint8_t { WINDOW_SEED = 3 };

bool shows(const ppm_picture& p, int x, int y, uint8_t id) {
    return flat_sheet_row_at(p, x, y, WINDOW_SEED, window_frames, id) == 0;
}

// Map 0x200 on a disc whose window sprites show a flat colour per frame, with the texts of the
// language's file 274 (entry n reads "Q<n>") and a flat walk map (file 610): its screen frames
// after the map showed, written as NAME.ppm.
ppm_picture field_screen(const char* fixture, const char* name, int32_t frames) {
    const flat_sheet windows = flat_sheet_build(window_frames, WINDOW_SEED);
    std::vector<game_disc_file> files = field_loader_files();
    files.push_back({646, entry_file({windows.bank})});
    files.push_back({647, entry_file({windows.picture})});
    std::vector<std::string> texts;
    for (int n = 0; n < 60; n++) texts.push_back("Q" + std::to_string(n));
    files.push_back({274 + 2, string_table(texts)});
    files.push_back({610, entry_file({{0}, map_data_entry_build(4, 1, std::vector<uint8_t>((size_t)4 * 128 * 128, 1))})});
    const std::string steps = R"({"type": "wait_map", "map": 5632, "timeout": 200},
        {"type": "write_mem", "addr": "0x8004B3FC", "value": "0x200"},
        {"type": "wait_map", "map": 512, "timeout": 100},
        {"type": "wait_frames", "frames": )" + std::to_string(frames) + R"(},
        {"type": "checkpoint", "name": ")" + name + R"("},
        {"type": "wait_frames", "frames": 10})";
    return fixture_script_screen(fixture_script_screens_at(game_disc_of_stages(files), fixture, steps, 1000, {name}),
                                 name);
}

// A stage script's yes/no prompt, open and waiting for its answer, stands in its frame: image 69
// of the window sprites at (0, 172), 240 x 60 here, and nothing of it beyond.
TEST(FieldProgram, AStageScriptsPromptStandsInItsFrame) {
    const ppm_picture p = field_screen("field_prompt", "prompt", 120);
    EXPECT_TRUE(shows(p, 1, 173, 69)) << "the frame's corner at (0, 172)";
    EXPECT_TRUE(shows(p, 238, 230, 69)) << "its far corner";
    EXPECT_FALSE(shows(p, 241, 200, 69)) << "nothing past its width";
    EXPECT_FALSE(shows(p, 100, 170, 69)) << "nothing above it";
}

// The gauge game, running and waiting for confirm on the player's place (64, 100): its own
// frames are not known, so it stands in the message window's frame stretched over a box of 96 x
// 24 centred on its place, the frame's left half (9) from (16, 88) and its right half (8) to
// (112, 112).
TEST(FieldProgram, TheGaugeGameStandsInTheMessageWindowsFrameWhileItWaitsForConfirm) {
    const ppm_picture p = field_screen("field_gauge", "gauge", 200);
    EXPECT_TRUE(shows(p, 17, 89, 9)) << "the left half's corner";
    EXPECT_TRUE(shows(p, 60, 110, 9)) << "and its far side";
    EXPECT_TRUE(shows(p, 68, 89, 8)) << "the right half";
    EXPECT_TRUE(shows(p, 110, 110, 8)) << "to the box's corner";
    EXPECT_FALSE(shows(p, 114, 100, 8)) << "nothing past the box";
    EXPECT_FALSE(shows(p, 64, 86, 9)) << "nothing above it";
}

}} // namespace
