// The deck editor's copy of the on-screen keyboard: the name it starts with, what take-text
// hands back, and typing, deleting, moving, paging, the empty-name warning and finishing
// through the pad.
#include <gtest/gtest.h>

#include "game/screen_harness.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/message_fixture.h"
#include "src/main/records.h"
#include "src/screens/keyboard.h"
#include "support/keyboard_grids.h"
#include "support/picture_builder.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

// Drives the keyboard frame by frame and checks its name buffer, cursors, states, sounds and drawn
// packets. The fixture serves small made-up files whose text and sprite numbers can be read back
// from the results. Tests of a running keyboard call start, then open until it takes input, then
// press; tests of the name conversion build the keyboard directly and run no frame. Language,
// transition speed, pad, root task and sound list are shared between these steps, so language and
// speed are set before a keyboard is built, and the sound list is cleared before the stretch to be
// checked.
enum : uint16_t {
    START = 1u << 3,
    UP = 1u << 4,
    RIGHT = 1u << 5,
    DOWN = 1u << 6,
    LEFT = 1u << 7,
    L1 = 1u << 10,
    R1 = 1u << 11,
    CIRCLE = 1u << 13,
    CROSS = 1u << 14,
};

// SP, C4 to C8 and X1 are codes as the keyboard's name buffer holds them, while SPACE_GLYPH is a
// byte of the game's text. Text byte 4, for example, sits in the buffer as 0x824F and leaves it as
// 4 again.
enum : uint16_t {
    SP = KEYBOARD_SPACE,
    C4 = 0x824F, // the tiny font's codes 4 to 8
    C5 = 0x8250,
    C6 = 0x8251,
    C7 = 0x8252,
    C8 = 0x8253,
    X1 = 0x8181, // its extension code 1 (text bytes 1, 1)
    SPACE_GLYPH = 9,
};

// Adds to the message fixture what a keyboard needs: a blank in the glyph map, filled grids, and
// sprite frames that can be told apart by their texture position.
class Keyboard : public MessageFixture {
protected:
    // 80 frames at 16 to a row make five rows, so their v runs from 64 up to 96. frames_at takes a
    // v below FRAME_V as not being a keyboard frame.
    enum : int32_t { FRAMES = 80, FRAME_V = 64 };

    void SetUp() override {
        MessageFixture::SetUp();
        // The full-width blank converts back to the game's code 9.
        glyph_map_main[SPACE_GLYPH] = {KEYBOARD_SPACE, SPACE_GLYPH, 0};
        // The end mark has to move behind the added blank, or a search that stops at the mark
        // would not get as far as entry 9.
        glyph_map_main[SPACE_GLYPH + 1] = {GLYPH_MAP_END, 0, 0};
        keyboard_grids_fill(&stcrddek_keyboard_grids);
        patches.fast_transitions_speed = 0;
        // Language 1 gives one grid page. Tests that want language 0 overwrite this before they
        // build their keyboard.
        records_language = 1;
    }
    // One test changes the speed, so it is put back to 0 here as well and does not reach tests of
    // other fixtures.
    void TearDown() override {
        patches.fast_transitions_speed = 0;
        MessageFixture::TearDown();
    }

    // The files the keyboard reads: its texts (entry 18, the warning, of its own), picture strips
    // and sprite frames.
    void serve_files() {
        // The other entries all hold {4, 5}, so a warning window that took the wrong entry would
        // show a text different from {8, 7, 6}.
        std::vector<std::string> texts(20, code_text({4, 5}));
        texts[18] = code_text({8, 7, 6});
        // The text file's number follows the language, 134 for language 0 and 135 for language 1,
        // so records_language must have its final value before this runs.
        battle_file_serve(134 + records_language, string_table(texts));
        battle_file_serve(1905, entry_file({entry_file({tim_build({2, false, 4, 4, 0, 1})})}));
        // Frame f is one 4 x 4 part at (f mod 16 x 8, 64 + f / 16 x 8), away from the font's glyphs.
        std::vector<sprite_part> parts;
        std::vector<sprite_frame> frames;
        for (int16_t f = 0; f < FRAMES; f++) {
            // Frame 39, for example, gets u = 7 * 8 = 56 and v = 64 + 2 * 8 = 80. frames_at turns
            // these back into the number, so both formulas must change together.
            parts.push_back({(int16_t)(f % 16 * 8), (int16_t)(FRAME_V + f / 16 * 8), 4, 4, 0, 480, 0});
            frames.push_back({(uint8_t)f, 0, -1, {{f, 0, 0}}});
        }
        battle_file_serve(1904, entry_file({sprite_bank_build(parts, frames)}));
    }

