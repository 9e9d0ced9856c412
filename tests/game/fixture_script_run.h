// The program tests' run of quilmo-fixtures on a synthetic disc, driven by an input script, and
// the reading of the frame log it writes. Not the discs themselves (support/game_disc.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

// A run: how the program ended and what it wrote, its frame log, and the scratch folder the
// script's checkpoints are written to (cpNN_NAME.bin).
struct fixture_script_run {
    program_run run;
    std::string log;
    std::string dir;
};
// Runs quilmo-fixtures on the disc with the named fixture provider, an input script of the steps
// (JSON objects joined by commas), at most max_frames frames and the program's further arguments;
// without a provider (null) quilmo itself, which imports the disc as a user's.
fixture_script_run fixture_script_run_on(const game_disc& disc, const char* fixture, const std::string& steps,
                                         int32_t max_frames, const std::vector<std::string>& more_args = {});

// The screens at a script's checkpoints: the steps run twice, the first run's frame log gives
// the frame of each named checkpoint, and the second run writes the screen two frames later as
// NAME.ppm in shots (names without spaces). The run is the second one.
struct fixture_script_screens {
    fixture_script_run run;
    std::string shots;
};
// The arguments that write the screen two frames after each named checkpoint of a run's frame log
// as NAME.ppm in shots; a failure for a checkpoint the log lacks.
std::vector<std::string> fixture_script_shot_args(const std::string& log, const std::vector<std::string>& checkpoints,
                                                  const std::string& shots);
fixture_script_screens fixture_script_screens_at(const game_disc& disc, const char* fixture, const std::string& steps,
                                                 int32_t max_frames, const std::vector<std::string>& checkpoints);
// The screen of a checkpoint; a black 320 x 240 one, and a failure, when the run wrote none.
ppm_picture fixture_script_screen(const fixture_script_screens& screens, const std::string& name);
// The palette row in which a flat sheet's frame id (support/picture_builder.h) shows at (x, y) of
// a screen; -1 when the pixel is none of its colours (a failure when the sheet has no frame id).
int32_t flat_sheet_row_at(const ppm_picture& p, int x, int y, uint8_t seed, const std::vector<flat_frame>& frames,
                          uint8_t id);

// The first whole line of the frame log from a place on that matches the pattern: from itself when
// the line there matches, else the newline that ends the line before it; npos when none does.
size_t frame_log_line_at(const std::string& log, const std::string& pattern, size_t from = 0);
