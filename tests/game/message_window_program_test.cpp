// A message window in runs of the program on a synthetic disc with the tiny font: a fixture
// stage prints five glyphs, a button wait and two glyphs at speed 2 with a typing sound; the
// stage's log, the trace's key-on lines and a video-memory dump show the printing, the wait,
// the skip-dialogues mod passing it, and the glyphs drawn. The font's images come from either
// shape of file 647, as the glyphs drawn and the log show.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/disc_builder.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// One frame of the stage's log, and the typing sounds keyed on after it.
struct window_frame {
    int32_t reveal, state, waiting, end;
    int32_t key_ons;
};

std::vector<window_frame> window_frames(const std::string& err) {
    std::vector<window_frame> frames;
    const std::regex logged("fixture: window reveal (-?[0-9]+) state ([0-9]+) waiting ([01]) end ([01])");
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, logged))
            frames.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), 0});
        else if (!frames.empty() && line.find("psyq: SsUtKeyOn(") != std::string::npos)
            frames.back().key_ons++;
    }
    return frames;
}

// Pixels of a rectangle of either drawing buffer that are not black.
int32_t lit_pixels(const std::string& dump, int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t lit = 0;
    for (int32_t top : {0, 256})
        for (int32_t line = y; line < y + h; line++)
            for (int32_t col = x; col < x + w; col++) {
                const size_t at = ((size_t)(top + line) * 1024 + (size_t)col) * 2;
                lit += (dump[at] | dump[at + 1]) != 0;
            }
    return lit;
}

TEST(MessageWindowProgram, PrintsWaitsAndIsPassedBySkipDialogues) {
    struct {
        const char* shows;
        bool press, skip;
        bool ends;
    } cases[] = {
        {"no button: the window keeps waiting", false, false, false},
        {"cross (action 13 outside Japanese) answers the wait", true, false, true},
        {"skip-dialogues passes the wait", false, true, true},
    };
    game_disc_run disc =
        game_disc_write(game_disc_of_stages({{371, game_disc_bank_head()}, {384, game_disc_bank_body(1)}}));
    for (const auto& c : cases) {
        const std::string dir = make_scratch_dir();
        const std::string press = c.press ? R"({"type": "press", "buttons": ["CROSS"], "frames": 4},)" : "";
        ASSERT_TRUE(disc_write_file(dir + "/script.json", R"({"steps": [{"type": "wait_frames", "frames": 180}, )" +
                                                              press + R"({"type": "wait_frames", "frames": 30},
            {"type": "vram", "frames": 1, "name": "window"}]})"));
        ASSERT_TRUE(disc_write_file(dir + "/settings.json", R"({"schema": 1, "video": {"window": false}, "mods": {"skip_dialogues": {"enabled": true}}})"));
        std::vector<std::string> args = {"--trace", "--max-frames", "260", "--script", dir + "/script.json"};
        if (c.skip) args.insert(args.end(), {"--config", dir + "/settings.json", "--script-mods"});
        args.insert(args.end(), disc.args.begin(), disc.args.end());
        std::vector<std::string> env = disc.env;
        env.push_back("QLM_FIXTURE=message_window");
        env.push_back("QLM_PORT_CHECKPOINT_DIR=" + dir);
        if (c.skip) env.push_back("QLM_PORT_SKIP_DIALOGUES=1");
        const program_run run = run_program(QLM_FIXTURES_BINARY, args, env);
        ASSERT_EQ(run.exit_status, 0) << c.shows << "\n" << run.err.substr(run.err.size() > 4000 ? run.err.size() - 4000 : 0);
        const std::vector<window_frame> frames = window_frames(run.err);
        ASSERT_GE(frames.size(), 40u) << c.shows;
        int32_t waiting_frames = 0;
        bool ended = false;
        std::string seen; // reveal/state per frame, for the messages
        for (const window_frame& f : frames) {
            waiting_frames += f.waiting;
            ended |= f.end != 0;
            seen += " " + std::to_string(f.reveal) + "/" + std::to_string(f.state);
        }
        if (c.skip)
            EXPECT_LE(waiting_frames, 1) << c.shows << ": the wait passes on the next frame;" << seen;
        else
            EXPECT_GE(waiting_frames, 10) << c.shows << ": a button wait;" << seen;
        EXPECT_EQ(ended, c.ends) << c.shows << ";" << seen;
        if (!c.skip) {
            // The typing sound plays once for every character revealed.
            for (size_t i = 0; i + 1 < frames.size(); i++)
                EXPECT_EQ(frames[i].key_ons, frames[i + 1].reveal - frames[i].reveal) << c.shows << ", frame " << i;
            // Before the wait a character comes every third frame.
            std::vector<size_t> steps;
            for (size_t i = 1; i < frames.size() && !frames[i].waiting; i++)
                if (frames[i].reveal != frames[i - 1].reveal) steps.push_back(i);
            ASSERT_GE(steps.size(), 5u) << c.shows;
            for (size_t k = 1; k < steps.size(); k++) EXPECT_EQ(steps[k] - steps[k - 1], 3u) << c.shows << ", step " << k;
        } else {
            size_t first = 0;
            while (first < frames.size() && frames[first].state != 1) first++;
            ASSERT_LT(first + 1, frames.size());
            EXPECT_GE(frames[first + 1].reveal, 5) << "the first page at once";
        }
        std::ifstream dump_file(dir + "/vram_window.bin", std::ios::binary);
        const std::string dump((std::istreambuf_iterator<char>(dump_file)), std::istreambuf_iterator<char>());
        ASSERT_GE(dump.size(), (size_t)1024 * 512 * 2) << c.shows;
        EXPECT_TRUE(vram_picture_write(dump, 0, 0, 320, 512, dir + "/window.ppm")); // the left of it
        // Glyphs 4 to 8 from x 33 on, 8 lines from y 40.
        EXPECT_GT(lit_pixels(dump, 33, 40, 30, 8), 0) << c.shows << ", see " << dir << "/window.ppm";
        EXPECT_EQ(lit_pixels(dump, 33, 60, 30, 8), 0) << c.shows << ": nothing below the line";
    }
}

