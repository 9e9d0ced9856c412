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
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace {

std::string read_text(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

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
    // Game state 0x80048D34: party slots at +0x70, creature 0's code at +0x760 (index + 3: the
    // partner's kind 23), game_mode at +0x263C, the pending map at +0x26C8.
    std::ofstream(dir + "/run.json") << R"({"steps": [
        {"type": "wait_map", "map": 5632, "timeout": 200},
        {"type": "wait_frames", "frames": 20},
        {"type": "write_mem", "addr": "0x8004B370", "value": 3},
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

} // namespace