    // The files are served first and the new task becomes root, which is where frame() finds it.
    // In start("") the string is a temporary that is gone after the statement, so the keyboard
    // must have read the name by the time its constructor returns.
    keyboard* start(const std::string& text) {
        serve_files();
        root = stcrddek_keyboard_new((const uint8_t*)text.c_str());
        return (keyboard*)root;
    }

    // Runs frames until the keyboard takes input; the frames it took.
    int32_t open(keyboard* k) {
        // The limit keeps a keyboard that never takes input from hanging the run. Callers then see
        // -1, which fails their ASSERT_GT and ends the test before any press.
        for (int32_t f = 1; f <= 40; f++) {
            frame();
            if (k->input_active) return f;
        }
        return -1;
    }

    // One call is one frame with the given buttons. Clearing the repeat counter first lets the
    // same button count again in back-to-back calls, as when ten circles in a row type ten
    // characters.
    void press(uint16_t buttons) {
        pad_state.controllers[0].repeat = 0;
        frame(buttons);
    }

    // The keyboard's frames linked at an ordering-table entry: (frame, x, y), sorted.
    std::vector<std::array<int32_t, 3>> frames_at(int32_t depth) const {
        std::vector<std::array<int32_t, 3>> seen;
        for (const auto& p : linked_packets(layer->ot_entry(layer, depth), layer->ot_current(layer), (uint32_t)layer->length)) {
            // Keeps packets of four words whose command byte is 0x64 to 0x67, the textured
            // rectangles with their own size. The mask 0xFC drops the two low bits, which only
            // choose blending and shading.
            if (p.size() != 4 || (p[0] >> 24 & 0xFC) != 0x64) continue;
            const int32_t u = (int32_t)(p[2] & 0xFF), v = (int32_t)(p[2] >> 8 & 0xFF);
            if (v < FRAME_V) continue;
            // Inverts the layout of serve_files: u 56 and v 80 give 16 / 8 * 16 + 7 = 39. Both
            // halves of the position word are cast to 16 bits so that places left of or above the
            // origin stay negative.
            seen.push_back({(v - FRAME_V) / 8 * 16 + u / 8, (int16_t)(p[1] & 0xFFFF), (int16_t)(p[1] >> 16)});
        }
        // Sorting makes the result independent of the order of drawing, so expected lists have to
        // be written in ascending frame order.
        std::sort(seen.begin(), seen.end());
        return seen;
    }

    static std::vector<uint16_t> name(const keyboard* k) { return keyboard_name_codes(k); }
    static void set_name(keyboard* k, const std::vector<uint16_t>& codes) { keyboard_set_name_codes(k, codes); }
};

// Serves no files and runs no frame, so the constructor alone has to leave the name ready. Length
// counts characters and not bytes: "\x01\x01\x08" is three bytes but two characters, and eight
// blanks follow it.
TEST_F(Keyboard, StartsWithTheNamePaddedWithBlanksToTenCharacters) {
    struct row {
        const char* name;
        int32_t language;
        std::string text;
        std::vector<uint16_t> expected;
    };
    const row rows[] = {
        {"a short name", 1, "\x04\x05", {C4, C5, SP, SP, SP, SP, SP, SP, SP, SP}},
        {"language 0 keeps ten characters too", 0, "\x04\x05", {C4, C5, SP, SP, SP, SP, SP, SP, SP, SP}},
        {"an empty name", 1, "", {SP, SP, SP, SP, SP, SP, SP, SP, SP, SP}},
        {"an extension character", 1, "\x01\x01\x08", {X1, C8, SP, SP, SP, SP, SP, SP, SP, SP}},
        {"ten characters", 1, "\x04\x05\x06\x07\x08\x04\x05\x06\x07\x08", {C4, C5, C6, C7, C8, C4, C5, C6, C7, C8}},
        {"a longer text is cut at ten", 1, "\x04\x05\x06\x07\x08\x04\x05\x06\x07\x08\x08\x08",
         {C4, C5, C6, C7, C8, C4, C5, C6, C7, C8}},
    };
    for (const row& r : rows) {
        // Set before the constructor runs, so that the row's language is in force while the
        // keyboard is built.
        records_language = r.language;
        auto* k = (keyboard*)stcrddek_keyboard_new((const uint8_t*)r.text.c_str());
        EXPECT_EQ(k->max_length, 10) << r.name;
        EXPECT_EQ(name(k), r.expected) << r.name;
        EXPECT_EQ(k->task.places, 13) << r.name << ": the warning window's place 12 included";
        EXPECT_EQ(k->layout, 2) << r.name;
        EXPECT_EQ(k->mode, KEYBOARD_NO_PICTURE) << r.name;
        task_destroy(&k->task);
    }
}

