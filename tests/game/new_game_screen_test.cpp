// The new game set-up run through the game's root task: the music after the sound bank, the
// name on the keyboard, the party rows, going back from each step, the confirmation's count
// with its bar on screen, and what is written after yes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/screen_harness.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/screens/keyboard.h"
#include "src/stplnmet/stplnmet_80083118.h"
#include "support/journey_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

constexpr int32_t LANGUAGE = 2;
enum : int32_t { NEW_GAME_MAP = 0x0500 };
enum : uint16_t { CONFIRM = PAD_CROSS, BACK = PAD_TRIANGLE, UP = PAD_UP, DOWN = PAD_DOWN, LEFT = PAD_LEFT, START = PAD_START };
enum : uint32_t { MUSIC = 0x60800000 };

// Each set's palette has a place of its own, outside both draw buffers.
screen_picture_set sheet_set() {
    screen_picture_set s;
    s.image_x = 640;
    s.image_y = 256;
    s.palette_x = 0;
    s.palette_y = 496;
    s.frames = journey_new_game_sheet().frames;
    return s;
}

screen_picture_set backdrop_set() {
    screen_picture_set s;
    s.image_x = 448;
    s.image_y = 256;
    s.palette_x = 32;
    s.palette_y = 496;
    s.frames = {{0, 64, 64}, {1, 64, 64}, {2, 48, 48}};
    return s;
}

int32_t busy_frames_left = 0;
int32_t busy_stub() { return busy_frames_left-- > 0 ? 1 : 0; }

struct new_game_screen {
    screen_picture_set sheet = sheet_set();
    screen_picture_set backdrop = backdrop_set();
    screen_picture_set keys = keyboard_picture_set(320, 256);
    screen_harness h;

    // The opening message given takes the place of entry 1 of the screen's texts; the keyboard's
    // texts are fillers unless given.
    explicit new_game_screen(int32_t busy = 0, const std::string& opening = "", const std::vector<uint8_t>& keyboard_texts = {})
        : h(NEW_GAME_MAP) {
        records_language = LANGUAGE;
        tiny_font_install();
        glyph_map_main[9] = {KEYBOARD_SPACE, 9, 0};
        glyph_map_main[10] = {GLYPH_MAP_END, 0, 0};
        memset(gamestate_data.name, 0, sizeof gamestate_data.name);
        gamestate_data.name[0] = 5;
        busy_frames_left = busy;
        sound_module.sound_busy = busy_stub;
        std::vector<std::string> texts = screen_filler_texts(31);
        if (!opening.empty()) texts[1] = opening;
        h.serve(141 + LANGUAGE, string_table(texts));
        h.serve(78 + LANGUAGE, string_table(screen_filler_texts(9)));
        h.serve(134 + LANGUAGE, keyboard_texts.empty() ? string_table(screen_filler_texts(20)) : keyboard_texts);
        h.serve_pictures(0x028A, 0x028B, sheet);
        h.serve_pictures(0x02C4, 0x08A7, backdrop);
        h.serve_pictures(0x0770, 0x0771, keys);
        h.serve(MESSAGE_GRAPHICS_FILE, entry_file({window_bank_build()}));
    }

    task_object* main_task() const { return h.scene() ? screen_place(h.scene(), 0) : nullptr; }
    task_object* child(int32_t n) const { return main_task() ? screen_place(main_task(), n) : nullptr; }
    keyboard* keys_task() const { return (keyboard*)child(NEW_GAME_PLACE_KEYBOARD); }
    new_game_party_record* party() const { return (new_game_party_record*)child(NEW_GAME_PLACE_PARTY); }
    new_game_confirm_record* confirm() const { return (new_game_confirm_record*)child(NEW_GAME_PLACE_CONFIRM); }

    const screen_frame_record& press(uint16_t button) {
        h.frame({button});
        return h.frame();
    }

    // Through the opening message (confirm pressed now and then) until the keyboard takes input.
    bool until_keyboard() {
        for (int32_t f = 0; f < 600; f++) {
            keyboard* k = keys_task();
            if (k && k->input_active && k->task.state == 1 && k->task.substate == 2) return true;
            if (f % 8 == 0) h.frame({CONFIRM});
            else h.frame();
        }
        return false;
    }

