// The country select through the screen harness on a synthetic picture set: the cursor, the
// language each choice sets and the route on, the backdrop's fade-out, the highlight's blink
// and confirm script, the display and music, the preset-language mod, and a picture.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/screen_harness.h"
#include "port/game/patches.h"
#include "src/cnty_sel/cnty_sel_80082E8C.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "support/journey_disc.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

enum : uint32_t {
    COUNTRY_MAP = 0x1600,
    CURSOR_SOUND = 0x4001B,
    CONFIRM_SOUND = 0x4001C,
    MUSIC = 0x60840002,
    LAYER = 0x100,
    PALETTE_Y = 496,
};

using row_run = std::vector<std::pair<int32_t, int32_t>>; // (palette row, frames in a row)

// Frames 0 the backdrop, 1 to 3 the title pieces, 4 + n the highlight of choice n, placed as
// the game's pictures are: piece 1 left of its drawing place at the right edge.
screen_picture_set country_pictures() {
    screen_picture_set set;
    set.frames = journey_country_sheet().frames;
    return set;
}

// A country select on the synthetic pictures, its picture set kept beside it.
struct country_run {
    screen_picture_set pictures = country_pictures();
    screen_harness h{COUNTRY_MAP};
    country_run() { h.serve_pictures(CNTY_SEL_PICTURE_FILE, pictures); }
    // With this picture file instead, whose draws are named by the same pictures.
    explicit country_run(const std::vector<uint8_t>& file) {
        pictures.description();
        h.serve(CNTY_SEL_PICTURE_FILE, file);
        h.name_frames(pictures);
    }

    country_select_record* menu() const {
        return h.scene() ? (country_select_record*)screen_place(h.scene(), 0) : nullptr;
    }
    // Frames until the choice takes input; whether it got there.
    bool run_to_choice() {
        for (int32_t n = 0; n < 60; n++) {
            if (menu() && menu()->task.state == 1 && menu()->task.substate == 7) return true;
            h.frame();
        }
        return false;
    }
    std::vector<uint32_t> press(uint16_t buttons) { return h.press(buttons); }
};

// The highlight's palette rows drawn in the records from first on, as runs; a frame without
// it ends the list.
row_run highlight_rows(const std::vector<screen_frame_record>& records, size_t first) {
    row_run runs;
    for (size_t i = first; i < records.size(); i++) {
        int32_t row = -1;
        for (const screen_draw& d : records[i].draws)
            if (d.frame >= 4) row = d.palette_y - PALETTE_Y;
        if (row < 0) break;
        if (!runs.empty() && runs.back().first == row)
            runs.back().second++;
        else
            runs.push_back({row, 1});
    }
    return runs;
}

class CountrySelect : public ::testing::Test {
protected:
    void SetUp() override { patches.preset_language_active = 0; }
    void TearDown() override {
        patches.preset_language_active = 0;
        patches.preset_language_number = 2;
    }
};

TEST_F(CountrySelect, EachChoiceSetsItsLanguageAndTheRouteGoesToTheSecondMovie) {
    const struct {
        const char* name;
        int32_t downs, language;
    } cases[] = {{"English", 0, 2}, {"French", 1, 3}, {"German", 2, 5}, {"Italian", 3, 4}, {"Spanish", 4, 6}};
    for (const auto& c : cases) {
        country_run run;
        ASSERT_TRUE(run.run_to_choice()) << c.name;
        records_language = 0;
        for (int32_t n = 0; n < c.downs; n++)
            EXPECT_EQ(run.press(PAD_DOWN), std::vector<uint32_t>{CURSOR_SOUND}) << c.name;
        EXPECT_EQ(run.press(PAD_START), std::vector<uint32_t>{CONFIRM_SOUND}) << c.name;
        EXPECT_EQ(records_language, c.language) << c.name;
        ASSERT_TRUE(run.h.run_until_map(200)) << c.name;
        EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{0x0E02, 0}})) << c.name;
    }
}