// The array holds no 0 at all, so a read that only stopped at a terminator would run through the
// card bytes and off its end. The limit of ten characters stops it inside the name.
TEST_F(Keyboard, ANameWithoutItsEndIsReadNoFurtherThanTenCharacters) {
    // A deck name of 22 bytes without a 0, followed by the deck's card numbers.
    std::vector<uint8_t> deck(22 + 80, 0x07);
    for (size_t i = 22; i < deck.size(); i++) deck[i] = 0x2A;
    auto* k = (keyboard*)stcrddek_keyboard_new(deck.data());
    EXPECT_EQ(name(k), std::vector<uint16_t>(10, C7));
    task_destroy(&k->task);
}

// The field starts out full of 0xEE, so the last two bytes prove that nothing past byte 19 is
// written, and the zeros prove that the twenty before it are cleared. In {SP, C4, SP, C5} the
// first blank goes and the inner one becomes byte 9, giving 4, 9, 5.
TEST_F(Keyboard, TakeTextClearsTwentyBytesAndDropsTheBlanksAroundTheName) {
    struct row {
        const char* name;
        std::vector<uint16_t> typed;
        std::vector<uint8_t> expected; // the 22-byte name field afterwards
    };
    const uint8_t E = 0xEE; // what the field held before
    const row rows[] = {
        {"trailing blanks dropped", {C4, C5}, {4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, E, E}},
        {"leading blanks skipped", {SP, SP, C4, C5}, {4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, E, E}},
        {"inner blanks kept", {SP, C4, SP, C5}, {4, 9, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, E, E}},
        {"ten characters", {C4, C5, C6, C7, C8, C4, C5, C6, C7, C8},
         {4, 5, 6, 7, 8, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, E, E}},
        {"an extension character takes two bytes", {X1, C4}, {1, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, E, E}},
        {"ten extension characters fill the twenty bytes", std::vector<uint16_t>(10, X1),
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, E, E}},
        {"only blanks", {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, E, E}},
    };
    for (const row& r : rows) {
        auto* k = (keyboard*)stcrddek_keyboard_new((const uint8_t*)"");
        set_name(k, r.typed);
        std::vector<uint8_t> field(22, E);
        k->keyboard_take_text(&k->task, field.data());
        EXPECT_EQ(field, r.expected) << r.name;
        // The buffer's trailing blanks are cleared to 0 on the way.
        const std::vector<uint16_t> now = name(k);
        // The check begins behind the typed codes: with {C4, C5}, places 2 to 9 must be 0. With
        // nothing typed, it covers all ten places.
        for (int32_t i = (int32_t)r.typed.size(); i < 10; i++) EXPECT_EQ(now[i], 0) << r.name << " place " << i;
        task_destroy(&k->task);
    }
}

// Each count is one set-up frame, one start frame and the fade steps: 1 + 1 + 11 = 13, 1 + 1 + 6 =
// 8 and 1 + 1 + 1 = 3. The opening sound is played once at every speed.
TEST_F(Keyboard, OpensOverTheFadeStepsOfTheFastTransitionsSetting) {
    struct row {
        const char* name;
        int32_t setting;
        int32_t frames; // until input is taken: the set-up, the start, then the steps
    };
    const row rows[] = {
        {"normal: eleven steps of 409", 0, 13},
        {"fast: six steps of 819", 1, 8},
        {"instant: one step", 2, 3},
    };
    for (const row& r : rows) {
        patches.fast_transitions_speed = r.setting;
        keyboard* k = start("");
        EXPECT_EQ(open(k), r.frames) << r.name;
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x40019}) << r.name;
        task_destroy(&k->task);
        // The task was destroyed by hand, so root must not keep pointing at it. The sounds are
        // cleared too, because the next row expects exactly one.
        root = nullptr;
        recorded_sounds().clear();
    }
}

