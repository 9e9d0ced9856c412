// The creature name entry run through the game's root task: the list's cursor with one or
// more party creatures, a name typed on the keyboard written over the creature's record and
// shown when the list opens again, and cancelling with its sound, fade and map request.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/screen_harness.h"
#include "port/game/patches.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/screens/keyboard.h"
#include "src/stvxname/stvxname_80083084.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

constexpr int32_t LANGUAGE = 2;
enum : int32_t { NAME_ENTRY_MAP = 0x0B00, RETURN_MAP = 0x0231 };
// With a language other than 0 the game's pads turn the host's cross into circle (confirm)
// and triangle into cross (back).
enum : uint16_t { CONFIRM = PAD_CROSS, BACK = PAD_TRIANGLE, UP = PAD_UP, DOWN = PAD_DOWN, LEFT = PAD_LEFT, START = PAD_START };

// The screen's sprite description and the keyboard's: every frame the screens draw. Each set's
// palette has a place of its own, outside both draw buffers.
screen_picture_set sheet_set() {
    screen_picture_set s;
    s.image_x = 640;
    s.image_y = 0;
    s.palette_x = 0;
    s.palette_y = 496;
    for (uint8_t f = 0; f <= 28; f++) s.frames.push_back({f, 16, 16});
    s.frames.push_back({29, 120, 16});
    s.frames.push_back({30, 40, 24});
    s.frames.push_back({31, 40, 24});
    s.frames.push_back({32, 160, 8});
    s.frames.push_back({35, 100, 16});
    s.frames.push_back({36, 24, 24});
    s.frames.push_back({49, 64, 64});
    return s;
}

struct name_screen {
    screen_picture_set sheet = sheet_set();
    screen_picture_set keys = keyboard_picture_set(640, 256);
    screen_harness h;

    // The party's slots hold these creatures (-1 none); creature n's name is code 4 + n % 5. The
    // keyboard's texts are fillers unless given.
    explicit name_screen(const std::vector<int32_t>& party, const std::vector<uint8_t>& keyboard_texts = {})
        : h(NAME_ENTRY_MAP) {
        records_language = LANGUAGE;
        tiny_font_install();
        glyph_map_main[9] = {KEYBOARD_SPACE, 9, 0};
        glyph_map_main[10] = {GLYPH_MAP_END, 0, 0};
        gamestate_data.return_map = RETURN_MAP;
        for (int32_t n = 0; n < (int32_t)GAMESTATE_CREATURES; n++) {
            gamestate_data.creatures[n].code = n + 3;
            memset(gamestate_data.creatures[n].vexling.name, 0, sizeof gamestate_data.creatures[n].vexling.name);
            gamestate_data.creatures[n].vexling.name[0] = (char)(4 + n % 5);
        }
        for (int32_t s = 0; s < 3; s++) gamestate_data.party[s] = s < (int32_t)party.size() ? party[s] : -1;
        h.serve(64 + LANGUAGE, string_table(screen_filler_texts(4)));
        h.serve(134 + LANGUAGE, keyboard_texts.empty() ? string_table(screen_filler_texts(20)) : keyboard_texts);
        h.serve_pictures(0x0288, 0x0289, sheet);
        h.serve_pictures(0x0770, 0x0771, keys);
        h.serve(MESSAGE_GRAPHICS_FILE, entry_file({window_bank_build()}));
    }

    task_object* main_task() const { return h.scene() ? screen_place(h.scene(), 0) : nullptr; }
    task_object* list() const { return main_task() ? screen_place(main_task(), NAME_ENTRY_PLACE_LIST) : nullptr; }
    keyboard* keys_task() const {
        return main_task() ? (keyboard*)screen_place(main_task(), NAME_ENTRY_PLACE_KEYBOARD) : nullptr;
    }

    // Frames until the list takes input.
    bool until_list() {
        for (int32_t f = 0; f < 200; f++) {
            task_object* l = list();
            if (l && l->state == 1 && l->substate == 4) return true;
            h.frame();
        }
        return false;
    }
    bool until_keyboard_input() {
        for (int32_t f = 0; f < 200; f++) {
            keyboard* k = keys_task();
            if (k && k->input_active && k->task.substate == 2) return true;
            h.frame();
        }
        return false;
    }
    // One press: held for a frame, then let go; the screen sees it on the next frame.
    const screen_frame_record& press(uint16_t button) {
        h.frame({button});
        return h.frame();
    }
};

