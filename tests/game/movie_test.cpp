// The intro and story movies through the screen harness, on synthetic discs whose stream files
// hold a few flat-coloured frames encoded here: START and the frame limit, the next map of each
// record, movie 11 by language, the strips uploaded per frame, a size change, frames that do
// not fit the buffers, a drive that refuses the stream's commands for a while, a file being read
// when a movie starts, a movie without frames after another, and the message windows afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "game/screen_harness.h"
#include "runtime/cd/cd_drive.h"
#include "runtime/psyq/libcd.h"
#include "runtime/psyq/libgpu_types.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/psyq/vram_images.h"
#include "runtime/psyq/vsync.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/stqltitl/stqltitl_80087000.h"
#include "support/disc_builder.h"
#include "support/game_disc.h"
#include "support/movie_stream.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// Frames 1 to n of one size, alternating dark and bright grey.
std::vector<movie_frame> grey_frames(uint32_t first, uint32_t n, uint16_t w = 320, uint16_t h = 240) {
    std::vector<movie_frame> frames;
    for (uint32_t k = 0; k < n; k++) {
        movie_frame f{first + k, w, h};
        f.y = (int16_t)((first + k) % 2 ? -200 : 200);
        frames.push_back(f);
    }
    return frames;
}

enum : int32_t { TITLE = 0x0E00 };

// The drive's steps, as the vsyncs that ran.
int32_t drive_vsyncs;
void drive_tick() {
    drive_vsyncs++;
    cd_tick();
}

struct movie_run {
    screen_harness h;
    // The movie sub-scene map with its streams on the disc; the drive steps with each vsync, as
    // the port's tick steps it.
    movie_run(int32_t map, const std::vector<game_disc_file>& streams, int32_t language = 2) : h(map) {
        records_language = language;
        // The font and window pictures, which the scene loads again after the movie, on the disc
        // with the streams.
        std::vector<game_disc_file> files = game_disc_window_files();
        files.insert(files.end(), streams.begin(), streams.end());
        game_disc_insert(game_disc_build(files));
        vsync_set_post_hook(drive_tick);
    }
    ~movie_run() {
        vsync_set_post_hook(nullptr);
        game_disc_eject();
    }
    task_object* movie_scene() const { return h.scene() ? screen_place(h.scene(), 1) : nullptr; }
    // Frames until a map is requested; the frames run, or -1.
    int32_t frames_to_map(int32_t limit, screen_buttons buttons = {}) {
        for (int32_t n = 1; n <= limit; n++) {
            if (!file_cache_settles()) return -1;
            if (!h.frame(buttons).maps.empty()) return n;
        }
        return -1;
    }
    // Once the movie's task has ended, the scene's next frame loads the font through the file
    // cache, which first waits for the cache's read to end: here that wait is bounded, so that a
    // read that never ends fails the test instead of hanging it.
    bool file_cache_settles() {
        if (!movie_scene() || movie_scene()->state != 1 || screen_place(movie_scene(), 0)) return true;
        for (int32_t v = 0; v < 600 && cdload_reader.cdload_busy(); v++) vsync_tick();
        EXPECT_FALSE(cdload_reader.cdload_busy()) << "the file cache's read never ends: the next load waits for ever";
        return !cdload_reader.cdload_busy();
    }
};

// What the game asks of video memory while frames run: the trace's LoadImage and ClearImage2
// lines (or those of the calls kept), in order, from the call's name on.
struct vram_calls {
    std::vector<std::string> lines;
};
vram_calls traced_frames(screen_harness& h, int32_t n,
                         const std::vector<std::string>& kept = {"LoadImage ", "ClearImage2 "}) {
    FILE* trace = tmpfile();
    psyq_set_trace(1, trace);
    h.frames(n);
    psyq_set_trace(0, stderr);
    vram_calls calls;
    rewind(trace);
    char line[256];
    while (fgets(line, sizeof line, trace)) {
        const std::string s = line;
        for (const std::string& call : kept)
            if (s.find(call) != std::string::npos) {
                calls.lines.push_back(s.substr(s.find(call)));
                break;
            }
    }
    fclose(trace);
    return calls;
}

