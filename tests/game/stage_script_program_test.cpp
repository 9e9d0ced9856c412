// Stage scripts in the running game on a synthetic disc: map 0x200's script (the framework's
// WSTAG200) starts event 50 on the first visit in game mode 3, whose end sets flag 0x400D; after
// a visit of map 0x201 (WSTAG202) the overlay is loaded afresh and starts event 52, whose end sets
// game mode 4.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "game/field_fixtures.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

long checkpoint_frame(const std::string& log, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(log, m, std::regex("\nC ([0-9]+) " + name + " stage 2 map 0x200 "))) return -1;
    return std::stol(m[1].str());
}

TEST(StageScriptProgram, Map0x200StartsEvent50ThenEvent52WhichSetsGameMode4) {
    const std::string dir = make_scratch_dir();
    // Game state 0x80048D34: game_mode at +0x263C, the pending map at +0x26C8, flag 0x400D in
    // bit 5 of +0x26AB.
    std::ofstream(dir + "/visits.json") << R"({"steps": [
        {"type": "wait_map", "map": 5632, "timeout": 200},
        {"type": "write_mem", "addr": "0x8004B370", "value": 3},
        {"type": "write_mem", "addr": "0x8004B3FC", "value": "0x200"},
        {"type": "wait_mem", "addr": "0x8004B3DF", "size": 1, "value": 32, "timeout": 200},
        {"type": "checkpoint", "name": "first visit"},
        {"type": "write_mem", "addr": "0x8004B3FC", "value": "0x201"},
        {"type": "wait_map", "map": 513, "timeout": 200},
        {"type": "write_mem", "addr": "0x8004B3FC", "value": "0x200"},
        {"type": "wait_mem", "addr": "0x8004B370", "value": 4, "timeout": 200},
        {"type": "checkpoint", "name": "second visit"}]})";
    // WSTAG202, the events' texts (file 274 in the start-up language 2) and the map loader's
    // files: the system ones and WSTAG200's, its sprite bank and map-data entries (file 407) and
    // its texture (file 798).
    std::vector<game_disc_file> files = field_loader_files();
    files.push_back(game_disc_numbered_file(523, 1));
    files.push_back(game_disc_numbered_file(276, 1));
    const std::vector<uint8_t> flat_map = map_data_entry_build(1, 1, std::vector<uint8_t>(128 * 128, 0));
    files.push_back({407, entry_file({{0}, flat_map, flat_map})});
    files.push_back({798, tim_build({0, true, 4, 4, 16, 1})});
    game_disc_run disc = game_disc_write(game_disc_of_stages(files));
    std::vector<std::string> args = {"--script", dir + "/visits.json", "--log", dir + "/frames.log"};
    args.insert(args.end(), disc.args.begin(), disc.args.end());
    std::vector<std::string> env = disc.env;
    env.push_back("QLM_FIXTURE=wstag200_stage");
    program_run run = run_program(QLM_FIXTURES_BINARY, args, env);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "port: overlay: tier 2, file 0x1D2, WSTAG200 ("), 2) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "port: overlay: tier 2, file 0x20B, WSTAG202 ("), 1) << run.err;
    std::string log = read_text(dir + "/frames.log");
    long first = checkpoint_frame(log, "first visit");
    long second = checkpoint_frame(log, "second visit");
    ASSERT_GT(first, 0) << log;
    EXPECT_GT(second, first) << log;
    const std::regex map_line("\nM [0-9]+ map 0x200\n");
    auto lines = std::sregex_iterator(log.begin(), log.end(), map_line);
    EXPECT_EQ(std::distance(lines, std::sregex_iterator()), 2) << "one M line per visit\n" << log;
}

}} // namespace