    // A blank typed first, then the tiny font's code 7 (row 0, column 13), then the end key.
    void type_name() {
        keyboard* k = keys_task();
        k->grid_column = 10; // the space key
        k->grid_row = 5;
        press(CONFIRM);
        k->grid_column = 13;
        k->grid_row = 0;
        press(CONFIRM);
        press(START);
        press(CONFIRM);
        h.frame(); // the main task sees the finished name
    }

    // A press the main task answers on the frame after the dialog saw it.
    void press_and_answer(uint16_t button) {
        press(button);
        h.frame();
    }
};

int32_t music_frame(const std::vector<screen_frame_record>& records) {
    for (size_t f = 0; f < records.size(); f++)
        if (std::find(records[f].sounds.begin(), records[f].sounds.end(), MUSIC) != records[f].sounds.end()) return (int32_t)f;
    return -1;
}

TEST(NewGameScreen, TheMusicWaitsForTheSoundBank) {
    struct busy_case {
        int32_t busy;
    };
    int32_t first = -1;
    for (const busy_case& c : {busy_case{0}, busy_case{50}}) {
        new_game_screen s(c.busy);
        s.h.frames(80);
        std::vector<int32_t> banks;
        for (const screen_frame_record& r : s.h.records) banks.insert(banks.end(), r.banks_loaded.begin(), r.banks_loaded.end());
        EXPECT_EQ(banks, std::vector<int32_t>{32});
        const int32_t at = music_frame(s.h.records);
        ASSERT_GE(at, 0) << c.busy;
        if (c.busy == 0) first = at;
        else EXPECT_EQ(at, first + 50);
        EXPECT_EQ(std::count_if(s.h.records.begin(), s.h.records.end(), [](const screen_frame_record& r) {
                      return std::count(r.sounds.begin(), r.sounds.end(), MUSIC) > 0;
                  }),
                  1);
    }
}

TEST(NewGameScreen, PartyRowsStopAtTheEndsAndCancelGoesBackToRow0) {
    new_game_screen s;
    ASSERT_TRUE(s.until_keyboard());
    const std::string name_before(gamestate_data.name, 2);
    s.type_name();
    ASSERT_EQ(s.party()->task.state, 1) << "the party dialog took over";
    EXPECT_EQ(s.keys_task()->task.state, 2) << "the keyboard is suspended";
    struct move_case {
        const char* what;
        uint16_t button;
        int32_t row;
        std::vector<uint32_t> sounds;
    };
    const move_case moves[] = {
        {"up on the first row", UP, 0, {}},
        {"down", DOWN, 1, {0x4001B}},
        {"down to the last", DOWN, 2, {0x4001B}},
        {"down on the last row", DOWN, 2, {}},
        {"up", UP, 1, {0x4001B}},
    };
    for (const move_case& m : moves) {
        const screen_frame_record& r = s.press(m.button);
        EXPECT_EQ(s.party()->row, m.row) << m.what;
        EXPECT_EQ(r.sounds, m.sounds) << m.what;
    }
    const std::vector<uint32_t> sounds = s.press(BACK).sounds;
    EXPECT_EQ(sounds, std::vector<uint32_t>{0x800450BD});
    s.h.frame();
    EXPECT_EQ(s.party()->row, 0) << "cancelling puts the row back to 0";
    EXPECT_EQ(s.party()->task.state, 2);
    EXPECT_EQ(s.keys_task()->task.state, 1) << "the keyboard resumed";
    EXPECT_EQ(s.keys_task()->task.substate, 2);
    EXPECT_EQ(std::string(gamestate_data.name, 2), name_before) << "nothing written before yes";
}

