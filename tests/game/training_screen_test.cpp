// The training screen through the screen harness on synthetic texts and animation files, with
// a stubbed random sequence: the member choice, the menu of a place, the course with its points
// check and payment, the trials with their gains and the bonus trial, the animation's records,
// leaving, and pictures of the training animation, of the course screen's windows through the
// run and of the bonus question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "game/screen_harness.h"
#include "port/game/patches.h"
#include "runtime/psyq/vram_images.h"
#include "src/main/fade.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/screens/screen_scene.h"
#include "src/stgtrain/stgtrain_80083AC0.h"
#include "src/stgtrain/stgtrain_80085000.h"
#include "src/stgtrain/stgtrain_80086000.h"
#include "src/stgtrain/stgtrain_80087000.h"
#include "src/stgtrain/stgtrain_80088000.h"
#include "src/stgtrain/stgtrain_80089000.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"
#include "support/training_anim_builder.h"

namespace { namespace QLM_UNIT {

enum : uint16_t {
    UP = PAD_UP,
    RIGHT = PAD_RIGHT,
    DOWN = PAD_DOWN,
    LEFT = PAD_LEFT,
    L1 = PAD_L1,
    R1 = PAD_R1,
    CIRCLE = PAD_CIRCLE,
    CROSS = PAD_CROSS,
};
enum : int32_t { FIELD_MAP = 0x0203, ANIM_FILE = 606, CHOOSE_MEMBER = 5 }; // trainings 1 and 13 share file 606

// A record whose animation k draws one 4k + 8 pixels wide part at (k + dx, 0), so a draw's
// width tells which animation plays; the ending after a failure is left out.
training_record_spec anim_record(uint16_t colour1, uint16_t colour2, int16_t dx = 0) {
    training_record_spec r;
    r.present = true;
    for (uint8_t k = 0; k < 6; k++)
        r.cells.push_back({{(uint8_t)(8 * k), 0, k, 0, 0, 0, (uint16_t)(4 * k + 8), 24}});
    for (int16_t k = 0; k < 5; k++) r.animations.push_back({{k, 1, dx, 0}});
    r.pictures = {rlen_pack(training_picture(64, 32, colour1, colour2))};
    return r;
}

// The apparatus 40 pixels right of the creature. Its picture is uploaded 128 units right of the
// creature's, and both players read from the creature's picture position: its parts name texture
// page 2 from there, whose palette lies 32 units right of the creature's, where its picture's
// palette is placed.
training_record_spec apparatus_record() {
    training_record_spec r = anim_record(0x03E0, 0x7FFF, 40);
    for (auto& cell : r.cells) cell[0].page_word = 2;
    r.pictures = {training_picture(64, 32, 0x03E0, 0x7FFF, 32)};
    return r;
}

// The party: creature n has points (stat 1) 40, stats 6-18 of 100 + n and a name.
void party_of(int32_t members) {
    for (int32_t n = 0; n < 3; n++) {
        vexling_record& v = gamestate_data.creatures[n].vexling;
        memset(&v, 0, sizeof v);
        v.name[0] = (char)('A' + n);
        v.stats[0] = 10;
        v.stats[1] = 40;
        v.stats[3] = 500;
        v.stats[5] = 300;
        for (int32_t s = 6; s < (int32_t)VEXLING_STATS; s++) v.stats[s] = (int16_t)(100 + n);
        gamestate_data.party[n] = n < members ? n : -1;
    }
}

// Creature 0's stats for a picture: stat s (6 to 18) is (s - 6) % 9 + 1 hundreds and s, so
// that the first digit of its number tells it; level 10, HP 77 of 500, MP 33 of 300, points 40.
void picture_stats() {
    vexling_record& v = gamestate_data.creatures[0].vexling;
    for (int32_t s = 6; s < (int32_t)VEXLING_STATS; s++) v.stats[s] = (int16_t)(((s - 6) % 9 + 1) * 100 + s);
    v.stats[2] = 77;
    v.stats[4] = 33;
}

// The first digit's glyph of a number (the tiny font's code 4 + digit).
int32_t first_digit_code(int32_t value) {
    while (value >= 10) value /= 10;
    return 4 + value;
}

// Where the status panel's windows put their first glyph (the font's glyphs start one pixel
// right of the pen), by place: the header's numbers, stats 6 to 18, the points.
struct panel_number {
    const char* what;
    int32_t x, y;
};
panel_number panel_number_at(int32_t place) {
    static const std::pair<int32_t, panel_number> places[] = {
        {2, {"the level", 80, 34}},   {4, {"HP", 93, 44}},        {5, {"max HP", 128, 44}}, {7, {"MP", 93, 53}},
        {8, {"max MP", 128, 53}},     {25, {"the points", 44, 187}},
    };
    for (const auto& [n, at] : places)
        if (n == place) return at;
    if (place >= 11 && place <= 16) return {"a stat of 6 to 11", 51, 79 + 14 * (place - 11)};
    return {"a stat of 12 to 18", 93, 79 + 14 * (place - 17)};
}
// The pixel in the middle of a number's first glyph, in the colour of its digit and row.
screen_pixel panel_pixel(int32_t place, int32_t value, int32_t palette_row) {
    const panel_number at = panel_number_at(place);
    const std::vector<int> rgb = screen_glyph_rgb(first_digit_code(value), palette_row);
    return {at.what, at.x + 2, at.y + 4, rgb[0], rgb[1], rgb[2]};
}

// The background's bank: frame k repeats set tile k over the whole screen wherever the scroll
// (0 to 95 down and right) puts it, as the game's background covers the layer every frame.
std::vector<uint8_t> background_bank(screen_picture_set& set) {
    set.description(); // lays the tiles out on the picture
    std::vector<sprite_part> parts;
    std::vector<sprite_frame> frames;
    for (size_t k = 0; k < set.frames.size(); k++) {
        const screen_picture_frame& tile = set.frames[k];
        parts.push_back({(int16_t)set.us[k], (int16_t)set.vs[k], tile.w, tile.h, (int16_t)(set.palette_x - set.image_x),
                         (int16_t)(set.palette_y - set.image_y), 0});
        sprite_frame f = {tile.id, 0, -1, {}};
        for (int16_t y = -96; y < SCREEN_H; y = (int16_t)(y + tile.h))
            for (int16_t x = -96; x < SCREEN_W; x = (int16_t)(x + tile.w)) f.parts.push_back({(int16_t)k, x, y});
        frames.push_back(f);
    }
    return sprite_bank_build(parts, frames);
}

struct training_run {
    screen_picture_set sheet, icons;
    screen_harness h;

