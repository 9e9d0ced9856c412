// The program tests' run of quilmo-fixtures on a synthetic disc, driven by an input script.
#include "game/fixture_script_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

#include "support/disc_builder.h"

fixture_script_run fixture_script_run_on(const game_disc& disc, const char* fixture, const std::string& steps,
                                         int32_t max_frames, const std::vector<std::string>& more_args) {
    fixture_script_run r;
    r.dir = make_scratch_dir();
    EXPECT_TRUE(disc_write_file(r.dir + "/script.json", R"({"steps": [)" + steps + "]}"));
    std::vector<std::string> args = {"--no-disc-check", "--max-frames", std::to_string(max_frames), "--script",
                                     r.dir + "/script.json", "--log", r.dir + "/frames.log"};
    std::vector<std::string> env = {"QLM_PORT_CHECKPOINT_DIR=" + r.dir};
    if (fixture) {
        const game_disc_run written = game_disc_write(disc);
        args.insert(args.end(), written.args.begin(), written.args.end());
        env.insert(env.end(), written.env.begin(), written.env.end());
        env.push_back(std::string("QLM_FIXTURE=") + fixture);
    } else {
        const std::vector<std::string> plain = game_disc_write_plain(disc);
        args.insert(args.end(), plain.begin(), plain.end());
        env.push_back("XDG_CACHE_HOME=" + r.dir);
    }
    args.insert(args.end(), more_args.begin(), more_args.end());
    r.run = run_program(fixture ? QLM_FIXTURES_BINARY : QLM_GAME_BINARY, args, env);
    // A log that was not written reads as an empty string here, so it shows up later as a
    // checkpoint or line not found.
    std::ifstream log(r.dir + "/frames.log");
    r.log.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    return r;
}

std::vector<std::string> fixture_script_shot_args(const std::string& log, const std::vector<std::string>& checkpoints,
                                                  const std::string& shots) {
    enum : long { SHOT_AFTER = 2 };
    std::vector<std::string> args;
    for (const std::string& name : checkpoints) {
        std::smatch m;
        // The pattern needs a newline before the C, so a checkpoint must follow another line. The
        // space after the name keeps "cp1" from matching "cp10". The name goes in as regular
        // expression text, so characters such as "." or "(" keep their special meaning.
        if (!std::regex_search(log, m, std::regex("\nC ([0-9]+) " + name + " "))) {
            ADD_FAILURE() << "no checkpoint " << name << " in the frame log:\n" << log;
            continue;
        }
        args.push_back("--screenshot");
        // Checkpoint menu at frame 120 gives "122:SHOTS/menu.ppm", with SHOTS the folder passed
        // in.
        args.push_back(std::to_string(std::stol(m[1].str()) + SHOT_AFTER) + ":" + shots + "/" + name + ".ppm");
    }
    return args;
}

fixture_script_screens fixture_script_screens_at(const game_disc& disc, const char* fixture, const std::string& steps,
                                                 int32_t max_frames, const std::vector<std::string>& checkpoints) {
    const fixture_script_run first = fixture_script_run_on(disc, fixture, steps, max_frames);
    fixture_script_screens screens;
    screens.shots = make_scratch_dir();
    screens.run = fixture_script_run_on(disc, fixture, steps, max_frames,
                                        fixture_script_shot_args(first.log, checkpoints, screens.shots));
    return screens;
}

ppm_picture fixture_script_screen(const fixture_script_screens& screens, const std::string& name) {
    const std::string path = screens.shots + "/" + name + ".ppm";
    ppm_picture p = read_ppm(path);
    // The width alone tells a usable picture. The black one below has all 230400 bytes, so pixel
    // reads by the caller stay in range.
    if (p.width == 320) return p;
    ADD_FAILURE() << "no screen of 320 x 240 in " << path << "\n" << screens.run.run.err;
    return {320, 240, std::vector<uint8_t>(320 * 240 * 3)};
}

int32_t flat_sheet_row_at(const ppm_picture& p, int x, int y, uint8_t seed, const std::vector<flat_frame>& frames,
                          uint8_t id) {
    const auto frame = std::find_if(frames.begin(), frames.end(), [&](const flat_frame& f) { return f.id == id; });
    if (frame == frames.end()) {
        ADD_FAILURE() << "no frame " << (int)id << " in the sheet";
        return -1;
    }
    for (int32_t row = 0; row < FLAT_SHEET_ROWS; row++) {
        // The colours depend on the frame's position in the list, not on its id: id 7 in second
        // place uses index 1.
        const std::array<int, 3> rgb = flat_sheet_rgb(seed, (size_t)(frame - frames.begin()), row);
        if (p.at(x, y) == std::vector<int>(rgb.begin(), rgb.end())) return row;
    }
    return -1;
}

// A line at a time: a search of the whole log for a line's pattern takes long on a long log.
size_t frame_log_line_at(const std::string& log, const std::string& pattern, size_t from) {
    const std::regex line(pattern);
    // The newline before the line, while start is the line's first character. In "A\nB\n" a search
    // for B returns 1, and a search from 1 finds B again, after an empty stretch at the newline
    // itself.
    size_t place = from;
    for (size_t start = from; start < log.size();) {
        const size_t end = log.find('\n', start);
        // A last line without its newline is not looked at.
        if (end == std::string::npos) break;
        const auto first = log.begin() + (std::ptrdiff_t)start, last = log.begin() + (std::ptrdiff_t)end;
        if (std::regex_match(first, last, line)) return place;
        place = end;
        start = end + 1;
    }
    return std::string::npos;
}