// An uploaded strip's rectangle, from a traced LoadImage line.
struct strip_rect {
    int32_t x = -1, y = -1, w = -1, h = -1;
};
strip_rect strip_of(const std::string& line) {
    strip_rect r;
    sscanf(line.c_str(), "LoadImage %d,%d %dx%d", &r.x, &r.y, &r.w, &r.h);
    return r;
}

TEST(Movie, TheNextMapFollowsTheTable) {
    struct next_case {
        int32_t map;
        int32_t file;
        int32_t game_mode;
        int32_t next;
    } cases[] = {
        {0x0E01, 2380, 0, 0x0E00}, {0x0E02, 2036, 0, 0x0E00}, {0x0E03, 2026, 0, 0x0207},
        {0x0E03, 2026, 45, 0x0276}, {0x0E0B, 2035, 0, 0x0E0C}, {0x0E04, 2034, 45, 0x026D},
    };
    for (const next_case& c : cases) {
        SCOPED_TRACE(c.map);
        // One frame whose number is past every limit: the movie ends with it.
        movie_run run(c.map, {{c.file, stream_file({{5000}})}});
        gamestate_data.game_mode = c.game_mode;
        ASSERT_GT(run.frames_to_map(60), 0);
        EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{c.next, 0}}));
        EXPECT_EQ(movie.file, (uint32_t)c.file);
    }
}

TEST(Movie, Movie11PlaysTheStreamOfTheLanguage) {
    struct language_case {
        int32_t map, language;
        uint32_t file;
    } cases[] = {
        {0x0E0C, 0, 2213}, {0x0E0C, 1, 2071}, {0x0E0C, 2, 2070}, {0x0E0C, 6, 2070}, {0x0E0E, 0, 2070},
    };
    for (const language_case& c : cases) {
        SCOPED_TRACE(c.language);
        movie_run run(c.map, {{2213, stream_file({{5000}})}, {2071, stream_file({{5000}})}, {2070, stream_file({{5000}})}},
                      c.language);
        ASSERT_GT(run.frames_to_map(60), 0);
        EXPECT_EQ(movie.file, c.file);
        EXPECT_EQ(movie.limit, 1649u);
        EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{0x02D7, 0}}));
    }
}

TEST(Movie, TheFrameLimitEndsTheMovie) {
    std::vector<movie_frame> frames = grey_frames(1, 4);
    frames.push_back({1776});
    frames.push_back({1777});
    movie_run run(0x0E01, {{2380, stream_file(frames)}});
    const int32_t n = run.frames_to_map(120);
    ASSERT_GT(n, 4);
    EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{TITLE, 0}}));
}

TEST(Movie, StartEndsTheMovieOnTheNextFrame) {
    movie_run run(0x0E02, {{2036, stream_file(grey_frames(1, 40))}});
    run.h.frames(10);
    task_object* scene = run.movie_scene();
    ASSERT_NE(scene, nullptr);
    task_object* playing = screen_place(scene, 0);
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->state, 1);
    // The action map does not matter: the raw START bit ends it.
    pad_state.controllers[0].action_map[3] = 0;
    run.h.frame({PAD_START, 0});
    EXPECT_EQ(playing->state, 1) << "the press is read at the frame's end";
    run.h.frame();
    EXPECT_EQ(playing->state, TASK_STATE_END);
    EXPECT_EQ(run.frames_to_map(3), 2) << "the task's end, then the scene's request";
    EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{TITLE, 0}}));
}

// The display buffer shown when the movie started, noted as it looks up its stream file.
int32_t display_at_start = -1;
void (*game_locate)(int32_t, int32_t, uint8_t*);
void display_noting_locate(int32_t file, int32_t offset, uint8_t* loc) {
    if (display_at_start < 0) display_at_start = gfx_module.display_index;
    game_locate(file, offset, loc);
}