TEST(NameEntryScreen, TheListCursorWrapsOverThePartyCreaturesOnly) {
    struct cursor_case {
        const char* what;
        std::vector<int32_t> party;
        std::vector<uint16_t> presses;
        int32_t cursor;
    };
    const cursor_case cases[] = {
        {"one creature: up stays", {3}, {UP}, 0},
        {"one creature: down stays", {3}, {DOWN}, 0},
        {"two creatures: up from 0 wraps to 1", {3, 5}, {UP}, 1},
        {"two creatures: down twice comes back", {3, 5}, {DOWN, DOWN}, 0},
        {"three creatures: down twice", {3, 5, 6}, {DOWN, DOWN}, 2},
    };
    for (const cursor_case& c : cases) {
        name_screen s(c.party);
        ASSERT_TRUE(s.until_list()) << c.what;
        for (uint16_t b : c.presses) {
            s.press(b);
            EXPECT_EQ(s.h.records[s.h.records.size() - 1].sounds, std::vector<uint32_t>{0x4001B}) << c.what;
        }
        EXPECT_EQ(name_entry_cursor, c.cursor) << c.what;
    }
}

TEST(NameEntryScreen, ANameTypedIsWrittenAndShownAndTheCursorKeepsItsSlot) {
    name_screen s({1, 4});
    ASSERT_TRUE(s.until_list());
    s.press(DOWN);
    s.press(CONFIRM);
    ASSERT_TRUE(s.until_keyboard_input());
    keyboard* k = s.keys_task();
    EXPECT_EQ(k->mode, 4) << "the owner's picture is the creature's icon row";
    EXPECT_EQ(k->max_length, 8);
    // Creature 4's name is code 8; left from column 0 of row 0 is column 14, code 8 again, so
    // move once more to column 13, code 7, and type it over place 0.
    s.press(LEFT);
    s.press(LEFT);
    s.press(CONFIRM);
    screen_harness::load_palette(s.sheet);
    screen_harness::load_palette(s.keys);
    s.h.frames(2);
    const std::string path = make_scratch_dir() + "/name_entry_keyboard.ppm";
    ASSERT_TRUE(s.h.write_picture(path));
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    // The fills are the sets' palette row 0 widened from five bits to eight: index 2 (10, 31,
    // 15), index 5 (31, 7, 31), index 8 (10, 7, 15) and the border's index 15 (31, 31, 31).
    screen_expect_pixels(path, {{"the keyboard panel's corner (frame 29 at (24, 21))", 24, 21, 255, 255, 255},
                                {"the keyboard's panel", 200, 30, 82, 255, 123},
                                {"the panel's far end", 272, 79, 82, 255, 123},
                                {"the key grid (frame 37 at (29, 84))", 100, 130, 255, 57, 255},
                                {"the sheet's frame 49 at (0, 0)", 10, 10, 82, 57, 123},
                                {"nothing drawn", 300, 200, 0, 0, 0}});
    EXPECT_EQ(gamestate_data.creatures[4].vexling.name[0], 8) << "nothing written before the end key";
    s.press(START);
    s.press(CONFIRM);
    ASSERT_TRUE(s.until_list());
    EXPECT_EQ(std::string(gamestate_data.creatures[4].vexling.name), std::string("\x07"));
    EXPECT_EQ(gamestate_data.creatures[1].vexling.name[0], 5) << "the other creature keeps its name";
    EXPECT_EQ(name_entry_cursor, 1) << "the cursor kept its slot";
    auto* member = (message_window*)screen_place(s.list(), 3);
    ASSERT_NE(member, nullptr);
    bool shown = false;
    for (const screen_frame_record& r : s.h.records)
        for (const screen_text& t : r.texts)
            if (t.window == &member->task && t.text == "\x07") shown = true;
    EXPECT_TRUE(shown) << "the list shows the new name";
}