TEST(NewGameScreen, ConfirmingCountsWritesTheNameAndThePartyAndLeaves) {
    struct party_case {
        int32_t downs;
        std::vector<int32_t> party;
    };
    for (const party_case& c : {party_case{0, {0, 6, 7}}, party_case{1, {2, 3, 6}}, party_case{2, {1, 5, 7}}}) {
        new_game_screen s;
        ASSERT_TRUE(s.until_keyboard());
        s.type_name();
        for (int32_t n = 0; n < c.downs; n++) s.press(DOWN);
        s.press_and_answer(CONFIRM);
        new_game_confirm_record* confirm = s.confirm();
        ASSERT_EQ(confirm->task.state, 1);
        EXPECT_EQ(confirm->choice, 0);
        EXPECT_EQ(confirm->row, c.downs);
        // The name shows without its leading blank: the tiny font's code 7 as two bytes.
        auto* name_window = (message_window*)screen_place(&confirm->task, 1);
        std::string shown;
        for (const screen_frame_record& r : s.h.records)
            for (const screen_text& t : r.texts)
                if (t.window == &name_window->task) shown = t.text;
        std::string expected = "\x82\x52"; // then the buffer's blanks, which show nothing
        for (int32_t n = 0; n < 10; n++) expected += "\x81\x40";
        EXPECT_EQ(shown, expected) << "the confirmation shows the name from its first character";
        // No, then back: the party keeps its row, and the confirmation starts on yes again.
        const screen_frame_record& moved = s.press(DOWN);
        EXPECT_EQ(moved.sounds, std::vector<uint32_t>{0x8004513E});
        EXPECT_EQ(confirm->choice, 1);
        confirm->icon_frames[0] = 3;
        s.press_and_answer(CONFIRM);
        EXPECT_EQ(s.party()->task.state, 1);
        EXPECT_EQ(s.party()->row, c.downs) << "going back keeps the row";
        s.press_and_answer(CONFIRM);
        EXPECT_EQ(confirm->task.state, 1);
        EXPECT_EQ(confirm->choice, 0) << "each activation starts on yes";
        EXPECT_EQ(confirm->icon_frames[0], 0) << "and with the icons at their first frame";
        // Cross goes back to the party the same way.
        EXPECT_EQ(s.press(BACK).sounds, std::vector<uint32_t>{0x800450BD});
        s.h.frame();
        EXPECT_EQ(s.party()->task.state, 1);
        EXPECT_EQ(s.party()->row, c.downs) << "going back with cross keeps the row";
        EXPECT_EQ(confirm->task.state, 2);
        auto* party_title = (message_window*)screen_place(&s.party()->task, 0);
        EXPECT_TRUE(party_title->message_is_visible(party_title)) << "the party dialog shows again";
        s.press_and_answer(CONFIRM);
        ASSERT_EQ(confirm->task.state, 1);
        const std::string name_before(gamestate_data.name, 2);
        // Yes: the count runs to 100, one sound a frame.
        s.h.frame({CONFIRM});
        int32_t counted = 0, count_sounds = 0;
        for (int32_t f = 0; f < 150 && confirm->task.substate != 2; f++) {
            const screen_frame_record& r = s.h.frame();
            count_sounds += (int32_t)std::count(r.sounds.begin(), r.sounds.end(), 0x800452C6u);
            if (confirm->task.substate == 1) counted++;
            if (confirm->count == 50) {
                EXPECT_EQ(new_game_progress_width(confirm->count), 76);
            }
        }
        EXPECT_EQ(count_sounds, 100);
        EXPECT_EQ(confirm->count, 100);
        EXPECT_EQ(std::string(gamestate_data.name, 2), name_before) << "nothing written before the end";
        ASSERT_TRUE(s.h.run_until_map(300));
        EXPECT_EQ(screen_maps(s.h.records), (std::vector<screen_map_request>{{0x02D8, 0}}));
        EXPECT_EQ(std::string(gamestate_data.name), std::string("\x07")) << "the name in the game's codes";
        EXPECT_EQ(std::vector<int32_t>(gamestate_data.party, gamestate_data.party + 3), c.party);
        EXPECT_EQ(s.h.records.back().sounds_stopped, std::vector<uint32_t>{MUSIC});
    }
}