// Notes the display buffer at the movie's start while it lives.
struct display_at_movie_start {
    display_at_movie_start() {
        display_at_start = -1;
        game_locate = filetable_funcs.filetable_locate;
        filetable_funcs.filetable_locate = display_noting_locate;
    }
    ~display_at_movie_start() { filetable_funcs.filetable_locate = game_locate; }
};

TEST(Movie, AFrameIsUploadedIn20StripsIntoTheBufferNotShown) {
    movie_run run(0x0E01, {{2380, stream_file(grey_frames(1, 40))}});
    display_at_movie_start noting;
    // The strips of each frame after the one in which the movie started: a step of the movie.
    std::vector<std::vector<std::string>> steps;
    for (int32_t n = 0; n < 10; n++) {
        const bool started = display_at_start >= 0;
        std::vector<std::string> strips;
        for (const std::string& s : traced_frames(run.h, 1).lines)
            if (s.rfind("LoadImage ", 0) == 0) strips.push_back(s.substr(0, s.find(" from")));
        if (started) steps.push_back(strips);
    }
    ASSERT_NE(display_at_start, -1) << "the movie did not start";
    ASSERT_GE(steps.size(), 3u);
    // The first step fills the rectangle of the buffer not shown when the movie started
    // (rectangle 1, 480 words to the right, for buffer 1); each step after fills the other one,
    // the steps before the first frame arrives, which upload nothing, included.
    auto base_of = [&](size_t step) { return (int32_t)((1 - display_at_start + step) % 2) * 480; };
    for (size_t i = 0; i < steps.size(); i++)
        for (const std::string& s : steps[i]) {
            const int32_t x = strip_of(s).x;
            EXPECT_TRUE(x >= base_of(i) && x <= base_of(i) + 456) << "step " << i << ": " << s;
        }
    // The last two steps: a frame in 20 strips into each rectangle, 0 to 456 and 480 to 936.
    for (size_t i = steps.size() - 2; i < steps.size(); i++) {
        ASSERT_EQ(steps[i].size(), 20u) << "step " << i;
        for (int32_t k = 0; k < 20; k++)
            EXPECT_EQ(steps[i][(size_t)k], "LoadImage " + std::to_string(base_of(i) + 24 * k) + ",36 24x240")
                << i << " " << k;
    }
    // The picture decoded: a flat grey in both rectangles, dark and bright, and black around it.
    std::vector<uint16_t> vram(1024 * 512);
    const vram_rect all = {0, 0, 1024, 512};
    StoreImage(&all, vram.data());
    const uint8_t* bytes = (const uint8_t*)vram.data();
    auto pixel = [&](int32_t x, int32_t y) { // 24-bit pixel x of line y of the rectangle at base
        const uint8_t* p = bytes + (size_t)(36 + y) * 2048 + (size_t)x * 3;
        return std::vector<uint8_t>{p[0], p[1], p[2]};
    };
    const std::vector<uint8_t> left = pixel(0, 0), right = pixel(320, 0);
    EXPECT_EQ(left[0], left[1]);
    EXPECT_EQ(left[1], left[2]);
    EXPECT_EQ(pixel(319, 239), left);
    EXPECT_EQ(pixel(639, 239), right);
    EXPECT_NE(left, right) << "a dark and a bright frame";
    EXPECT_EQ(bytes[(size_t)35 * 2048], 0) << "above the picture stays black";
    // Both frames side by side, for a person to look at.
    FILE* out = fopen((make_scratch_dir() + "/movie.ppm").c_str(), "wb");
    if (out) {
        fprintf(out, "P6\n640 240\n255\n");
        for (int32_t y = 0; y < 240; y++) fwrite(bytes + (size_t)(36 + y) * 2048, 1, 640 * 3, out);
        fclose(out);
    }
}