    // The training stage opened with the scene parameter, from the field map, with the party's
    // first members, the animation file of the trainings 1 and 13 and the text file; with wide
    // frames the window frame's halves (frames 9 and 8 of file 646, the right one drawn from the
    // same place) are as wide as the game's, so that the frames cover what lies under them.
    training_run(int32_t param, int32_t members = 3, std::vector<uint8_t> file = {},
                 const std::vector<uint8_t>& text_file = screen_lettered_texts('T'), bool wide_frames = false)
        : h(TRAINING_MAP_STAGE) {
        records_language = 0;
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        party_of(members);
        gamestate_data.return_map = FIELD_MAP;
        gamestate_data.scene_param = param;
        records_species_count = 8;
        memset(records_species, 3, sizeof records_species[0] * 8); // aptitude 3
        if (file.empty())
            file = training_anim_build({anim_record(0x7C00, 0x001F), {}, {}, {}, {}, {}, {}, {}, apparatus_record()}).bytes;
        h.serve(TRAINING_TEXT_FILE, text_file);
        h.serve(ANIM_FILE, file);
        // The background's frames 45-52 in file 0x28C entry 3 on the picture of file 0x28D, and
        // the member marker, frame 13 of file 646.
        sheet.image_x = 576, sheet.image_y = 256, sheet.palette_x = 320, sheet.palette_y = 480;
        for (uint8_t f = 45; f <= 52; f++) sheet.frames.push_back({f, 64, 64});
        h.serve(TRAINING_SHEET_FILE, entry_file({{0}, {0}, {0}, background_bank(sheet)}));
        h.name_frames(sheet);
        std::vector<uint8_t> strips = sheet.strips();
        uint32_t at = (uint32_t)strips[0] | strips[1] << 8 | strips[2] << 16 | (uint32_t)strips[3] << 24;
        h.serve(TRAINING_PICTURE_FILE, entry_file({std::vector<uint8_t>(strips.begin() + at, strips.end())}));
        // The screen places the picture's pixels only (its palette block lands at (0, 0), where
        // the drawing buffer overwrites it); the background's parts read their palette at
        // (320, 480), which holds the set's palette rows from before the screen opened.
        const uint8_t* palette = strips.data() + at + 8;
        const vram_rect rows = {(int16_t)sheet.palette_x, (int16_t)sheet.palette_y, (int16_t)(palette[8] | palette[9] << 8),
                                (int16_t)(palette[10] | palette[11] << 8)};
        LoadImage(&rows, palette + 12);
        // The walking icons and the member marker (frame 13), 8 x 8 each, of file 646 on the
        // picture at (320, 0), their palette at (16, 496).
        icons.image_x = 320, icons.image_y = 0, icons.palette_x = 16, icons.palette_y = 496, icons.first_v = 64;
        for (uint8_t f = 0; f <= 28; f++) icons.frames.push_back({f, 8, 8});
        if (wide_frames) icons.frames[8] = {8, 160, 16, 160}, icons.frames[9] = {9, 160, 16};
        h.serve(TRAINING_ICON_FILE, entry_file({icons.description()}));
        h.name_frames(icons);
        // The screen's draws: past the case's sequence every one is 0 (a success, the least gain).
        h.random_stubbed = true;
    }
    ~training_run() {
        patches.training_success_active = 0;
        patches.training_bonus_round = 0;
    }

    training_task_record* training() const {
        return h.scene() ? (training_task_record*)screen_place(h.scene(), 0) : nullptr;
    }
    task_object* place(int32_t n) const { return training() ? screen_place(&training()->task, n) : nullptr; }
    training_menu_record* menu() const { return (training_menu_record*)place(TRAINING_PLACE_MENU); }
    training_course_record* course() const { return (training_course_record*)place(TRAINING_PLACE_COURSE); }
    training_run_record* run() const { return (training_run_record*)place(TRAINING_PLACE_RUN); }
    training_anim_task_record* anim() const {
        return run() ? (training_anim_task_record*)screen_place(&run()->task, TRAINING_RUN_ANIM) : nullptr;
    }