// The keyboard as the name entry shows it: its grid windows show the page's three texts at
// their places, its name window the creature's name, and the characters typed appear in the name
// window at their places.
TEST(NameEntryScreen, TheKeyboardsWindowsShowTheGridTextsAndTheNameTyped) {
    const std::vector<uint8_t> grid = {10, 11, 12};
    name_screen s({1, 4}, keyboard_grid_texts(grid));
    keyboard_font_show();
    ASSERT_TRUE(s.until_list());
    s.press(DOWN);
    s.press(CONFIRM);
    ASSERT_TRUE(s.until_keyboard_input());
    screen_harness::load_palette(s.sheet);
    screen_harness::load_palette(s.keys);
    // The name window starts with creature 4's name, code 8.
    keyboard_expect_windows(s.h, s.keys_task(), "name_entry_keyboard", grid, 8);
}

TEST(NameEntryScreen, ANewNameLeavesNoTailOfALongerOldNameOfTwoByteCodes) {
    name_screen s({1, 4});
    // Creature 4's old name: two-byte codes up to the field's last byte but its end.
    char* name = gamestate_data.creatures[4].vexling.name;
    const size_t field = sizeof gamestate_data.creatures[4].vexling.name;
    memset(name, 0, field);
    for (size_t i = 0; i + 2 < field; i += 2) {
        name[i] = (char)0x82;
        name[i + 1] = (char)(0x60 + i / 2);
    }
    ASSERT_TRUE(s.until_list());
    s.press(DOWN);
    s.press(CONFIRM);
    ASSERT_TRUE(s.until_keyboard_input());
    // Type code 7 over the first character (left from column 0 of row 0 twice), then end.
    s.press(LEFT);
    s.press(LEFT);
    s.press(CONFIRM);
    s.press(START);
    s.press(CONFIRM);
    ASSERT_TRUE(s.until_list());
    const size_t written = strnlen(name, field);
    ASSERT_LT(written, field);
    EXPECT_EQ(name[0], 7) << "the typed character";
    EXPECT_LE(written, 16u) << "no more than eight characters of two bytes";
    for (size_t i = written; i < field; i++) EXPECT_EQ(name[i], 0) << "byte " << i << " after the new name";
}

TEST(NameEntryScreen, CancellingFadesOutAndReturnsWithoutChangingAName) {
    struct cancel_case {
        int32_t fast;
        int32_t step; // darkness per frame
    };
    for (const cancel_case& c : {cancel_case{0, 0xFF00 / 30}, cancel_case{1, 0xFF00 / 15}}) {
        name_screen s({2, 6});
        patches.fast_transitions_speed = c.fast;
        ASSERT_TRUE(s.until_list());
        s.press(DOWN);
        EXPECT_EQ(name_entry_cursor, 1);
        const screen_frame_record& r = s.press(BACK);
        // The cancel sound, then the six panels start closing.
        std::vector<uint32_t> sounds(7, 0x4001A);
        sounds[0] = 0x800450BD;
        EXPECT_EQ(r.sounds, sounds);
        ASSERT_EQ(r.fades.size(), 1u);
        EXPECT_EQ(r.fades[0].direction, 0);
        EXPECT_EQ(r.fades[0].step, c.step);
        ASSERT_TRUE(s.h.run_until_map(200));
        EXPECT_EQ(screen_maps(s.h.records), (std::vector<screen_map_request>{{RETURN_MAP, 0}}));
        EXPECT_EQ(gamestate_data.creatures[2].vexling.name[0], 6);
        EXPECT_EQ(gamestate_data.creatures[6].vexling.name[0], 5);
        patches.fast_transitions_speed = 0;
    }
}

TEST(NameEntryScreen, ANewVisitStartsOnSlot0) {
    name_entry_cursor = 2;
    name_screen s({1, 2, 3});
    ASSERT_TRUE(s.until_list());
    EXPECT_EQ(name_entry_cursor, 0);
    // On screen the cursor bar (frame 32 at (28, 49 + 43 x slot)) stands on slot 0 alone.
    screen_harness::load_palette(s.sheet);
    s.h.frames(2);
    const std::string path = make_scratch_dir() + "/name_entry_list.ppm";
    ASSERT_TRUE(s.h.write_picture(path));
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    const ppm_picture p = read_ppm(path);
    ASSERT_EQ(p.width, 320);
    const std::vector<int> bar = p.at(100, 52);
    EXPECT_GT(bar[0] + bar[1] + bar[2], 0) << "the bar on slot 0";
    EXPECT_EQ(p.at(100, 95), (std::vector<int>{0, 0, 0})) << "none on slot 1";
    EXPECT_EQ(p.at(100, 138), (std::vector<int>{0, 0, 0})) << "none on slot 2";
}

}} // namespace