TEST(NewGameScreen, WhileTheOpeningMessageWaitsForConfirmItsMarkerBlinks) {
    // The opening message: a glyph, a wait for confirm, a glyph.
    new_game_screen s(0, code_text({4, 2, 2, 2, 5}));
    auto opened = [&] { return s.child(NEW_GAME_PLACE_MESSAGE) && s.child(NEW_GAME_PLACE_MESSAGE)->state == 1; };
    for (int32_t f = 0; f < 100 && !opened(); f++) s.h.frame();
    ASSERT_TRUE(opened());
    auto* message = (new_game_message_record*)s.child(NEW_GAME_PLACE_MESSAGE);
    auto* text = (message_window*)screen_place(&message->task, 0);
    auto* marker = (message_window*)screen_place(&message->task, 1);
    for (int32_t f = 0; f < 200 && opened() && !text->message_is_waiting(text); f++) s.h.frame();
    ASSERT_TRUE(opened());
    ASSERT_TRUE(text->message_is_waiting(text));
    // Shown longer than hidden, turn by turn, while the text waits: the runs of frames between
    // the first change and the last.
    std::vector<std::pair<int32_t, int32_t>> runs; // visible, frames
    for (int32_t f = 0; f < 120; f++) {
        s.h.frame();
        const int32_t v = marker->message_is_visible(marker);
        if (runs.empty() || runs.back().first != v) runs.push_back({v, 0});
        runs.back().second++;
    }
    ASSERT_GE(runs.size(), 5u) << "the marker blinks";
    int32_t shortest_shown = 1000, longest_hidden = 0;
    for (size_t k = 1; k + 1 < runs.size(); k++) {
        if (runs[k].first) shortest_shown = std::min(shortest_shown, runs[k].second);
        else longest_hidden = std::max(longest_hidden, runs[k].second);
    }
    EXPECT_GT(longest_hidden, 0);
    EXPECT_GT(shortest_shown, longest_hidden) << "shown longer than hidden";
    EXPECT_TRUE(text->message_is_waiting(text)) << "until confirm";
    s.press(CONFIRM);
    EXPECT_FALSE(text->message_is_waiting(text));
    for (int32_t f = 0; f < 100 && s.child(NEW_GAME_PLACE_MESSAGE); f++) s.h.frame();
    EXPECT_EQ(s.child(NEW_GAME_PLACE_MESSAGE), nullptr) << "the message ends after its last glyph";
}

TEST(NewGameScreen, TheProgressBarIs152PixelsAtTheFullCount) {
    struct width_case {
        int32_t count, width;
    };
    for (const width_case& c : {width_case{0, 0}, width_case{1, 1}, width_case{50, 76}, width_case{99, 150}, width_case{100, 152}})
        EXPECT_EQ(new_game_progress_width(c.count), c.width) << c.count;
}