    // Frames until the condition holds; whether it did.
    template <typename F> bool until(F done, int32_t limit = 200) {
        for (int32_t n = 0; n < limit; n++) {
            if (done()) return true;
            h.frame();
        }
        return done();
    }
    bool to_member_choice() {
        return until([&] { return training() && training()->task.state == 1 && training()->task.substate == CHOOSE_MEMBER; });
    }
    bool to_menu_input() {
        return until([&] { return menu() && menu()->task.state == 1 && menu()->task.substate == TRAINING_MENU_INPUT; });
    }
    bool to_course_choice() {
        return until([&] { return course() && course()->task.state == 1 && course()->task.substate == TRAINING_COURSE_CHOICE; });
    }
    std::vector<uint32_t> press(uint16_t buttons) { return h.press(buttons); }
    // From the member choice to the course paid: the menu's cursor training, the course.
    bool pay(int32_t course_index) {
        if (!to_member_choice()) return false;
        press(CIRCLE);
        if (!to_menu_input()) return false;
        press(CIRCLE);
        if (!to_course_choice()) return false;
        for (int32_t k = 0; k < course_index; k++) press(RIGHT);
        press(CIRCLE);
        if (!until([&] { return course() && course()->task.substate == TRAINING_COURSE_CONFIRM; })) return false;
        press(CIRCLE);
        return until([&] { return run() != nullptr; });
    }
    // The run to its summary, answering the bonus question with the presses given (the last
    // one ends the question); whether it got there.
    bool to_summary(const std::vector<uint16_t>& answer = {CIRCLE}, int32_t limit = 600) {
        for (int32_t n = 0; n < limit && run(); n++) {
            if (run()->task.state == 1 && run()->task.substate == TRAINING_RUN_SUMMARY) return true;
            if (run()->task.state == 1 && run()->task.substate == 14) {
                for (uint16_t b : answer) press(b);
                continue;
            }
            h.frame();
        }
        return false;
    }
    // From the member choice through three failed trials of course 0 to the summary (entry 113),
    // shown with one Circle; its window while it prints, null when the run did not get there.
    message_window* to_failed_summary() {
        if (!pay(0)) return nullptr;
        h.random_draws = {99, 99, 99};
        if (!to_summary()) return nullptr;
        press(CIRCLE);
        if (!run() || run()->task.substate != TRAINING_RUN_SUMMARY + 1) return nullptr;
        return (message_window*)screen_place(&run()->task, 0);
    }
    // The summary shown with one Circle; once its text is done the run ends with no further
    // press, back at the member choice.
    bool close_run() {
        press(CIRCLE);
        return until([&] { return !run(); }, 400) && to_member_choice();
    }
    bool shown_since(size_t first, const std::string& text) const {
        for (size_t r = first; r < h.records.size(); r++)
            for (const auto& t : h.records[r].texts)
                if (t.text == text && t.window) return true;
        return false;
    }
    bool visible(int32_t place_n) const {
        auto* w = (message_window*)place(place_n);
        return w && w->message_is_visible(w);
    }
    // The screen as the next frame shows it, with the icons' picture loaded and the font made
    // to show; the picture's path (empty when it could not be written).
    std::string picture(const std::string& name) {
        screen_harness::load_palette(icons);
        screen_font_show();
        h.frames(2);
        const std::string path = make_scratch_dir() + "/" + name + ".ppm";
        return h.write_picture(path) ? path : std::string();
    }
    // The widths of the animation's parts drawn on layer 0x1000 in the last frame.
    std::vector<int32_t> part_widths() const {
        std::vector<int32_t> widths;
        for (const screen_draw& d : h.records.back().draws)
            if (d.layer_key == TRAINING_LAYER && (d.slot == 3 || d.slot == 2) && (d.kind == 's' || d.kind == 'q'))
                widths.push_back(d.w);
        return widths;
    }
};

class TrainingScreen : public ::testing::Test {
protected:
    void TearDown() override {
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        patches.training_success_active = 0;
    }
};

TEST_F(TrainingScreen, APlaceOffersItsRowAndAPageMarkOnlyWithMoreThanFive) {
    struct menu_case {
        int32_t param;
        int32_t count;
        bool page_mark;
        std::string first_name; // of the training in the first cell
    } cases[] = {{0, 5, false, "T19"}, {14, 5, false, "T19"}, {1, 10, true, "T19"}, {13, 12, true, "T24"}};
    for (const menu_case& c : cases) {
        training_run t(c.param);
        ASSERT_TRUE(t.to_member_choice()) << "parameter " << c.param;
        t.press(CIRCLE);
        size_t first = t.h.records.size();
        ASSERT_TRUE(t.to_menu_input()) << "parameter " << c.param;
        EXPECT_EQ(t.menu()->count, c.count) << "parameter " << c.param;
        EXPECT_EQ(t.menu()->page_mark_shown != 0, c.page_mark) << "parameter " << c.param;
        EXPECT_EQ(t.shown_since(first, "T69"), c.page_mark) << "parameter " << c.param;
        EXPECT_TRUE(t.shown_since(first, c.first_name)) << "the first training's name, parameter " << c.param;
    }
}

TEST_F(TrainingScreen, R1MovesTheCursorToTheSecondPagesFirstTraining) {
    training_run t(1);
    ASSERT_TRUE(t.to_member_choice());
    t.press(CIRCLE);
    ASSERT_TRUE(t.to_menu_input());
    size_t first = t.h.records.size();
    std::vector<uint32_t> sounds = t.press(R1);
    EXPECT_EQ(sounds, std::vector<uint32_t>{TRAINING_SOUND_LIST_MOVE});
    EXPECT_EQ(t.menu()->page, 1);
    EXPECT_EQ(t.menu()->cells[training_menu_cell(t.menu()->page, t.menu()->row, t.menu()->column)], 6);
    EXPECT_TRUE(t.shown_since(first, "T29")) << "training 6's name";
    EXPECT_TRUE(t.shown_since(first, "T53")) << "its description";
    EXPECT_TRUE(t.shown_since(first, "T68")) << "the page mark of page 1";
    t.press(L1);
    EXPECT_EQ(t.menu()->page, 0);
    EXPECT_EQ(t.menu()->cells[training_menu_cell(0, t.menu()->row, t.menu()->column)], 1);
}

TEST_F(TrainingScreen, LeftAndRightChangeTheMemberOnlyWithinTheParty) {
    struct member_case {
        int32_t members;
        std::vector<uint16_t> presses;
        int32_t member;
        int32_t moves; // list-cursor sounds
    } cases[] = {
        {1, {LEFT, RIGHT, RIGHT}, 0, 0},
        {3, {RIGHT, RIGHT, RIGHT}, 2, 2},
        {3, {LEFT}, 0, 0},
        {2, {RIGHT, LEFT, LEFT}, 0, 2},
    };
    for (const member_case& c : cases) {
        training_run t(0, c.members);
        ASSERT_TRUE(t.to_member_choice());
        int32_t moves = 0;
        for (uint16_t b : c.presses)
            for (uint32_t s : t.press(b)) moves += s == TRAINING_SOUND_LIST_MOVE;
        EXPECT_EQ(t.training()->member_count, c.members);
        EXPECT_EQ(t.training()->member, c.member) << c.members << " members";
        EXPECT_EQ(moves, c.moves) << c.members << " members";
    }
}

TEST_F(TrainingScreen, CancellingTheMenuReopensTheMemberChoiceAndCancellingTheCourseTheMenu) {
    training_run t(0);
    ASSERT_TRUE(t.to_member_choice());
    t.press(CIRCLE);
    ASSERT_TRUE(t.to_menu_input());
    EXPECT_FALSE(t.visible(TRAINING_PLACE_TITLE)) << "the title is hidden under the menu";
    EXPECT_FALSE(t.visible(TRAINING_PLACE_MESSAGE));
    EXPECT_EQ(t.press(CROSS), std::vector<uint32_t>{TRAINING_SOUND_CANCEL});
    ASSERT_TRUE(t.to_member_choice());
    EXPECT_EQ(t.menu(), nullptr);
    EXPECT_EQ(t.training()->training, 0);
    EXPECT_TRUE(t.visible(TRAINING_PLACE_TITLE)) << "the title again";
    EXPECT_TRUE(t.visible(TRAINING_PLACE_MESSAGE)) << "the member prompt again";
    for (int32_t n : {0, 3, 4, 5, 6}) EXPECT_EQ(t.training()->anims[n].value, 4096) << "window frame " << n << " open";
    EXPECT_TRUE(t.training()->marker_shown);
    t.press(CIRCLE);
    ASSERT_TRUE(t.to_menu_input());
    t.press(CIRCLE);
    ASSERT_TRUE(t.to_course_choice());
    t.press(CROSS);
    ASSERT_TRUE(t.to_menu_input()) << "the menu again";
    EXPECT_EQ(t.course(), nullptr);
}

TEST_F(TrainingScreen, ACourseBeyondThePointsIsRefusedAndPayingTakesItsCost) {
    struct pay_case {
        int16_t points;
        int32_t course;
        bool refused;
        int16_t after;
    } cases[] = {{4, 1, true, 4}, {4, 2, true, 4}, {4, 0, false, 3}, {40, 2, false, 30}, {10, 2, false, 0}, {40, 0, false, 39}};
    for (const pay_case& c : cases) {
        training_run t(0);
        gamestate_data.creatures[0].vexling.stats[1] = c.points;
        ASSERT_TRUE(t.to_member_choice());
        t.press(CIRCLE);
        ASSERT_TRUE(t.to_menu_input());
        t.press(CIRCLE);
        ASSERT_TRUE(t.to_course_choice());
        for (int32_t k = 0; k < c.course; k++) t.press(RIGHT);
        size_t first = t.h.records.size();
        t.press(CIRCLE);
        if (c.refused) {
            ASSERT_TRUE(t.until([&] { return t.course()->task.substate == 12; })) << c.points << " points, course " << c.course;
            EXPECT_TRUE(t.shown_since(first, "T18"));
            t.press(CIRCLE);
            EXPECT_TRUE(t.to_course_choice()) << "back to the course choice";
            EXPECT_EQ(gamestate_data.creatures[0].vexling.stats[1], c.after);
            continue;
        }
        ASSERT_TRUE(t.until([&] { return t.course()->task.substate == TRAINING_COURSE_CONFIRM; }));
        EXPECT_FALSE(t.shown_since(first, "T18"));
        t.press(CIRCLE);
        EXPECT_EQ(gamestate_data.creatures[0].vexling.stats[1], c.after) << c.points << " points, course " << c.course;
        EXPECT_EQ(t.training()->course, c.course);
    }
}

TEST_F(TrainingScreen, TheTrialsOfABasicAndAnAdvancedTraining) {
    struct trials_case {
        const char* what;
        int32_t param;
        int32_t training; // the menu's first cell
        std::vector<uint16_t> draws;
        std::vector<uint16_t> answer; // to the bonus question
        std::vector<int32_t> results;
        int32_t mark;
    } cases[] = {
        // Course 0 of training 1: a success draws its chance, then its gain.
        {"basic, two successes: no bonus", 0, 1, {0, 0, 99, 0, 0}, {CIRCLE}, {1, 0, 1, -1, -1}, 7},
        {"basic, three successes: the bonus trial", 0, 1, {0, 0, 0, 0, 0, 0, 0}, {CIRCLE}, {1, 1, 1, 1, -1}, 1},
        {"basic, a failed bonus trial", 0, 1, {0, 0, 0, 0, 0, 0, 99}, {CIRCLE}, {1, 1, 1, 0, -1}, 0},
        {"advanced, a failure: five trials", 4, 13, {0, 0, 99, 0, 0, 99, 0, 0}, {CIRCLE}, {1, 0, 1, 0, 1}, 7},
        {"advanced, bonus accepted", 4, 13, {0, 0, 0, 0, 0, 0, 49}, {CIRCLE}, {1, 1, 1, 1, -1}, 13},
        {"advanced, bonus declined: five trials", 4, 13, {0, 0, 0, 0, 0, 0, 99, 0, 0}, {CROSS}, {1, 1, 1, 0, 1}, 7},
        {"advanced, no chosen: five trials", 4, 13, {0, 0, 0, 0, 0, 0, 99, 0, 0}, {DOWN, CIRCLE}, {1, 1, 1, 0, 1}, 7},
        {"advanced, down and up: the bonus", 4, 13, {0, 0, 0, 0, 0, 0, 49}, {DOWN, UP, CIRCLE}, {1, 1, 1, 1, -1}, 13},
    };
    for (const trials_case& c : cases) {
        training_run t(c.param);
        gamestate_data.creatures[0].vexling.tail[0] = 7; // another training's mark
        ASSERT_TRUE(t.pay(0)) << c.what;
        EXPECT_EQ(t.run()->training, c.training) << c.what;
        t.h.random_draws.assign(c.draws.begin(), c.draws.end());
        ASSERT_TRUE(t.to_summary(c.answer)) << c.what;
        EXPECT_EQ(std::vector<int32_t>(t.run()->results, t.run()->results + TRAINING_TRIALS), c.results) << c.what;
        EXPECT_EQ(gamestate_data.creatures[0].vexling.tail[0], c.mark) << c.what;
        EXPECT_TRUE(t.close_run()) << c.what;
    }
}

TEST_F(TrainingScreen, AFailedTrialChangesNothingAndGainsStopAtTheLimit) {
    training_run t(0);
    gamestate_data.creatures[0].vexling.stats[6] = 998;
    ASSERT_TRUE(t.pay(2));
    // Trial 0 fails; trials 1 and 2 succeed with 14 + 0 each.
    t.h.random_draws = {99, 0, 0, 0, 0};
    size_t first = t.h.records.size();
    ASSERT_TRUE(t.to_summary());
    training_run_record* r = t.run();
    EXPECT_EQ(std::vector<int32_t>(r->gains, r->gains + TRAINING_TRIALS), (std::vector<int32_t>{0, 14, 14, 0, 0}));
    EXPECT_EQ(gamestate_data.creatures[0].vexling.stats[6], 999);
    EXPECT_TRUE(t.shown_since(first, "T70")) << "the failed trial";
    size_t pressed = t.h.records.size();
    t.press(CIRCLE);
    t.h.frames(3);
    bool summary = false;
    for (size_t r = pressed; r < t.h.records.size(); r++)
        for (const screen_text& s : t.h.records[r].texts)
            if (s.text == "T94") {
                summary = true;
                ASSERT_GE(s.inserts.size(), 1u);
                EXPECT_EQ(s.inserts[0], digits(1)) << "998 shows a gain of 1";
            }
    EXPECT_TRUE(summary);
}

TEST_F(TrainingScreen, AFailedTrialAloneStoresNoGain) {
    training_run t(0);
    int16_t before[VEXLING_STATS];
    ASSERT_TRUE(t.pay(0));
    memcpy(before, gamestate_data.creatures[0].vexling.stats, sizeof before);
    t.h.random_draws = {99, 99, 99};
    ASSERT_TRUE(t.to_summary());
    EXPECT_EQ(memcmp(before, gamestate_data.creatures[0].vexling.stats, sizeof before), 0);
    for (int32_t n = 0; n < TRAINING_TRIALS; n++) EXPECT_EQ(t.run()->gains[n], 0) << "trial " << n;
    t.press(CIRCLE);
    EXPECT_TRUE(t.shown_since(t.h.records.size() - 2, "T113"));
}

TEST_F(TrainingScreen, TheRunEndsWithoutAPressOnceTheSummaryIsDone) {
    training_run t(0);
    message_window* text = t.to_failed_summary();
    ASSERT_NE(text, nullptr);
    size_t first = t.h.records.size();
    // No button from here: the run waits while the summary prints, then ends by itself.
    int32_t printing = 0;
    for (int32_t n = 0; n < 400 && t.run() && t.run()->task.substate == TRAINING_RUN_SUMMARY + 1; n++) {
        if (!text->message_end_reached(text)) printing++;
        t.h.frame();
    }
    EXPECT_GT(printing, 6) << "the summary prints at one character per 7 frames";
    ASSERT_TRUE(t.until([&] { return !t.run(); }, 10)) << "the run ends once its text is done";
    std::vector<uint32_t> sounds;
    for (size_t r = first; r < t.h.records.size(); r++)
        for (uint32_t id : t.h.records[r].sounds)
            if (id == 0x4001C) sounds.push_back(id);
    EXPECT_EQ(sounds.size(), 1u) << "the end of the summary plays its sound once";
    EXPECT_TRUE(t.to_member_choice());
}

// A summary of two pages: the text of three failures (entry 113) here shows the digits 1 and 2,
// waits for the button (kind 2) and breaks to a page of the digits 3 and 4. While a page prints,
// Circle plays its sound and nothing more: the page goes on at its pace. At the wait the run
// waits too; Circle there turns to the next page, which prints where the first one stood, and
// once the text is done the run ends by itself.
TEST_F(TrainingScreen, CircleWhileTheSummaryPrintsOnlySoundsAndAtItsWaitTurnsThePage) {
    training_run t(0, 3, {}, screen_lettered_texts('T', 120, {{113, std::string{5, 6, 2, 2, 2, 2, 3, 7, 8}}}));
    message_window* text = t.to_failed_summary();
    ASSERT_NE(text, nullptr);
    const auto list_confirms = [](const std::vector<uint32_t>& sounds) {
        return std::count(sounds.begin(), sounds.end(), (uint32_t)TRAINING_SOUND_LIST_CONFIRM);
    };
    // The first page prints a glyph every 7 frames: a Circle after its first glyph.
    ASSERT_TRUE(t.until([&] { return text->reveal - text->page_start >= 1; }, 20));
    const int32_t revealed = text->reveal;
    const std::vector<uint32_t> printing = t.press(CIRCLE);
    EXPECT_EQ(list_confirms(printing), 1) << "Circle's sound while the page prints";
    EXPECT_LE(text->reveal, revealed + 1) << "and the page goes on at its pace";
    EXPECT_FALSE(text->message_is_waiting(text));
    ASSERT_TRUE(t.until([&] { return text->message_is_waiting(text); }, 40));
    t.h.frames(30);
    ASSERT_NE(t.run(), nullptr) << "the run waits with the text";
    EXPECT_TRUE(text->message_is_waiting(text));
    const std::string first = t.picture("training_summary_first_page");
    ASSERT_NE(first, "");
    std::fprintf(stderr, "picture: %s\n", first.c_str());
    const std::vector<int> one = screen_glyph_rgb(5, 0), three = screen_glyph_rgb(7, 0);
    screen_expect_pixels(first, {{"the first page's 1", 118, 196, one[0], one[1], one[2]}});
    const std::vector<uint32_t> turning = t.press(CIRCLE);
    EXPECT_EQ(list_confirms(turning), 0) << "Circle at the wait turns the page without the sound";
    EXPECT_FALSE(text->message_is_waiting(text));
    ASSERT_TRUE(t.until([&] { return text->page_start > 0 && text->reveal - text->page_start >= 1; }, 20));
    const std::string second = t.picture("training_summary_second_page");
    ASSERT_NE(second, "");
    std::fprintf(stderr, "picture: %s\n", second.c_str());
    screen_expect_pixels(second, {{"the second page's 3 where the 1 stood", 118, 196, three[0], three[1], three[2]}});
    size_t from = t.h.records.size();
    ASSERT_TRUE(t.until([&] { return !t.run(); }, 40)) << "the run ends once its text is done";
    std::vector<uint32_t> ending;
    for (size_t r = from; r < t.h.records.size(); r++)
        ending.insert(ending.end(), t.h.records[r].sounds.begin(), t.h.records[r].sounds.end());
    EXPECT_EQ(list_confirms(ending), 1);
    EXPECT_TRUE(t.to_member_choice());
}

TEST_F(TrainingScreen, TheModMakesEveryNormalTrialSucceed) {
    training_run t(0);
    patches.training_success_active = 1;
    ASSERT_TRUE(t.pay(0));
    t.h.random_draws = {99, 0, 99, 0, 99, 0, 0};
    ASSERT_TRUE(t.until([&] { return t.anim() && t.anim()->chance == 100; }));
    ASSERT_TRUE(t.to_summary());
    EXPECT_EQ(std::vector<int32_t>(t.run()->results, t.run()->results + 3), (std::vector<int32_t>{1, 1, 1}));
}

TEST_F(TrainingScreen, AChanceOf100PlaysTheSuccessAnimationEveryTrial) {
    training_run t(0);
    patches.training_success_active = 1;
    ASSERT_TRUE(t.pay(0));
    t.h.random_draws = {4095, 0, 4095, 0, 4095, 0};
    // The widths drawn while a trial's outcome plays: animation 2's parts are 16 wide, 3's 20.
    std::vector<int32_t> seen;
    int32_t outcomes = 0;
    for (int32_t n = 0; n < 400 && t.run() && t.run()->trial < 3; n++) {
        t.h.frame();
        if (!t.anim() || t.anim()->mode != TRAINING_MODE_TRIAL || t.anim()->substep != 1) continue;
        outcomes++;
        std::vector<int32_t> widths = t.part_widths();
        seen.insert(seen.end(), widths.begin(), widths.end());
    }
    ASSERT_GT(outcomes, 0);
    ASSERT_FALSE(seen.empty());
    for (int32_t w : seen) EXPECT_EQ(w, 16);
    EXPECT_EQ(std::vector<int32_t>(t.run()->results, t.run()->results + 3), (std::vector<int32_t>{1, 1, 1}));
}

TEST_F(TrainingScreen, AFileWithoutAnApparatusPlaysTheCreatureAlone) {
    training_run t(0, 3, training_anim_build({anim_record(0x7C00, 0x001F)}).bytes);
    ASSERT_TRUE(t.pay(0));
    ASSERT_TRUE(t.until([&] { return t.anim() && t.anim()->task.state == 1 && t.anim()->mode == TRAINING_MODE_IDLE &&
                                     t.anim()->scale_value == TRAINING_SCALE_ONE; }));
    EXPECT_NE(screen_place(&t.anim()->task, TRAINING_PLACE_CREATURE), nullptr);
    EXPECT_EQ(screen_place(&t.anim()->task, TRAINING_PLACE_APPARATUS), nullptr);
    EXPECT_EQ(t.part_widths(), std::vector<int32_t>{8}) << "the creature's idle part alone";
}

TEST_F(TrainingScreen, AnEndingTheRecordLacksLeavesTheTaskIdleAtOnce) {
    training_run t(0);
    ASSERT_TRUE(t.pay(0));
    t.h.random_draws = {99, 99, 99}; // three failures: the ending after a failure, which the records lack
    ASSERT_TRUE(t.until([&] { return t.run()->task.substate == 3; }, 400));
    t.h.frame(); // the run asks for the ending, which the animation task does not find
    EXPECT_EQ(t.anim()->mode, TRAINING_MODE_IDLE);
    EXPECT_EQ(t.anim()->animation, 0);
}

TEST_F(TrainingScreen, ARecordThatBreaksABoundIsNotDrawnAndIsLoggedOnce) {
    struct refused_case {
        const char* what;
        void (*spoil_record)(training_record_spec& r);
        void (*spoil_file)(training_anim_layout& f);
        std::string line;
    } cases[] = {
        {"a picture that unpacks past the work buffer",
         [](training_record_spec& r) {
             std::vector<uint8_t> big = training_picture(256, 256, 1, 2);
             big.resize(TRAINING_ANIM_WORK_BYTES + 64, 0);
             r.pictures = {rlen_pack(big)};
         },
         nullptr, "port: training: file 606: record 0: a packed picture unpacks past the 43008-byte work buffer: not drawn"},
        {"a cell with more parts than a frame can draw",
         [](training_record_spec& r) { r.cells[2].assign(600, {0, 0, 0, 0, 0, 0, 8, 8}); }, nullptr,
         "port: training: file 606: record 0: a cell holds more than 511 parts: not drawn"},
        {"n = 12", nullptr, [](training_anim_layout& f) { f.bytes[f.records[0]] = 12; },
         "port: training: file 606: record 0: its last offset index is not 0 or 7 to 11: not drawn"},
        {"a frame count past the file", nullptr, [](training_anim_layout& f) { f.bytes[f.animations[0][0] + 3] = 0x40; },
         "port: training: file 606: record 0: an animation's frames run past the file: not drawn"},
        // Past the file's last sector, which the file cache holds whole.
        {"a record offset past the file", nullptr, [](training_anim_layout& f) { f.bytes[2] = 0x10; },
         "port: training: file 606: record 0: its offset lies past the file: not drawn"},
    };
    for (const refused_case& c : cases) {
        training_record_spec creature = anim_record(0x7C00, 0x001F);
        if (c.spoil_record) c.spoil_record(creature);
        training_anim_layout file = training_anim_build({creature, {}, {}, {}, {}, {}, {}, {}, apparatus_record()});
        if (c.spoil_file) c.spoil_file(file);
        training_run t(0, 3, file.bytes);
        testing::internal::CaptureStderr();
        bool paid = t.pay(0);
        t.until([&] { return t.anim() && t.anim()->task.state == 1; });
        for (int32_t n = 0; n < 3; n++) t.h.frame();
        std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(paid) << c.what;
        EXPECT_EQ(count_lines_containing(log, c.line), 1) << c.what << "\n" << log;
        ASSERT_NE(t.anim(), nullptr) << c.what;
        EXPECT_EQ(screen_place(&t.anim()->task, TRAINING_PLACE_CREATURE), nullptr) << c.what;
        EXPECT_EQ(t.anim()->records[0], nullptr) << c.what;
        EXPECT_NE(screen_place(&t.anim()->task, TRAINING_PLACE_APPARATUS), nullptr) << c.what << ": the apparatus still plays";
    }
}

// The attempt's two frames, cell 1 (12 wide) held for 4 clock units and then cell 2 (16 wide):
// the player shows each in turn; an attempt without frames is over at once and the run goes on.
TEST_F(TrainingScreen, AnAnimationStepsThroughItsFramesAndOneWithoutFramesEndsAtOnce) {
    const struct {
        const char* what;
        bool no_frames;
        std::vector<int32_t> widths; // drawn while the attempt plays, each once
    } cases[] = {{"two frames", false, {12, 16}}, {"no frames", true, {}}};
    for (const auto& c : cases) {
        training_record_spec creature = anim_record(0x7C00, 0x001F);
        creature.animations[1] = {{1, 4, 0, 0}, {2, 1, 0, 0}};
        training_anim_layout file = training_anim_build({creature});
        if (c.no_frames) file.bytes[file.animations[0][1] + 2] = 0;
        training_run t(0, 3, file.bytes);
        ASSERT_TRUE(t.pay(0)) << c.what;
        std::vector<int32_t> widths;
        int32_t first_frames = 0;
        for (int32_t n = 0; n < 400 && t.run() && t.run()->trial == 0; n++) {
            t.h.frame();
            if (!t.run() || t.run()->trial != 0) break; // the next trial's attempt has begun
            if (!t.anim() || t.anim()->mode != TRAINING_MODE_TRIAL || t.anim()->animation != 1) continue;
            for (int32_t w : t.part_widths()) {
                if (widths.empty() || widths.back() != w) widths.push_back(w);
                first_frames += w == 12;
            }
        }
        EXPECT_EQ(widths, c.widths) << c.what;
        if (!c.no_frames) {
            EXPECT_GE(first_frames, 2) << c.what << ": the first frame is held";
        }
        EXPECT_TRUE(t.to_summary()) << c.what << ": the run goes on";
    }
}

// A cell whose parts lie on two pictures: each part draws from its own texture page (the
// second picture lies one page right of the first, its palette 16 units right).
TEST_F(TrainingScreen, APartOnTheNextPageDrawsFromItsOwnPicture) {
    training_record_spec creature = anim_record(0x7C00, 0x001F);
    creature.cells[0] = {{0, 0, 0, 0, 0, 0, 8, 24}, {0, 0, 16, 0, 0, 1, 8, 24}};
    creature.pictures.push_back(training_picture(64, 32, 0x03E0, 0x7FFF, 16));
    training_run t(0, 3, training_anim_build({creature}).bytes);
    ASSERT_TRUE(t.pay(0));
    ASSERT_TRUE(t.until([&] { return t.anim() && t.anim()->task.state == 1 && t.anim()->mode == TRAINING_MODE_IDLE &&
                                     t.anim()->scale_value == TRAINING_SCALE_ONE; }));
    t.h.frame(); // the frame drawn shows on the next
    const std::string path = make_scratch_dir() + "/training_two_pages.ppm";
    ASSERT_TRUE(t.h.write_picture(path));
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    const ppm_picture p = read_ppm(path);
    ASSERT_EQ(p.width, 320);
    // From the creature's origin (82, 31): the first part blue over red, the second, 16 right,
    // green over white.
    EXPECT_EQ(p.at(84, 33), (std::vector<int>{0, 0, 255})) << path;
    EXPECT_EQ(p.at(84, 41), (std::vector<int>{255, 0, 0})) << path;
    EXPECT_EQ(p.at(100, 33), (std::vector<int>{0, 255, 0})) << path;
    EXPECT_EQ(p.at(100, 41), (std::vector<int>{255, 255, 255})) << path;
}

// The status panel of the member: the header's numbers, stats 6 to 18 and the points, each in
// plain colour 0 but for stats 6 and 10, whose companion words are not 0: colour 6.
TEST_F(TrainingScreen, TheStatusPanelShowsTheMembersNumbersWithTheMarkedStatsInColour6) {
    training_run t(0);
    picture_stats();
    vexling_record& v = gamestate_data.creatures[0].vexling;
    v.reductions[0] = 6;  // stat 6: 106 - 6 = 100
    v.reductions[2] = 10; // stat 10: 510 - 10 = 500
    ASSERT_TRUE(t.to_member_choice());
    const std::string path = t.picture("training_status_panel");
    ASSERT_NE(path, "");
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    std::vector<screen_pixel> pixels = {panel_pixel(2, 10, 0), panel_pixel(4, 77, 0), panel_pixel(5, 500, 0),
                                        panel_pixel(7, 33, 0), panel_pixel(8, 300, 0), panel_pixel(25, 40, 0)};
    for (int32_t s = 6; s < (int32_t)VEXLING_STATS; s++) {
        const int32_t place = s <= 11 ? 11 + s - 6 : 17 + s - 12;
        const int32_t total = v.stats[s] - (s == 6 ? 6 : s == 10 ? 10 : 0);
        pixels.push_back(panel_pixel(place, total, s == 6 || s == 10 ? 6 : 0));
    }
    screen_expect_pixels(path, pixels);
}

// After a run of training 7 (stat 13 up, stat 7 down at every success) the panel compares the
// totals with those before the run: colour 1 for a stat that rose, 5 for one that fell and 0
// for the others, marked or not.
TEST_F(TrainingScreen, TheRunsResultShowsRisenStatsInColour1AndFallenOnesIn5) {
    training_run t(1);
    t.h.serve(770, training_anim_build({anim_record(0x7C00, 0x001F), {}, {}, {}, {}, {}, {}, {}, apparatus_record()}).bytes);
    picture_stats();
    gamestate_data.creatures[0].vexling.reductions[0] = 6;
    ASSERT_TRUE(t.to_member_choice());
    t.press(CIRCLE);
    ASSERT_TRUE(t.to_menu_input());
    t.press(R1);
    t.press(RIGHT);
    ASSERT_EQ(t.menu()->cells[9], 7);
    t.press(CIRCLE);
    ASSERT_TRUE(t.to_course_choice());
    t.press(CIRCLE);
    ASSERT_TRUE(t.until([&] { return t.course() && t.course()->task.substate == TRAINING_COURSE_CONFIRM; }));
    t.press(CIRCLE);
    ASSERT_TRUE(t.until([&] { return t.run() != nullptr; }));
    ASSERT_EQ(t.run()->training, 7);
    ASSERT_TRUE(t.to_summary());
    t.press(CIRCLE);
    const vexling_record& v = gamestate_data.creatures[0].vexling;
    ASSERT_GT(v.stats[13], 813) << "stat 13 rose";
    ASSERT_LT(v.stats[7], 207) << "stat 7 fell";
    const std::string path = t.picture("training_run_result");
    ASSERT_NE(path, "");
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    ASSERT_EQ(t.run()->task.substate, TRAINING_RUN_SUMMARY + 1) << "the result is still shown";
    screen_expect_pixels(path, {panel_pixel(18, v.stats[13], 1), panel_pixel(12, v.stats[7], 5),
                                panel_pixel(11, v.stats[6] - 6, 0), panel_pixel(13, v.stats[8], 0),
                                panel_pixel(23, v.stats[18], 0), panel_pixel(5, 500, 0), panel_pixel(8, 300, 0)});
}

// The background is the frame of file 0x28C entry 3 that the map the screen was opened from
// chooses; it fills the screen round the panel and the windows.
TEST_F(TrainingScreen, TheBackgroundIsTheFrameOfTheMapTheScreenWasOpenedFrom) {
    const struct {
        int32_t previous_map;
        uint8_t frame;
    } cases[] = {{0x23D, 46}, {0x24B, 47}, {0x267, 48}, {0x28C, 49}, {0x2AA, 50}, {0x2CF, 52}, {0x203, 45}};
    for (const auto& c : cases) {
        training_run t(0);
        gamestate_data.previous_map = c.previous_map;
        ASSERT_TRUE(t.to_member_choice());
        const std::string path = t.picture("training_background_" + std::to_string(c.frame));
        ASSERT_NE(path, "");
        const ppm_picture p = read_ppm(path);
        ASSERT_EQ(p.width, 320);
        // Frame 45 + k is filled with index k + 1 of palette row 0: (10 or 31, 7 or 31, 15 or 31)
        // by the index's bits, widened to eight bits.
        auto fill = [](uint8_t frame) {
            const int32_t i = frame - 45 + 1;
            return std::vector<int>{i & 1 ? 255 : 82, i & 2 ? 255 : 57, i & 4 ? 255 : 123};
        };
        // The lower right corner, where nothing lies over the background; white is the tiles'
        // borders (and frame 51's fill).
        std::map<uint8_t, int32_t> seen;
        for (int32_t y = 180; y < 240; y += 2)
            for (int32_t x = 200; x < 320; x += 2)
                for (uint8_t f = 45; f <= 52; f++)
                    if (p.at(x, y) == fill(f) && fill(f) != std::vector<int>{255, 255, 255}) seen[f]++;
        EXPECT_GT(seen[c.frame], 1000) << "map 0x" << std::hex << c.previous_map << ": frame " << std::dec << (int)c.frame
                                       << " fills the screen, " << path;
        EXPECT_EQ(seen.size(), 1u) << "map 0x" << std::hex << c.previous_map << ": no other background frame, " << path;
    }
}

// The picture window's layer covers the rectangle (123, 83) of 168 x 88 as a layer added over
// it would: clipped to it and drawn from its corner.
TEST_F(TrainingScreen, ThePictureWindowsLayerCoversItsRectangle) {
    training_run t(0);
    ASSERT_TRUE(t.to_member_choice());
    const gfx_layer* view = gfx_module.gfx_find_layer(TRAINING_VIEW_LAYER);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->env.clip.x, 123);
    EXPECT_EQ(view->env.clip.y, 83);
    EXPECT_EQ(view->env.clip.w, 168);
    EXPECT_EQ(view->env.clip.h, 88);
    EXPECT_EQ(view->env.ofs[0], 123);
    EXPECT_EQ(view->env.ofs[1], 83);
}

TEST_F(TrainingScreen, LeavingStopsTheMusicFadesOutAndRequestsTheFieldMap) {
    training_run t(0);
    ASSERT_TRUE(t.to_member_choice());
    std::vector<int32_t> banks;
    for (const screen_frame_record& r : t.h.records) banks.insert(banks.end(), r.banks_loaded.begin(), r.banks_loaded.end());
    EXPECT_EQ(banks, std::vector<int32_t>{TRAINING_SOUND_BANK});
    t.press(CROSS);
    bool faded = false, stopped = false;
    ASSERT_TRUE(t.until([&] {
        const screen_frame_record& r = t.h.records.back();
        faded = faded || !r.fades.empty();
        for (uint32_t id : r.sounds_stopped) stopped = stopped || id == (uint32_t)TRAINING_MUSIC;
        return !r.maps.empty();
    }));
    EXPECT_TRUE(faded);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(screen_maps(t.h.records), (std::vector<screen_map_request>{{FIELD_MAP, 0}}));
}

// The leaving fade lies in ordering slot 6 of the screen's layer: it darkens the background
// (slot 7) to black, while the party icons the screen draws into slot 6 stay on top of it.
TEST_F(TrainingScreen, TheLeavingFadeDarkensTheBackgroundUnderThePartyIcons) {
    training_run t(0);
    ASSERT_TRUE(t.to_member_choice());
    screen_harness::load_palette(t.icons);
    t.press(CROSS);
    ASSERT_TRUE(t.until([&] { return t.place(TRAINING_PLACE_FADE) != nullptr; }));
    auto* fade = (fade_task_record*)t.place(TRAINING_PLACE_FADE);
    ASSERT_TRUE(t.until([&] { return fade->task.state == FADE_DONE; }));
    std::vector<int32_t> slots;
    for (const screen_draw& d : t.h.records.back().draws)
        if (d.kind == 'f' && d.layer_key == TRAINING_LAYER) slots.push_back(d.slot);
    EXPECT_EQ(slots, std::vector<int32_t>{TRAINING_SLOT}) << "the fade's quadrilateral";
    t.h.frame(); // shows the frame the fade ended on
    ASSERT_TRUE(screen_maps(t.h.records).empty()) << "still on the screen";
    const std::string path = make_scratch_dir() + "/training_leaving.ppm";
    ASSERT_TRUE(t.h.write_picture(path));
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    const ppm_picture p = read_ppm(path);
    ASSERT_EQ(p.width, 320);
    for (auto [x, y] : {std::pair{20, 120}, {300, 20}, {160, 230}})
        EXPECT_EQ(p.at(x, y), (std::vector<int>{0, 0, 0})) << "the background, black, at (" << x << ", " << y << ")";
    for (int32_t m = 0; m < 3; m++)
        EXPECT_NE(p.at(167 + 48 * m, 104), (std::vector<int>{0, 0, 0})) << "member " << m << "'s icon over the fade";
}

TEST_F(TrainingScreen, TheTrainingAnimationPicture) {
    training_run t(0);
    ASSERT_TRUE(t.pay(0));
    ASSERT_TRUE(t.until([&] { return t.anim() && t.anim()->task.state == 1 && t.anim()->mode == TRAINING_MODE_IDLE &&
                                     t.anim()->scale_value == TRAINING_SCALE_ONE; }));
    EXPECT_EQ(t.part_widths(), (std::vector<int32_t>{8, 8})) << "the creature and the apparatus, idle";
    t.h.frame(); // the frame drawn shows on the next
    std::string path = make_scratch_dir() + "/training_animation.ppm";
    ASSERT_TRUE(t.h.write_picture(path));
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    ppm_picture p = read_ppm(path);
    ASSERT_GT(p.width, 0);
    // Each player's idle part (8 x 24, squares of 8) from its own picture in its own palette:
    // the creature's blue and red at its origin (82, 31), the apparatus's green and white 40
    // pixels right of it.
    const std::vector<int> blue = {0, 0, 255}, red = {255, 0, 0}, green = {0, 255, 0}, white = {255, 255, 255};
    EXPECT_EQ(p.at(84, 33), blue) << "the creature's first square, " << path;
    EXPECT_EQ(p.at(84, 41), red) << "the creature's second square, " << path;
    EXPECT_EQ(p.at(124, 33), green) << "the apparatus's first square, " << path;
    EXPECT_EQ(p.at(124, 41), white) << "the apparatus's second square, " << path;
    // The background covers the screen every frame, so the animation's earlier frames leave
    // nothing behind.
    for (auto [x, y] : {std::pair{0, 0}, {319, 239}, {96, 46}, {200, 150}})
        EXPECT_NE(p.at(x, y), (std::vector<int>{0, 0, 0})) << "the background at (" << x << ", " << y << ")";
}

// Whether the picture shows the digit's glyph in plain colour in a text standing at (x, y): a
// window's first glyph stands from 1 pixel right of its place, its second from 5.
bool digit_at(const ppm_picture& p, int32_t x, int32_t y, int32_t digit) {
    return p.at(x, y + 4) == screen_glyph_rgb(first_digit_code(digit), 0);
}

// Whether the picture shows the message cursor at (x, y): its glyph, which the font made to show
// draws in the colour of code 4, stands in the first columns after the cursor's place.
bool cursor_at(const ppm_picture& p, int32_t x, int32_t y) {
    for (int32_t dy = -2; dy < 10; dy++)
        for (int32_t dx = -2; dx < 2; dx++)
            if (p.at(x + dx, y + dy) == screen_glyph_rgb(4, 0)) return true;
    return false;
}

// The course screen's windows on screen from the confirmation to the end of the run, the texts
// in digits: the prompt (entry 9) goes at the payment; the training's name (entry 19), the
// chosen course's name (entry 14), the answers (entries 10 and 11) and the cursor stay through
// the run; the names go when the run has ended and the course screen closes, the answers and
// the cursor with the screen.
TEST_F(TrainingScreen, TheChosenCoursesNameStaysOnScreenThroughTheRun) {
    training_run t(0, 3, {}, screen_numbered_texts(), true);
    struct shown {
        bool prompt, names, answers, cursor;
    };
    // Whether the picture of the next frames shows each window's last digit and the cursor left
    // of the answers.
    auto expect_shown = [&](const char* phase, shown expected) {
        const std::string path = t.picture(std::string("training_course_") + phase);
        ASSERT_NE(path, "") << phase;
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        const ppm_picture p = read_ppm(path);
        ASSERT_EQ(p.width, 320) << phase;
        const struct {
            const char* what;
            bool shows, expected;
        } windows[] = {
            {"the prompt", digit_at(p, 162 + 2, 73, 9), expected.prompt},
            {"the training's name", digit_at(p, 162 + 6, 87, 9), expected.names},
            {"the chosen course's name", digit_at(p, 162 + 6, 132, 4), expected.names},
            {"the answer yes", digit_at(p, 162 + 6, 100, 0), expected.answers},
            {"the answer no", digit_at(p, 162 + 6, 116, 1), expected.answers},
        };
        for (const auto& w : windows) EXPECT_EQ(w.shows, w.expected) << phase << ": " << w.what << ", " << path;
        EXPECT_EQ(cursor_at(p, 148, 100), expected.cursor) << phase << ": the cursor, " << path;
    };
    ASSERT_TRUE(t.to_member_choice());
    t.press(CIRCLE);
    ASSERT_TRUE(t.to_menu_input());
    t.press(CIRCLE);
    ASSERT_TRUE(t.to_course_choice());
    t.press(CIRCLE);
    ASSERT_TRUE(t.until([&] { return t.course()->task.substate == TRAINING_COURSE_CONFIRM; }));
    expect_shown("confirming", {true, true, true, true});
    t.press(CIRCLE);
    ASSERT_TRUE(t.until([&] { return t.course()->task.substate == TRAINING_COURSE_PAID; }));
    expect_shown("paid", {false, true, true, true});
    ASSERT_TRUE(t.until([&] { return t.anim() && t.anim()->mode == TRAINING_MODE_TRIAL; }));
    expect_shown("trial", {false, true, true, true});
    ASSERT_TRUE(t.to_summary());
    t.press(CIRCLE);
    expect_shown("summary", {false, true, true, true});
    ASSERT_TRUE(t.until([&] { return !t.run(); }, 400));
    ASSERT_TRUE(t.until([&] { return t.course()->task.substate == TRAINING_COURSE_CLOSE + 1; }));
    expect_shown("closing", {false, false, true, true});
    ASSERT_TRUE(t.to_member_choice());
    ASSERT_EQ(t.course(), nullptr);
    expect_shown("closed", {false, false, false, false});
}

// The menu's cursor of a place whose grid has gaps (row 2: no training 11, in cell 14): Left
// and Right go to the nearest training of the row, or to its end column, Up and Down to the
// other row; a move onto an empty cell leaves the cursor where it was, silently. Each move
// shows the training's name; Circle chooses the training under the cursor.
TEST_F(TrainingScreen, TheMenuCursorSkipsEmptyCellsAndStaysOffThem) {
    training_run t(2);
    ASSERT_TRUE(t.to_member_choice());
    t.press(CIRCLE);
    ASSERT_TRUE(t.to_menu_input());
    const struct {
        uint16_t button;
        int32_t training; // under the cursor after the press
        const char* name; // shown by a move
    } steps[] = {
        {RIGHT, 2, "T20"}, {RIGHT, 3, "T21"}, {RIGHT, 3, nullptr}, {DOWN, 3, nullptr}, {LEFT, 2, "T20"},
        {DOWN, 5, "T23"},  {LEFT, 4, "T22"},  {LEFT, 4, nullptr},  {UP, 1, "T19"},     {R1, 6, "T29"},
        {DOWN, 6, nullptr}, {RIGHT, 7, "T30"}, {DOWN, 10, "T33"},  {RIGHT, 12, "T35"}, {LEFT, 10, "T33"},
        {LEFT, 10, nullptr},
    };
    for (size_t k = 0; k < std::size(steps); k++) {
        const size_t first = t.h.records.size();
        const std::vector<uint32_t> sounds = t.press(steps[k].button);
        const training_menu_record* m = t.menu();
        EXPECT_EQ(m->cells[training_menu_cell(m->page, m->row, m->column)], steps[k].training) << "press " << k;
        EXPECT_EQ(sounds, steps[k].name ? std::vector<uint32_t>{TRAINING_SOUND_LIST_MOVE} : std::vector<uint32_t>{})
            << "press " << k;
        if (steps[k].name) {
            EXPECT_TRUE(t.shown_since(first, steps[k].name)) << "press " << k;
        }
    }
    const size_t first = t.h.records.size();
    t.press(CIRCLE);
    ASSERT_TRUE(t.to_course_choice());
    EXPECT_EQ(t.training()->training, 10);
    EXPECT_TRUE(t.shown_since(first, "T33")) << "the course screen names training 10";
}

// The confirmation answered no (Down, then Circle) or with Cross goes back to the course choice
// with the points untouched; Down then Up answers yes and pays.
TEST_F(TrainingScreen, DecliningTheConfirmationReturnsToTheCourseChoice) {
    const struct {
        const char* what;
        std::vector<uint16_t> answer;
        int32_t cursor_sounds;
        uint32_t sound; // of the last press
        bool paid;
    } cases[] = {
        {"no", {DOWN, CIRCLE}, 1, TRAINING_SOUND_CONFIRM, false},
        {"cross", {CROSS}, 0, TRAINING_SOUND_CANCEL, false},
        {"down, up, yes", {DOWN, UP, CIRCLE}, 2, TRAINING_SOUND_CONFIRM, true},
    };
    for (const auto& c : cases) {
        training_run t(0, 3, {}, screen_numbered_texts(), true);
        ASSERT_TRUE(t.to_member_choice()) << c.what;
        t.press(CIRCLE);
        ASSERT_TRUE(t.to_menu_input()) << c.what;
        t.press(CIRCLE);
        ASSERT_TRUE(t.to_course_choice()) << c.what;
        t.press(RIGHT);
        t.press(CIRCLE);
        ASSERT_TRUE(t.until([&] { return t.course()->task.substate == TRAINING_COURSE_CONFIRM; })) << c.what;
        std::vector<uint32_t> last;
        EXPECT_EQ(t.h.press_all(c.answer, TRAINING_SOUND_CURSOR, &last), c.cursor_sounds) << c.what;
        EXPECT_EQ(std::count(last.begin(), last.end(), c.sound), 1) << c.what;
        if (c.paid) {
            EXPECT_EQ(gamestate_data.creatures[0].vexling.stats[1], 35) << c.what << ": course 1 costs 5";
            continue;
        }
        ASSERT_TRUE(t.to_course_choice()) << c.what << ": the course choice again";
        EXPECT_EQ(gamestate_data.creatures[0].vexling.stats[1], 40) << c.what;
        EXPECT_EQ(t.course()->course, 1) << c.what << ": on the course chosen before";
        const std::string path = t.picture(std::string("training_declined_") + (c.answer.size() == 1 ? "cross" : "no"));
        ASSERT_NE(path, "") << c.what;
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        const ppm_picture p = read_ppm(path);
        ASSERT_EQ(p.width, 320) << c.what;
        EXPECT_TRUE(digit_at(p, 162 + 2, 73, 8)) << c.what << ": the course prompt again, " << path;
        EXPECT_FALSE(digit_at(p, 162 + 6, 100, 0)) << c.what << ": the answer yes is gone, " << path;
        EXPECT_FALSE(digit_at(p, 162 + 6, 116, 1)) << c.what << ": the answer no is gone, " << path;
        EXPECT_FALSE(cursor_at(p, 148, 100)) << c.what << ": the cursor is gone, " << path;
    }
}

// The bonus question of an advanced training on screen, with frames as wide as the game's: its
// first frame, on the top layer, lies over the course screen's answers and cursor, which stay
// under it through the run, and the question (entry 17), its answers (entries 12 and 13) and its
// cursor show; the chosen course's name (entry 14) below it still shows.
TEST_F(TrainingScreen, TheBonusQuestionLiesOverTheCourseScreensAnswers) {
    training_run t(4, 3, {}, screen_numbered_texts(), true);
    ASSERT_TRUE(t.pay(0));
    ASSERT_EQ(t.run()->training, 13);
    ASSERT_TRUE(t.until([&] { return t.run()->task.substate == 14; }, 600)) << "the question waits for an answer";
    const std::string path = t.picture("training_bonus_question");
    ASSERT_NE(path, "");
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    const ppm_picture p = read_ppm(path);
    ASSERT_EQ(p.width, 320);
    // Each text's second digit.
    EXPECT_TRUE(digit_at(p, 162 + 6, 117, 7)) << "the question, " << path;
    EXPECT_TRUE(digit_at(p, 162 + 6, 145, 2)) << "its answer yes, " << path;
    EXPECT_TRUE(digit_at(p, 162 + 6, 161, 3)) << "its answer no, " << path;
    EXPECT_TRUE(cursor_at(p, 148, 145)) << "its cursor on yes, " << path;
    EXPECT_FALSE(digit_at(p, 162 + 6, 100, 0)) << "the course's answer yes is covered, " << path;
    EXPECT_FALSE(cursor_at(p, 148, 100)) << "the course's cursor is covered, " << path;
    EXPECT_TRUE(digit_at(p, 162 + 6, 132, 4)) << "the chosen course's name, " << path;
}


// The outro, an operation of the animation task that the run itself does not use: from full size
// both players shrink about (207, 127) by 819 a frame; on the sixth frame the scale reaches 0, the
// task is idle and the creature no longer shows.
TEST_F(TrainingScreen, TheOutroShrinksThePlayersToNothing) {
    training_run t(0);
    ASSERT_TRUE(t.pay(0));
    ASSERT_TRUE(t.to_summary());
    ASSERT_EQ(t.anim()->mode, TRAINING_MODE_IDLE);
    const std::vector<int> blue = {0, 0, 255}, red = {255, 0, 0};
    // The ending's part, 24 pixels square, from 4 right of the creature's origin (82, 31).
    const std::string before = t.picture("training_before_outro");
    const std::vector<int> shown = read_ppm(before).at(90, 35);
    EXPECT_TRUE(shown == blue || shown == red) << "the creature before the outro, " << before;
    t.anim()->outro(&t.anim()->task);
    std::vector<int32_t> values;
    for (int32_t n = 0; n < 6; n++) {
        t.h.frame();
        values.push_back(t.anim()->scale_value);
    }
    EXPECT_EQ(values, (std::vector<int32_t>{3277, 2458, 1639, 820, 1, 0}));
    EXPECT_EQ(t.anim()->mode, TRAINING_MODE_IDLE);
    const std::string after = t.picture("training_after_outro");
    std::fprintf(stderr, "picture: %s\n", after.c_str());
    EXPECT_TRUE(t.part_widths().empty()) << "nothing drawn at scale 0";
    const std::vector<int> gone = read_ppm(after).at(90, 35);
    EXPECT_TRUE(gone != blue && gone != red) << "the creature after the outro, " << after;
}

}} // namespace