// Follows one name from the first key to the end of the task. The keyboard only reports that it is
// finished; its owner takes the text, asks it to close and then ends it.
TEST_F(Keyboard, TypesDeletesAndFinishesThroughThePad) {
    keyboard* k = start("");
    ASSERT_GT(open(k), 0);
    // Opening has already recorded its own sound, which would otherwise come first in the list
    // compared below.
    recorded_sounds().clear();
    // The one page of language 1 is grid page 2: row 0's keys type codes 6, 7, 8, 4, 5.
    press(CIRCLE);
    press(RIGHT);
    press(CIRCLE);
    EXPECT_EQ(name(k), (std::vector<uint16_t>{C6, C7, SP, SP, SP, SP, SP, SP, SP, SP}));
    EXPECT_EQ(k->name_cursor, 2);
    // Cross on a blank steps back first, so deletes erase backwards.
    press(CROSS);
    EXPECT_EQ(name(k), (std::vector<uint16_t>{C6, SP, SP, SP, SP, SP, SP, SP, SP, SP}));
    EXPECT_EQ(k->name_cursor, 1);
    // Deleting left the grid cursor on column 1, so this reaches column 2, whose key types code 6
    // + 2 = 8.
    press(RIGHT);
    press(CIRCLE);
    EXPECT_EQ(name(k), (std::vector<uint16_t>{C6, C8, SP, SP, SP, SP, SP, SP, SP, SP}));
    // One sound for each of the six presses, in order: circle, right, circle, cross, right,
    // circle. Deleting has a sound of its own.
    EXPECT_EQ(recorded_sounds(), (std::vector<uint32_t>{0x4001C, 0x4001B, 0x4001C, 0x800450BD, 0x4001B, 0x4001C}));
    // Start puts the grid cursor on the end key, circle ends the input.
    press(START);
    EXPECT_EQ(k->grid_column, 13);
    EXPECT_EQ(k->grid_row, 6);
    press(CIRCLE);
    EXPECT_EQ(k->task.substate, KEYBOARD_FINISHED);
    std::vector<uint8_t> field(22, 0xEE);
    k->keyboard_take_text(&k->task, field.data());
    EXPECT_EQ(field[0], 6);
    EXPECT_EQ(field[1], 8);
    EXPECT_EQ(field[2], 0);
    // The owner finishes it: it closes over the same frames and reaches state 2.
    recorded_sounds().clear();
    k->keyboard_finish(&k->task);
    EXPECT_EQ(k->task.substate, KEYBOARD_CLOSING);
    int32_t frames = 0;
    // The limit ends the loop if the keyboard never closes; the state check after it then fails.
    while (k->task.state != KEYBOARD_CLOSED && frames < 40) {
        frame();
        frames++;
    }
    EXPECT_EQ(k->task.state, KEYBOARD_CLOSED);
    EXPECT_EQ(frames, 7) << "the start, then six steps of twice -409";
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x4001A});
    // A closed keyboard still exists until its state is set to the end state. The next frame
    // removes it and leaves root null.
    k->task.set_state(&k->task, TASK_STATE_END);
    frame();
    EXPECT_EQ(root, nullptr);
}

// Typing three characters leaves the name cursor at 3. The steps build on each other, so their
// order matters: two moves left reach 1, the space replaces C7 there and advances to 2, and the
// move right gives 3 without changing the name.
TEST_F(Keyboard, TheSpaceAndCursorKeysEditInsideTheName) {
    keyboard* k = start("");
    ASSERT_GT(open(k), 0);
    press(CIRCLE);
    press(RIGHT);
    press(CIRCLE);
    press(RIGHT);
    press(CIRCLE);
    const struct {
        const char* key;
        int32_t column, row, presses;
        std::vector<uint16_t> name;
        int32_t cursor;
    } steps[] = {
        {"cursor left, twice", 10, 6, 2, {C6, C7, C8, SP, SP, SP, SP, SP, SP, SP}, 1},
        {"space over the second character", 10, 5, 1, {C6, SP, C8, SP, SP, SP, SP, SP, SP, SP}, 2},
        {"cursor right", 11, 6, 1, {C6, SP, C8, SP, SP, SP, SP, SP, SP, SP}, 3},
    };
    for (const auto& s : steps) {
        // Places the grid cursor directly, so the result depends on the key alone and not on how
        // moves reach it.
        k->grid_column = s.column;
        k->grid_row = s.row;
        for (int32_t n = 0; n < s.presses; n++) press(CIRCLE);
        EXPECT_EQ(name(k), s.name) << s.key;
        EXPECT_EQ(k->name_cursor, s.cursor) << s.key;
    }
    std::vector<uint8_t> field(22, 0xEE);
    k->keyboard_take_text(&k->task, field.data());
    EXPECT_EQ(std::vector<uint8_t>(field.begin(), field.begin() + 4), (std::vector<uint8_t>{6, SPACE_GLYPH, 8, 0}))
        << "the inner space is kept";
}

