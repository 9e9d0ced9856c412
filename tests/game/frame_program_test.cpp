// The game's clocks in a run of the program: a fixture stage ends each frame after a chosen
// number of vsyncs, and every frame the clocks have moved by those vsyncs, at 50 and 60 Hz.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/game_disc.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// One frame's clock values as the fixture logs them. The order of the fields is that of the
// numbers in the log line, because logged_clocks fills the struct by position.
struct clocks {
    int32_t ticks, kept, frame_units, clock_units, play_units;
};

// Collects the matching lines in the order they were logged and skips all other output. The
// default-constructed iterator marks the end, so a log without such lines gives an empty list.
std::vector<clocks> logged_clocks(const std::string& err) {
    std::vector<clocks> list;
    const std::regex line("fixture: clocks ticks (-?[0-9]+) kept (-?[0-9]+) frame units (-?[0-9]+) clock units "
                          "(-?[0-9]+) play units (-?[0-9]+)");
    for (std::sregex_iterator m(err.begin(), err.end(), line), end; m != end; ++m)
        list.push_back({std::stoi((*m)[1]), std::stoi((*m)[2]), std::stoi((*m)[3]), std::stoi((*m)[4]),
                        std::stoi((*m)[5])});
    return list;
}

TEST(FrameProgram, EveryFrameTheClocksMoveByItsVsyncs) {
    struct {
        const char* shows;
        const char* vsyncs;
        std::vector<std::string> rate;
        // At 50 Hz a vsync counts 307 units and at 60 Hz 256, which is one whole tick. Three
        // vsyncs at 50 Hz make 921 units a frame.
        int32_t units; // a vsync's 8.8 units
    } cases[] = {
        {"50 Hz, three vsyncs a frame", "3", {}, 307},
        {"60 Hz, two vsyncs a frame", "2", {"--refresh", "60"}, 256},
        {"50 Hz, one vsync a frame", "1", {}, 307},
    };
    const game_disc_run disc = game_disc_write(game_disc_of_stages());
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--max-frames", "120"};
        args.insert(args.end(), c.rate.begin(), c.rate.end());
        args.insert(args.end(), disc.args.begin(), disc.args.end());
        // The disc is written once for all rows, but each row adds its own variables to a copy of
        // the environment.
        std::vector<std::string> env = disc.env;
        env.push_back("QLM_FIXTURE=clock_stage");
        env.push_back(std::string("QLM_FIXTURE_VSYNCS=") + c.vsyncs);
        program_run run = run_program(QLM_FIXTURES_BINARY, args, env);
        ASSERT_EQ(run.exit_status, 0) << c.shows << "\n" << run.err;
        const std::vector<clocks> frames = logged_clocks(run.err);
        // The loop below compares neighbouring frames, so with fewer than two logged frames it
        // would pass without checking anything.
        ASSERT_GE(frames.size(), 10u) << c.shows << "\n" << run.err;
        const int32_t per_frame = std::stoi(c.vsyncs) * c.units;
        // Frame 0 serves only as the starting point, so the checks do not depend on what the
        // clocks held before it.
        for (size_t i = 1; i < frames.size(); i++) {
            const clocks& was = frames[i - 1];
            const clocks& now = frames[i];
            const std::string at = std::string(c.shows) + ", frame " + std::to_string(i);
            EXPECT_EQ(now.clock_units - was.clock_units, per_frame) << at;
            EXPECT_EQ(now.frame_units - was.frame_units, c.units) << at << ": the frame clock, one frame";
            // With 153 kept, a frame of 921 units makes 1074: 4 ticks, and 50 units kept for the
            // next frame.
            EXPECT_EQ(now.ticks, (was.kept + per_frame) >> 8) << at;
            EXPECT_EQ(now.kept, (was.kept + per_frame) & 255) << at << ": the fraction carried";
            // A whole second of play time leaves only the accumulator's low 8 bits.
            if (now.play_units >= was.play_units)
                EXPECT_EQ(now.play_units - was.play_units, per_frame) << at << ": play time in step";
            else
                EXPECT_EQ(now.play_units, (was.play_units + per_frame) & 255) << at << ": play time in step";
        }
    }
}

}} // namespace