TEST(Movie, ASizeChangeClearsVideoMemoryBeforeTheFirstFrameOfTheNewSize) {
    std::vector<movie_frame> frames = grey_frames(1, 12);
    std::vector<movie_frame> smaller = grey_frames(13, 20, 256, 160);
    frames.insert(frames.end(), smaller.begin(), smaller.end());
    movie_run run(0x0E01, {{2380, stream_file(frames)}});
    run.h.frames(3);
    const vram_calls calls = traced_frames(run.h, 25);
    size_t clear = 0, first_small = 0, last_large = 0;
    for (size_t i = 0; i < calls.lines.size(); i++) {
        const std::string& s = calls.lines[i];
        if (s.find("24x240") != std::string::npos) last_large = i;
        if (!first_small && s.find("24x160") != std::string::npos) first_small = i;
        if (!clear && last_large && s.rfind("ClearImage2 0,0 1024x512", 0) == 0) clear = i;
    }
    ASSERT_GT(first_small, 0u);
    EXPECT_GT(clear, 0u);
    EXPECT_LT(last_large, clear);
    EXPECT_LT(clear, first_small);
    // The smaller frames are 256 pixels wide: 16 strips each.
    int32_t strips = 0;
    for (size_t i = first_small; i < first_small + 16 && i < calls.lines.size(); i++)
        strips += calls.lines[i].find("24x160") != std::string::npos;
    EXPECT_EQ(strips, 16);
}