TEST_F(CountrySelect, TheTitlePiecesGrowAlongOneSideOverTenFrames) {
    // A piece's growing scale while it grows, from the drawn width or height against the
    // frame's (96 x 32, 64 x 48, 96 x 32), in 4096ths; its other side stays at full size.
    const struct {
        int32_t frame;
        bool grows_x;
        std::vector<int32_t> scales;
    } cases[] = {
        // 10, 20, 29, 39, 48, 58, 68, 77, 87 pixels, growing leftwards from the right edge
        {1, true, {427, 853, 1237, 1664, 2048, 2475, 2901, 3285, 3712}},
        // 4, 9, 14, 19, 24, 28, 33, 38, 43 pixels
        {2, false, {341, 768, 1195, 1621, 2048, 2389, 2816, 3243, 3669}},
        // 9, 19, 28, 38, 48, 57, 67, 76, 86 pixels
        {3, true, {384, 811, 1195, 1621, 2048, 2432, 2859, 3243, 3669}},
    };
    country_run run;
    run.h.frames(40);
    for (const auto& c : cases) {
        std::vector<int32_t> scales;
        bool full = true;
        for (const screen_frame_record& r : run.h.records)
            for (const screen_draw& d : r.draws) {
                if (d.kind != 'q' || d.frame != c.frame) continue;
                const int32_t growing = c.grows_x ? d.scale_x : d.scale_y;
                if (growing != 0) scales.push_back(growing);
                full = full && (c.grows_x ? d.scale_y : d.scale_x) == 4096;
            }
        EXPECT_EQ(scales, c.scales) << "piece " << c.frame;
        EXPECT_TRUE(full) << "piece " << c.frame;
    }
}

TEST_F(CountrySelect, TheCursorStopsAtBothEndsSilentlyAndLeftAndRightDoNothing) {
    country_run run;
    ASSERT_TRUE(run.run_to_choice());
    const struct {
        const char* name;
        uint16_t button;
        int32_t cursor;
        std::vector<uint32_t> sounds;
    } steps[] = {
        {"up at the top", PAD_UP, 0, {}},
        {"left", PAD_LEFT, 0, {}},
        {"down", PAD_DOWN, 1, {CURSOR_SOUND}},
        {"right", PAD_RIGHT, 1, {}},
        {"down", PAD_DOWN, 2, {CURSOR_SOUND}},
        {"down", PAD_DOWN, 3, {CURSOR_SOUND}},
        {"down", PAD_DOWN, 4, {CURSOR_SOUND}},
        {"down at the bottom", PAD_DOWN, 4, {}},
        {"up", PAD_UP, 3, {CURSOR_SOUND}},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(run.press(s.button), s.sounds) << s.name;
        EXPECT_EQ(run.menu()->cursor, s.cursor) << s.name;
        EXPECT_EQ(run.menu()->task.substate, 7) << s.name;
    }
    EXPECT_TRUE(screen_maps(run.h.records).empty());
}

TEST_F(CountrySelect, TheHighlightBlinksThenPlaysItsConfirmScriptAndIsGone) {
    country_run run;
    ASSERT_TRUE(run.run_to_choice());
    const size_t blinking = run.h.records.size();
    run.h.frames(40);
    const row_run blink = highlight_rows(run.h.records, blinking);
    ASSERT_GE(blink.size(), 8u);
    for (size_t i = 1; i + 1 < blink.size(); i++) {
        EXPECT_EQ(blink[i].first, (blink[i - 1].first + 1) % 8) << "rows 0 to 7 in turn, at " << i;
        EXPECT_EQ(blink[i].second, 4) << "four frames a row, at " << i;
    }
    run.press(PAD_DOWN);
    run.h.frame({PAD_START});
    const size_t confirmed = run.h.records.size(); // the frame that sees START
    run.h.frames(60);
    EXPECT_EQ(highlight_rows(run.h.records, confirmed), (row_run{{8, 4}, {9, 4}, {10, 4}, {11, 30}}));
    for (size_t i = confirmed; i < confirmed + 4; i++)
        for (const screen_draw& d : run.h.records[i].draws)
            if (d.frame >= 4) {
                EXPECT_EQ(d.frame, 5) << "the highlight of choice 1";
            }
}