// The name cursor stays on the last place, 9, since there is no place 10. Circle pressed once more
// therefore ends the input instead of overwriting the tenth character.
TEST_F(Keyboard, TheTenthCharacterKeepsTheCursorAndMovesToTheEndKey) {
    keyboard* k = start("");
    ASSERT_GT(open(k), 0);
    for (int32_t n = 0; n < 10; n++) press(CIRCLE);
    EXPECT_EQ(name(k), std::vector<uint16_t>(10, C6));
    EXPECT_EQ(k->name_cursor, 9);
    EXPECT_EQ(k->grid_column, 13);
    EXPECT_EQ(k->grid_row, 6);
    press(CIRCLE);
    EXPECT_EQ(k->task.substate, KEYBOARD_FINISHED) << "the end key was under the cursor";
}

// Ending with only blanks goes to substate 20 instead of finishing. The warning is open at 22,
// waits there for circle, and then closes back to substate 2, where input is taken again.
TEST_F(Keyboard, AnEmptyNameShowsTheWarningUntilCircle) {
    keyboard* k = start("\x09\x09"); // blanks only
    ASSERT_GT(open(k), 0);
    // The keyboard has 13 places, numbered from 0, and the warning window is in the last one.
    auto* warning = (message_window*)task_places(&k->task)[12];
    recorded_sounds().clear();
    press(START);
    press(CIRCLE);
    EXPECT_EQ(k->task.substate, 20);
    int32_t frames = 0;
    while (k->task.substate != 22 && frames < 40) {
        frame();
        frames++;
    }
    EXPECT_EQ(k->task.substate, 22);
    EXPECT_EQ(k->input_active, 0);
    EXPECT_TRUE(warning->visible) << "the warning window shows entry 18";
    EXPECT_EQ(std::string((const char*)warning->texts[0].data, (size_t)warning->texts[0].length), code_text({8, 7, 6}));
    // A frame without buttons shows that the warning does not go away by itself.
    frame();
    EXPECT_EQ(k->task.substate, 22) << "waits for circle";
    press(CIRCLE);
    EXPECT_FALSE(warning->visible);
    // The frame count carries on from the opening loop, so the limit of 80 covers opening and
    // closing together.
    while (k->task.substate != 2 && frames < 80) {
        frame();
        frames++;
    }
    EXPECT_EQ(k->task.substate, 2);
    EXPECT_EQ(k->input_active, 1);
    EXPECT_EQ(name(k), std::vector<uint16_t>(10, SP)) << "the buffer is kept";
    // Moving to the end key and pressing it give the first two sounds. The warning then opens and
    // closes with the same sounds as the keyboard itself.
    EXPECT_EQ(recorded_sounds(), (std::vector<uint32_t>{0x4001B, 0x4001C, 0x40019, 0x4001A}));
}

// A move leaves from the edge of the key, not from the cell: left from column 12 inside delete
// passes columns 11 and 10 and lands on 9. Wrapping skips empty cells as well, so up from row 0 in
// column 1 passes rows 6 and 5 and stops at row 4.
TEST_F(Keyboard, MovesSkipEmptyCellsAndTreatAFunctionKeyAsOne) {
    struct row {
        const char* name;
        int32_t column, row;
        uint16_t button;
        int32_t to_column, to_row;
    };
    // Grid page 2: row 5 columns 1 to 4 and row 6 columns 0 to 9 are empty.
    const row rows[] = {
        {"right over empty cells", 0, 5, RIGHT, 5, 5},
        {"left over empty cells", 5, 5, LEFT, 0, 5},
        {"right onto delete", 9, 4, RIGHT, 10, 4},
        {"right past delete's cells wraps", 10, 4, RIGHT, 0, 4},
        {"left from a cell inside delete", 12, 4, LEFT, 9, 4},
        {"left from column 0 wraps to the space key", 0, 5, LEFT, 10, 5},
        {"right from the end key wraps", 13, 6, RIGHT, 10, 6},
        {"down over empty cells wraps", 1, 4, DOWN, 1, 0},
        {"up from row 0 wraps to the last cell in use", 1, 0, UP, 1, 4},
        {"down from the end row", 13, 6, DOWN, 13, 0},
    };
    keyboard* k = start("");
    ASSERT_GT(open(k), 0);
    for (const row& r : rows) {
        k->grid_column = r.column;
        k->grid_row = r.row;
        press(r.button);
        EXPECT_EQ(k->grid_column, r.to_column) << r.name;
        EXPECT_EQ(k->grid_row, r.to_row) << r.name;
    }
}