TEST(Movie, FramesThatDoNotFitTheBuffersAreSkippedWithOneLine) {
    struct bad_case {
        const char* what;
        movie_frame bad;
        std::string line;
    } cases[] = {
        {"height 417", {5, 320, 240, 100, 0, 0, 417, 0}, "frame 5 of 320 x 417 with 1800 run-level words skipped"},
        {"40,960 run-level words", {5, 320, 240, 100, 0, 0, -1, 40960},
         "frame 5 of 320 x 240 with 40960 run-level words skipped"},
        {"height 0", {5, 320, 240, 100, 0, 0, 0, 0}, "frame 5 of 320 x 0 with 1800 run-level words skipped"},
        {"width 0", {5, 320, 240, 100, 0, 0, -1, 0, 0}, "frame 5 of 0 x 240 with 1800 run-level words skipped"},
        {"width 321", {5, 320, 240, 100, 0, 0, -1, 0, 321}, "frame 5 of 321 x 240 with 1800 run-level words skipped"},
        {"width 21,841", {5, 320, 240, 100, 0, 0, -1, 0, 21841},
         "frame 5 of 21841 x 240 with 1800 run-level words skipped"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<movie_frame> frames = grey_frames(1, 4);
        frames.push_back(c.bad);
        movie_frame again = c.bad;
        again.number = 6;
        frames.push_back(again);
        const std::vector<movie_frame> after = grey_frames(7, 20);
        frames.insert(frames.end(), after.begin(), after.end());
        movie_run run(0x0E01, {{2380, stream_file(frames)}});
        testing::internal::CaptureStderr();
        const vram_calls calls = traced_frames(run.h, 30, {"LoadImage ", "StGetNext: frame ", "DecDCTvlc2 "});
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string line = "stqltitl: movie of stream file 2380: " + c.line;
        EXPECT_NE(err.find(line), std::string::npos) << err;
        EXPECT_EQ(err.find("skipped"), err.rfind("skipped")) << "one line per movie\n" << err;
        EXPECT_EQ(movie.height, 240) << "the frames after it play";
        EXPECT_TRUE(screen_maps(run.h.records).empty());
        // No uploads until the first frame is taken from the ring; from then on only strips of
        // 24 x 240 inside the two rectangles, none of the bad frames' sizes; a frame after the
        // bad ones taken, decoded and its 20 strips uploaded.
        const size_t none = calls.lines.size();
        size_t first_frame = none, after_bad = none;
        uint32_t taken = 0;
        for (size_t i = 0; i < calls.lines.size() && after_bad == none; i++) {
            if (taken > 6 && calls.lines[i].rfind("DecDCTvlc2 ", 0) == 0) after_bad = i;
            if (sscanf(calls.lines[i].c_str(), "StGetNext: frame %u", &taken) == 1 && first_frame == none)
                first_frame = i;
        }
        ASSERT_LT(first_frame, none) << "no frame taken";
        ASSERT_LT(after_bad, none) << "no frame after the bad ones";
        int32_t strips_after = 0;
        for (size_t i = 0; i < calls.lines.size(); i++) {
            if (calls.lines[i].rfind("LoadImage ", 0) != 0) continue;
            const strip_rect r = strip_of(calls.lines[i]);
            if (i < first_frame) {
                ADD_FAILURE() << "an upload before any frame: " << calls.lines[i];
                continue;
            }
            EXPECT_TRUE(r.w == 24 && r.h == 240 && r.y == 36) << calls.lines[i];
            EXPECT_TRUE(r.x % 24 == 0 && r.x >= 0 && r.x % 480 <= 456 && r.x < 960) << calls.lines[i];
            strips_after += i > after_bad;
        }
        EXPECT_GE(strips_after, 20);
    }
}

// A drive that refuses Setloc, Setmode and the stream's read a number of times each, and notes
// every try with the vsync it came in.
struct drive_try {
    char what; // 'S' Setloc, 'M' Setmode, 'R' the stream's read
    int32_t vsync;
    bool taken;
    bool operator==(const drive_try&) const = default;
    friend void PrintTo(const drive_try& t, std::ostream* os) {
        *os << t.what << " at vsync " << t.vsync << (t.taken ? " taken" : " refused");
    }
};
struct refusing_drive {
    int32_t setloc = 0, setmode = 0, read2 = 0; // refusals left
    std::vector<drive_try> tries;
} refusing;
int32_t refusing_control(uint8_t code, const uint8_t* param, uint8_t* result) {
    int32_t& left = code == 2 ? refusing.setloc : refusing.setmode;
    const bool taken = left-- <= 0;
    refusing.tries.push_back({code == 2 ? 'S' : 'M', drive_vsyncs, taken});
    return taken ? CdControl(code, param, result) : 0;
}
int32_t refusing_read2(uint32_t mode) {
    const bool taken = refusing.read2-- <= 0;
    refusing.tries.push_back({'R', drive_vsyncs, taken});
    return taken ? CdRead2(mode) : 0;
}
void drive_refuses(const refusing_drive& d) {
    refusing = d;
    movie_cd = {refusing_control, refusing_read2};
}

TEST(Movie, ARefusedCommandIsTriedAgainAVsyncLaterUntilTheDriveTakesIt) {
    // Movie 10 plays first and leads to movie 11 in the same overlay, which meets the drive.
    std::vector<movie_frame> frames = grey_frames(1, 4);
    frames.push_back({1649});
    movie_run run(0x0E0B, {{2035, stream_file({{5000}})}, {2070, stream_file(frames)}});
    ASSERT_GT(run.frames_to_map(60), 0);
    drive_refuses({3, 2, 1, {}});
    ASSERT_GT(run.frames_to_map(120), 0);
    EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{0x0E0C, 0}, {0x02D7, 0}}))
        << "movie 11 played its stream to the frame limit";
    ASSERT_FALSE(refusing.tries.empty());
    std::vector<drive_try> tries = refusing.tries;
    for (drive_try& t : tries) t.vsync -= refusing.tries[0].vsync;
    // Each refusal costs a vsync; a refused read starts again from Setloc.
    const std::vector<drive_try> expected = {
        {'S', 0, false}, {'S', 1, false}, {'S', 2, false}, {'S', 3, true}, {'M', 3, false}, {'M', 4, false},
        {'M', 5, true},  {'R', 5, false}, {'S', 6, true},  {'M', 6, true}, {'R', 6, true},
    };
    EXPECT_EQ(tries, expected);
}

// The words set at the font's place in video memory above the movie's picture, which the
// movie clears.
int32_t font_words() {
    std::vector<uint16_t> font(16 * 36);
    const vram_rect at = {MESSAGE_FONT_X, MESSAGE_FONT_Y, 16, 36};
    StoreImage(&at, font.data());
    int32_t set = 0;
    for (uint16_t w : font) set += w != 0;
    return set;
}

