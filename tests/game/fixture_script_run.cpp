// The program tests' run of quilmo-fixtures on a synthetic disc, driven by an input script.
#include "game/fixture_script_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

#include "support/disc_builder.h"

fixture_script_run fixture_script_run_on(const game_disc& disc, const char* fixture, const std::string& steps,
                                         int32_t max_frames) {
    const game_disc_run written = game_disc_write(disc);
    fixture_script_run r;
    r.dir = make_scratch_dir();
    EXPECT_TRUE(disc_write_file(r.dir + "/script.json", R"({"steps": [)" + steps + "]}"));
    std::vector<std::string> args = {"--no-disc-check", "--max-frames", std::to_string(max_frames), "--script",
                                     r.dir + "/script.json", "--log", r.dir + "/frames.log"};
    args.insert(args.end(), written.args.begin(), written.args.end());
    std::vector<std::string> env = written.env;
    env.push_back(std::string("QLM_FIXTURE=") + fixture);
    env.push_back("QLM_PORT_CHECKPOINT_DIR=" + r.dir);
    r.run = run_program(QLM_FIXTURES_BINARY, args, env);
    std::ifstream log(r.dir + "/frames.log");
    r.log.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    return r;
}

size_t frame_log_line_at(const std::string& log, const std::string& pattern, size_t from) {
    std::smatch m;
    const std::string rest = log.substr(from);
    if (!std::regex_search(rest, m, std::regex("(^|\n)" + pattern + "\n"))) return std::string::npos;
    return from + (size_t)m.position(0);
}
