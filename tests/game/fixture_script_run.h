// The program tests' run of quilmo-fixtures on a synthetic disc, driven by an input script, and
// the reading of the frame log it writes. Not the discs themselves (support/game_disc.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/game_disc.h"
#include "support/test_support.h"

// A run: how the program ended and what it wrote, its frame log, and the scratch folder the
// script's checkpoints are written to (cpNN_NAME.bin).
struct fixture_script_run {
    program_run run;
    std::string log;
    std::string dir;
};
// Runs quilmo-fixtures on the disc with the named fixture provider, an input script of the steps
// (JSON objects joined by commas) and at most max_frames frames.
fixture_script_run fixture_script_run_on(const game_disc& disc, const char* fixture, const std::string& steps,
                                         int32_t max_frames);

// Where a whole line of the frame log that matches the pattern starts, from a place on; npos when
// none does.
size_t frame_log_line_at(const std::string& log, const std::string& pattern, size_t from = 0);