TEST(Movie, AFileBeingReadWhenAMovieStartsArrivesAndTheGameGoesOnAfterIt) {
    struct start_case {
        const char* what;
        int32_t refusals;
    } cases[] = {
        {"the drive takes the stream at once", 0},
        {"the drive refuses the stream twice, then takes it", 2},
    };
    const game_disc_file window_picture = game_disc_window_files()[1];
    ASSERT_EQ(window_picture.id, (int32_t)MESSAGE_GRAPHICS_FILE);
    for (const start_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Movie 10 leads to movie 11 in the same overlay: the window picture that the scene asks
        // the file cache for after movie 10 is still being read when movie 11 starts its stream.
        std::vector<movie_frame> ten = grey_frames(1, 2), eleven = grey_frames(1, 8);
        ten.push_back({5000});
        eleven.push_back({1649});
        movie_run run(0x0E0B, {{2035, stream_file(ten)}, {2070, stream_file(eleven)}});
        ASSERT_GT(run.frames_to_map(60), 0);
        ASSERT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{0x0E0C, 0}}));
        drive_refuses({0, 0, c.refusals, {}});
        // Movie 11 plays its stream to the frame limit, and the scene goes on to the next map.
        ASSERT_GT(run.frames_to_map(300), 0);
        std::vector<bool> reads, wanted(c.refusals, false);
        wanted.push_back(true);
        for (const drive_try& t : refusing.tries)
            if (t.what == 'R') reads.push_back(t.taken);
        EXPECT_EQ(reads, wanted) << "the stream's read tried until the drive takes it";
        EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{0x0E0C, 0}, {0x02D7, 0}}));
        EXPECT_GT(font_words(), 0) << "the font loaded again";
        const uint8_t* picture = cdload_module.cdload_load_file(MESSAGE_GRAPHICS_FILE);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(picture, picture + window_picture.data.size()), window_picture.data)
            << "the window picture holds its file's bytes";
    }
}

TEST(Movie, AMovieWithoutFramesAfterAnotherUploadsNothing) {
    // Movie 10 plays frames of 320 x 240 and leads to movie 11 in the same overlay, whose stream
    // holds only frames numbered 0, before the first the stream takes (more than the drive
    // reads while the test runs).
    std::vector<movie_frame> frames = grey_frames(1, 4);
    frames.push_back({5000});
    movie_run run(0x0E0B, {{2035, stream_file(frames)}, {2070, stream_file(std::vector<movie_frame>(60, {0}))}});
    ASSERT_GT(run.frames_to_map(60), 0);
    ASSERT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{0x0E0C, 0}}));
    const vram_calls calls = traced_frames(run.h, 10);
    ASSERT_EQ(movie.file, 2070u);
    ASSERT_NE(run.movie_scene(), nullptr);
    ASSERT_NE(screen_place(run.movie_scene(), 0), nullptr);
    EXPECT_EQ(screen_place(run.movie_scene(), 0)->state, 1) << "the movie steps";
    for (const std::string& s : calls.lines) EXPECT_EQ(s.rfind("LoadImage ", 0), std::string::npos) << s;
    std::vector<uint16_t> vram(1024 * 512);
    const vram_rect all = {0, 0, 1024, 512};
    StoreImage(&all, vram.data());
    int32_t lit = 0;
    for (uint16_t w : vram) lit += w != 0;
    EXPECT_EQ(lit, 0) << "video memory stays black";
}

TEST(Movie, MessageWindowsDrawAgainAfterAMovie) {
    movie_run run(0x0E01, {{2380, stream_file(grey_frames(1, 6))}});
    run.h.frames(5);
    EXPECT_EQ(font_words(), 0) << "cleared by the movie";
    ASSERT_GT(run.frames_to_map(60, {PAD_START, 0}), 0);
    EXPECT_GT(font_words(), 0) << "the font uploaded again";
    EXPECT_EQ(run.movie_scene()->state, 2);
}

}} // namespace