// The bar as the player sees it: from x 84 as wide as the count gives, shaded from its left
// colour to its right one over that width, and nothing past its end.
TEST(NewGameScreen, TheProgressBarOnScreenGrowsWithTheCountInItsTwoColours) {
    new_game_screen s;
    ASSERT_TRUE(s.until_keyboard());
    s.type_name();
    s.press_and_answer(CONFIRM);
    new_game_confirm_record* confirm = s.confirm();
    ASSERT_EQ(confirm->task.state, 1);
    s.h.frame({CONFIRM}); // yes
    // The picture after a frame shows what the frame before it drew.
    const auto picture_after = [&s](const char* name) {
        s.h.frame();
        const std::string path = make_scratch_dir() + "/" + name;
        EXPECT_TRUE(s.h.write_picture(path));
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        return read_ppm(path);
    };
    for (int32_t f = 0; f < 100 && confirm->count < 50; f++) s.h.frame();
    ASSERT_EQ(confirm->count, 50);
    const ppm_picture half = picture_after("new_game_bar_half.ppm");
    for (int32_t f = 0; f < 100 && confirm->task.substate != 2; f++) s.h.frame();
    ASSERT_EQ(confirm->task.substate, 2);
    const ppm_picture full = picture_after("new_game_bar_full.ppm");
    ASSERT_EQ(half.width, 320);
    ASSERT_EQ(full.width, 320);

    // The left colour (127, 50, 242) shades into the right one (209, 47, 222) from x 84 to the
    // bar's end; a channel may be off by what five bits and the dither take.
    struct bar_pixel {
        const char* what;
        const ppm_picture* picture;
        int x, y, width; // width: the bar's at that count
    };
    const bar_pixel bar[] = {
        {"half: near the left end", &half, 100, 200, 76},  {"half: near its end", &half, 150, 200, 76},
        {"half: its top line", &half, 150, 194, 76},       {"half: its bottom line", &half, 150, 205, 76},
        {"full: near the left end", &full, 100, 200, 152}, {"full: near its end", &full, 230, 200, 152},
    };
    for (const bar_pixel& p : bar) {
        const double t = (p.x - 84) / (double)p.width;
        const int want[3] = {(int)(127 + 82 * t), (int)(50 - 3 * t), (int)(242 - 20 * t)};
        const std::vector<int> got = p.picture->at(p.x, p.y);
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(got[c], want[c], 16) << p.what << " at (" << p.x << ", " << p.y << "), channel " << c;
    }
    // Past the bar the screen shows what it shows where nothing is drawn.
    struct clear_pixel {
        const char* what;
        const ppm_picture* picture;
        int x, y;
    };
    const clear_pixel clear[] = {
        {"half: past the 76 pixels", &half, 170, 200},
        {"half: above the bar", &half, 150, 193},
        {"half: below the bar", &half, 150, 206},
        {"full: past the 152 pixels", &full, 240, 200},
    };
    for (const clear_pixel& p : clear)
        EXPECT_EQ(p.picture->at(p.x, p.y), p.picture->at(300, 200)) << p.what << " at (" << p.x << ", " << p.y << ")";
}

TEST(NewGameScreen, APictureOfTheNewGameKeyboard) {
    new_game_screen s;
    ASSERT_TRUE(s.until_keyboard());
    for (const screen_picture_set* set : {&s.sheet, &s.backdrop, &s.keys}) screen_harness::load_palette(*set);
    s.h.frames(2);
    bool panel = false;
    for (const screen_draw& d : s.h.records.back().draws)
        if (d.frame == 29 && d.layer_key == 0x1001 && d.x == 24 && d.y == 21) panel = true;
    EXPECT_TRUE(panel) << "the keyboard's panel on the new game's layer";
    const std::string path = make_scratch_dir() + "/new_game_keyboard.ppm";
    ASSERT_TRUE(s.h.write_picture(path));
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    // The fills are the sets' palette row 0 widened from five bits to eight: index 2 (10, 31,
    // 15), index 5 (31, 7, 31) and the border's index 15 (31, 31, 31).
    screen_expect_pixels(path, {{"the keyboard panel's corner (frame 29 at (24, 21))", 24, 21, 255, 255, 255},
                                {"the keyboard's panel", 200, 30, 82, 255, 123},
                                {"the panel's far end", 272, 79, 82, 255, 123},
                                {"the key grid (frame 37 at (29, 84))", 100, 130, 255, 57, 255},
                                {"nothing drawn", 300, 200, 0, 0, 0}});
}

// The keyboard as the new game shows it: its grid windows show the page's three texts at their
// places, its name window the player's name, and the characters typed appear in the name window
// at their places.
TEST(NewGameScreen, TheKeyboardsWindowsShowTheGridTextsAndTheNameTyped) {
    const std::vector<uint8_t> grid = {10, 11, 12};
    new_game_screen s(0, "", keyboard_grid_texts(grid));
    keyboard_font_show();
    ASSERT_TRUE(s.until_keyboard());
    for (const screen_picture_set* set : {&s.sheet, &s.backdrop, &s.keys}) screen_harness::load_palette(*set);
    // The name window starts with the player's name, code 5.
    keyboard_expect_windows(s.h, s.keys_task(), "new_game_keyboard", grid, 5);
}

}} // namespace