// Pages wrap at both ends, 2 to 0 and 0 to 2. The cursor keeps its cell where it can; where the
// new page has that cell empty, it moves to a used one, from column 6 to 5 on page 0 and from row
// 5 to 4 on page 2.
TEST_F(Keyboard, Language0PagesWithL1AndR1) {
    struct row {
        const char* name;
        int32_t page, column, row;
        uint16_t held, pressed;
        int32_t to_page, to_column, to_row;
    };
    const row rows[] = {
        {"R1 to the next page", 0, 0, 0, 0, R1, 1, 0, 0},
        {"R1 past the last page to page 0, off an empty cell to the left", 2, 6, 0, 0, R1, 0, 5, 0},
        {"L1 before page 0 to the last, off an empty cell upward", 0, 1, 5, 0, L1, 2, 1, 4},
        {"R1 while L1 is held does nothing", 1, 0, 0, L1, R1, 1, 0, 0},
        {"L1 while R1 is held does nothing", 1, 0, 0, R1, L1, 1, 0, 0},
        {"a cell inside a key moves to the key's start", 2, 12, 4, 0, R1, 0, 10, 4},
    };
    records_language = 0;
    keyboard* k = start("");
    ASSERT_GT(open(k), 0);
    EXPECT_EQ(stcrddek_keyboard_pages.count, 3);
    for (const row& r : rows) {
        k->page = r.page;
        k->grid_column = r.column;
        k->grid_row = r.row;
        // The held buttons are set apart from the newly pressed ones, so a row can have one
        // shoulder button down before the other arrives. They are cleared after the press to keep
        // them out of the next row.
        pad_state.controllers[0].held = r.held;
        press(r.pressed);
        pad_state.controllers[0].held = 0;
        EXPECT_EQ(k->page, r.to_page) << r.name;
        EXPECT_EQ(k->grid_column, r.to_column) << r.name;
        EXPECT_EQ(k->grid_row, r.to_row) << r.name;
    }
}

// A character key is marked by frame 39, placed from its cell: column 6, row 1 gives x = 84 + 8 +
// 47 = 139 and y = 18 + 90 = 108. On a function key the key's own frame is drawn again in front,
// at the same position whichever of its cells holds the cursor.
TEST_F(Keyboard, DrawsThePlainNameFieldTheFixedPictureAndTheCursors) {
    struct row {
        const char* name;
        int32_t column, row, cursor;
        std::vector<std::array<int32_t, 3>> front; // depth 2: the cursors
    };
    // Frame 40 marks the name cursor, 19 pixels for each place from x = 75: place 3 gives 132 and
    // place 9 gives 246.
    const row rows[] = {
        {"on a character key", 6, 1, 0, {{39, 6 * 14 + 8 + 47, 1 * 18 + 90}, {40, 75, 64}}},
        {"on a cell inside delete", 12, 4, 3, {{40, 3 * 19 + 75, 64}, {61, 203, 153}}},
        {"on the end key", 14, 6, 9, {{40, 9 * 19 + 75, 64}, {77, 246, 195}}},
    };
    // Language 1's keys: delete 61, space 69, end 77; no page arrows with one page.
    const std::vector<std::array<int32_t, 3>> back = {
        {29, 24, 21}, {37, 29, 84}, {44, 203, 195}, {45, 222, 195}, {53, 75, 64},
        {54, 32, 46}, {61, 203, 153}, {69, 203, 174}, {77, 246, 195},
    };
    keyboard* k = start("");
    ASSERT_GT(open(k), 0);
    for (const row& r : rows) {
        k->grid_column = r.column;
        k->grid_row = r.row;
        k->name_cursor = r.cursor;
        frame();
        EXPECT_EQ(frames_at(2), r.front) << r.name;
        // The same list is expected for each row, because moving the cursors must change only what
        // is drawn at depth 2.
        EXPECT_EQ(frames_at(3), back) << r.name;
    }
}

}} // namespace