// The colour of texel (u, v) of the font image of spec at (320, 0) as a glyph of the tiny font
// draws it: 4-bit texels whose palette is the image's own first line (palette x 320, row 0).
uint16_t font_texel_colour(const tim_spec& spec, int32_t u, int32_t v) {
    const std::vector<uint16_t> units = tim_pixel_units(spec);
    const int32_t index = units[(size_t)(v * spec.w + u / 4)] >> (4 * (u % 4)) & 15;
    return units[(size_t)index];
}

TEST(MessageWindowProgram, TheFontIsEntry0sImagesOrTheFilesOwnWhereEntry0IsAnImage) {
    // Two images, so that one taken in the other's place shows other colours.
    const tim_spec font = {0, true, 16, 64, 16, 5}, other = {0, true, 16, 64, 16, 6};
    const std::vector<uint8_t> image = tim_build(font), second = tim_build(other);
    const char* nested = "port: message: file 647: entry 0 is a file of images: its entries are the font's images\n";
    const char* flat = "port: message: file 647: entry 0 is an image: the file's own entries are the font's images\n";
    const struct {
        const char* shows;
        std::vector<uint8_t> file;
        const char* logged;
        bool drawn;
    } cases[] = {
        {"entry 0 a file of two images", entry_file({entry_file({image, second}), second}), nested, true},
        {"entry 0 a file of a packed image", entry_file({entry_file({rlen_pack(image)}), second}), nested, true},
        {"entry 0 the image itself, entry 1 the next", entry_file({image, second}), flat, true},
        {"entry 0 a packed image", entry_file({rlen_pack(image)}), flat, true},
        {"no entry", entry_file({}), "port: message: file 647 has no entry 0: no font uploaded\n", false},
    };
    for (const auto& c : cases) {
        game_disc_run disc = game_disc_write(
            game_disc_of_stages({{371, game_disc_bank_head()}, {384, game_disc_bank_body(1)}, {647, c.file}}));
        const std::string dir = make_scratch_dir();
        // Long after the upload at start-up, with both drawing buffers drawn since.
        ASSERT_TRUE(disc_write_file(dir + "/script.json", R"({"steps": [{"type": "wait_frames", "frames": 150},
            {"type": "vram", "frames": 1, "name": "font"}, {"type": "wait_frames", "frames": 10}]})"));
        std::vector<std::string> args = {"--max-frames", "170", "--script", dir + "/script.json"};
        args.insert(args.end(), disc.args.begin(), disc.args.end());
        std::vector<std::string> env = disc.env;
        env.push_back("QLM_FIXTURE=message_window");
        env.push_back("QLM_PORT_CHECKPOINT_DIR=" + dir);
        const program_run run = run_program(QLM_FIXTURES_BINARY, args, env);
        ASSERT_EQ(run.exit_status, 0) << c.shows << "\n" << run.err.substr(run.err.size() > 4000 ? run.err.size() - 4000 : 0);
        EXPECT_NE(run.err.find(c.logged), std::string::npos) << c.shows << "\n" << run.err;
        EXPECT_EQ(run.err.find("port: tim: "), std::string::npos) << c.shows << ": every image uploaded\n" << run.err;
        std::ifstream dump_file(dir + "/vram_font.bin", std::ios::binary);
        const std::string dump((std::istreambuf_iterator<char>(dump_file)), std::istreambuf_iterator<char>());
        ASSERT_GE(dump.size(), (size_t)1024 * 512 * 2) << c.shows;
        EXPECT_TRUE(vram_picture_write(dump, 0, 0, 448, 512, dir + "/font.ppm")); // both buffers and the font
        // The first page in each drawing buffer: glyphs 4 to 8 from the window's (32, 40), code c
        // c - 2 texels of the image from u = 8 (c - 4) at x offset 1, the pen moving on by c - 1;
        // without a font, glyphs of colour 0, which draw nothing.
        for (int32_t top : {0, 256}) {
            int32_t pen = 0, wrong = 0;
            std::string first;
            for (int32_t code = 4; code <= 8; code++) {
                for (int32_t dy = 0; dy < 8; dy++)
                    for (int32_t dx = 0; dx < code - 2; dx++) {
                        const size_t at = ((size_t)(top + 40 + dy) * 1024 + (size_t)(32 + pen + 1 + dx)) * 2;
                        const uint16_t seen = (uint16_t)((uint8_t)dump[at] | (uint8_t)dump[at + 1] << 8);
                        const uint16_t want = c.drawn ? font_texel_colour(font, 8 * (code - 4) + dx, dy) : 0;
                        if (seen != want && !wrong++)
                            first = "code " + std::to_string(code) + " at (" + std::to_string(dx) + ", " +
                                    std::to_string(dy) + ") holds " + std::to_string(seen) + ", not " + std::to_string(want);
                    }
                pen += code - 1;
            }
            EXPECT_EQ(wrong, 0) << c.shows << ", the buffer at line " << top << ": " << first << "; see " << dir << "/font.ppm";
        }
    }
}

}} // namespace