TEST_F(CountrySelect, TheMapChangesOnTheBackdropFadesTwentySixthFrame) {
    country_run run;
    ASSERT_TRUE(run.run_to_choice());
    run.h.frame({PAD_START});
    ASSERT_TRUE(run.h.run_until_map(200));
    run.h.frames(3);
    // The fade's levels frame by frame, and how many were drawn when the map was asked for.
    std::vector<int32_t> levels;
    size_t levels_at_request = 0;
    for (const screen_frame_record& r : run.h.records) {
        for (const screen_draw& d : r.draws)
            if (d.kind == 'f') {
                EXPECT_EQ(d.layer_key, (int32_t)LAYER);
                EXPECT_EQ(d.slot, 0);
                EXPECT_EQ(d.x, 0);
                EXPECT_EQ(d.y, -15);
                EXPECT_EQ(d.w, 320);
                EXPECT_EQ(d.h, 260);
                levels.push_back(d.r);
            }
        if (!r.maps.empty()) levels_at_request = levels.size();
    }
    ASSERT_GE(levels.size(), 26u);
    for (size_t k = 0; k < levels.size(); k++) EXPECT_EQ(levels[k], (int32_t)(k * 255 / 30)) << "frame " << k;
    // The pieces shrink, the fade starts 6 frames later, and the map is asked for once the
    // counter from the shrinking has passed 30: on the fade's 26th frame.
    EXPECT_EQ(levels_at_request, 26u);
    EXPECT_LT(levels.size(), 30u) << "the stage ends before the fade's last level";
}

// How often text occurs in log.
size_t occurrences(const std::string& log, const std::string& text) {
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) n++;
    return n;
}

TEST_F(CountrySelect, APictureFileThatCannotBeReadIsLoggedOnceAndTheChoiceStillWorks) {
    const std::string strips = "cnty_sel: file 0x08A3 entry 1 cannot be read, nothing uploaded";
    const std::string description = "cnty_sel: file 0x08A3 entry 0 cannot be read, nothing drawn";
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        size_t strips_lines, description_lines;
        bool drawn;
    } cases[] = {
        {"its strips damaged", screen_damaged_entries(country_pictures().file(), {1}), 1, 0, true},
        {"both entries damaged", screen_damaged_entries(country_pictures().file(), {0, 1}), 1, 1, false},
    };
    for (const auto& c : cases) {
        country_run run(c.file);
        testing::internal::CaptureStderr();
        const bool reached = run.run_to_choice();
        run.h.frame({PAD_START});
        const bool left = run.h.run_until_map(200);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(reached) << c.name;
        ASSERT_TRUE(left) << c.name;
        EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{0x0E02, 0}})) << c.name;
        EXPECT_EQ(records_language, 2) << c.name;
        EXPECT_EQ(occurrences(log, strips), c.strips_lines) << c.name << ": " << log;
        EXPECT_EQ(occurrences(log, description), c.description_lines) << c.name << ": " << log;
        size_t pictures = 0;
        for (const screen_frame_record& r : run.h.records)
            for (const screen_draw& d : r.draws) pictures += d.frame >= 0;
        EXPECT_EQ(pictures != 0, c.drawn) << c.name;
    }
}

TEST_F(CountrySelect, TheDisplayAndTheMusicOfAVisit) {
    country_run run;
    const screen_frame_record& first = run.h.frame();
    EXPECT_EQ(first.banks_loaded, std::vector<int32_t>{33}) << "the entry loads the screen's bank";
    ASSERT_TRUE(run.run_to_choice());
    EXPECT_EQ(gfx_module.buffer_size, 0xA000);
    const std::vector<screen_layer>& layers = run.h.records.back().layers;
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].key, (int32_t)LAYER);
    EXPECT_EQ(layers[0].cls, 3);
    EXPECT_TRUE(layers[0].cleared);
    EXPECT_EQ((std::vector<int32_t>{layers[0].r, layers[0].g, layers[0].b}), (std::vector<int32_t>{31, 31, 31}));
    int32_t music = 0, stopped = 0;
    run.h.frame({PAD_START});
    ASSERT_TRUE(run.h.run_until_map(200));
    run.h.frames(3);
    for (const screen_frame_record& r : run.h.records) {
        for (uint32_t id : r.sounds) music += id == MUSIC;
        for (uint32_t id : r.sounds_stopped) stopped += id == MUSIC;
    }
    EXPECT_EQ(music, 1);
    EXPECT_EQ(stopped, 1) << "the scene stops its music when the stage ends";
}

TEST_F(CountrySelect, APresetLanguageSkipsTheScreen) {
    const struct {
        const char* name;
        int32_t language, map;
    } cases[] = {{"japanese", 0, 0x0E01}, {"french", 3, 0x0E02}, {"spanish", 6, 0x0E02}};
    for (const auto& c : cases) {
        country_run run;
        patches.preset_language_active = 1;
        patches.preset_language_number = c.language;
        ASSERT_TRUE(run.h.run_until_map(10)) << c.name;
        run.h.frames(2); // the root ends the stage
        EXPECT_EQ(records_language, c.language) << c.name;
        EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{c.map, 0}})) << c.name;
        EXPECT_EQ(run.h.records.front().banks_loaded, std::vector<int32_t>{33}) << c.name << ": the bank all the same";
        for (const screen_frame_record& r : run.h.records) {
            EXPECT_TRUE(r.draws.empty()) << c.name;
            EXPECT_TRUE(r.layers.empty()) << c.name;
            for (uint32_t id : r.sounds) EXPECT_NE(id, MUSIC) << c.name;
        }
        patches.preset_language_active = 0;
    }
}

TEST_F(CountrySelect, TheSceneCreatesNoTaskUnderAPresetLanguage) {
    country_run run;
    patches.preset_language_active = 1;
    patches.preset_language_number = 3;
    run.h.frame();
    ASSERT_NE(run.h.scene(), nullptr);
    EXPECT_EQ(run.h.scene()->state, 1);
    EXPECT_EQ(screen_place(run.h.scene(), 0), nullptr);
}

TEST_F(CountrySelect, APictureShowsTheBackdropThePiecesAndTheHighlight) {
    country_run run;
    ASSERT_TRUE(run.run_to_choice());
    run.press(PAD_DOWN);
    run.press(PAD_DOWN);
    run.h.frame(); // the screen shows what the frame before drew
    const std::string path = make_scratch_dir() + "/country_select.ppm";
    ASSERT_TRUE(run.h.write_picture(path));
    const ppm_picture p = read_ppm(path);
    ASSERT_EQ(p.width, 320) << path;
    ASSERT_EQ(p.height, 240) << path;
    // Where each picture lies alone: piece 1 (224..319, 20..51), piece 2 (148..211, 0..47),
    // piece 3 (0..95, 158..189), the highlight of choice 2 (128..191, 150..165), and the
    // backdrop, 128 x 96 from (s / 2, s / 2) with the scroll s still below 40.
    const struct {
        const char* name;
        int x, y;
    } spots[] = {{"piece 1", 300, 40}, {"piece 2", 200, 10}, {"piece 3", 20, 180}, {"highlight", 180, 158},
                 {"backdrop", 60, 80}};
    const std::vector<int> clear = p.at(318, 238);
    EXPECT_NE(clear, (std::vector<int>{0, 0, 0})) << "the grey clear colour where nothing is drawn, " << path;
    EXPECT_EQ(clear[0], clear[2]) << path;
    std::vector<std::vector<int>> colours;
    for (const auto& s : spots) {
        const std::vector<int> c = p.at(s.x, s.y);
        EXPECT_NE(c, clear) << s.name << " at (" << s.x << ", " << s.y << "), " << path;
        for (const std::vector<int>& other : colours) EXPECT_NE(c, other) << s.name << ": a colour of its own, " << path;
        colours.push_back(c);
    }
    EXPECT_EQ(p.at(20, 225), clear) << "nothing below piece 3, " << path;
}

}} // namespace
