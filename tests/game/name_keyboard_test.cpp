// The naming keyboards of the creature name entry and the new game: their grids, lengths and
// layers, the bounded name they start with, moving over the grids, paging, typing past the
// end, deleting, the empty-name warning, the result text, the new game's suspend method and
// the owners' icon rows.
#include <gtest/gtest.h>

#include "game/screen_harness.h"

#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/message_fixture.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/screens/keyboard.h"
#include "support/picture_builder.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

// The name buffer holds two-byte codes, while texts and the finished name hold one byte a
// character. That byte is the index of the character's record in the glyph map, so byte 4 stands
// for C4 and byte 5 for C5. SPACE_GLYPH is the byte an inner blank turns into when the name is
// taken.
enum : uint16_t {
    SP = KEYBOARD_SPACE,
    C4 = 0x824F, // the tiny font's codes 4 to 8
    C5 = 0x8250,
    C6 = 0x8251,
    C7 = 0x8252,
    C8 = 0x8253,
    SPACE_GLYPH = 9,
};

// Runs one keyboard as the fixture's root task. A test starts it, puts the grid cell, name and
// cursor where it wants them by writing the fields, presses buttons one frame at a time, and reads
// the fields back.
class NameKeyboard : public MessageFixture {
protected:
    void SetUp() override {
        MessageFixture::SetUp();
        // The blank needs a record in the map, since a name with a blank inside is turned back
        // into bytes. The end marker follows directly, so the map stops at index 9.
        glyph_map_main[SPACE_GLYPH] = {KEYBOARD_SPACE, SPACE_GLYPH, 0};
        glyph_map_main[SPACE_GLYPH + 1] = {GLYPH_MAP_END, 0, 0};
        const vram_rect screen = {0, 0, 320, 240};
        // The new game's keyboard draws on layer 0x1001, while the name entry uses 0x1000, so this
        // layer is added for the tests that start the new game's copy.
        gfx_module.gfx_add_layer(&screen, 3, 0x1001);
        // The default gives eight places and one page. A test of language 0 has to set it before
        // it makes the keyboard, because the maximum length is settled at that moment.
        records_language = 1;
        // The keyboard's texts are in file 134 plus the language. They are served for languages 0
        // and 1, the two whose keyboards these tests run by frames.
        battle_file_serve(134 + 0, string_table(std::vector<std::string>(20, code_text({4, 5}))));
        battle_file_serve(134 + 1, string_table(std::vector<std::string>(20, code_text({4, 5}))));
        // The keyboard's picture strips and sprite frames: frame f one 4 x 4 part.
        battle_file_serve(0x0771, entry_file({entry_file({tim_build({2, false, 4, 4, 0, 1})})}));
        std::vector<sprite_part> parts;
        std::vector<sprite_frame> frames;
        // The parts lie 16 to a row in steps of 8, from y 64 down. Frame 37, for example, uses
        // part 37 at x 37 % 16 * 8 = 40 and y 64 + 37 / 16 * 8 = 80.
        for (int16_t f = 0; f < 90; f++) {
            parts.push_back({(int16_t)(f % 16 * 8), (int16_t)(64 + f / 16 * 8), 4, 4, 0, 480, 0});
            frames.push_back({(uint8_t)f, 0, -1, {{f, 0, 0}}});
        }
        battle_file_serve(0x0770, entry_file({sprite_bank_build(parts, frames)}));
    }

    // Makes the keyboard and runs it until it takes input. The new game's copy gets no mode
    // argument. The caller owns the result through root, and must clear root if it destroys the
    // keyboard itself.
    keyboard* start(const std::string& text, bool new_game = false) {
        root = new_game ? stplnmet_keyboard_new((const uint8_t*)text.c_str())
                        : stvxname_keyboard_new((const uint8_t*)text.c_str(), 2);
        auto* k = (keyboard*)root;
        // The opening takes some frames; the limit of 40 keeps a keyboard that never opens from
        // hanging the run. The check after it is an EXPECT because an ASSERT can't be used in a
        // function that returns a value.
        for (int32_t f = 0; f < 40 && !k->input_active; f++) frame();
        EXPECT_EQ(k->input_active, 1) << "the keyboard opened";
        return k;
    }

    // Clears the first controller's repeat before the frame, so that the same button pressed in
    // calls one after another, as in the typing and deleting tests, starts from the same state
    // each time.
    void press(uint16_t buttons) {
        pad_state.controllers[0].repeat = 0;
        frame(buttons);
    }

    static std::vector<uint16_t> name(const keyboard* k) { return keyboard_name_codes(k); }
    // Places past the given codes are filled with blanks, so a short name leaves nothing of the
    // case before it. Tests that depend on the cursor set it after this call.
    static void set_name(keyboard* k, const std::vector<uint16_t>& codes) { keyboard_set_name_codes(k, codes); }
};

TEST(NameKeyboardGrids, BothCopiesHoldTheGridsAsWritten) {
    struct cell_case {
        int32_t page, row, column;
        // 0 is an empty cell and 1 the first cell of a key. A negative type is a further cell of a
        // wide key and gives the distance back to its first: the -4 in row 4, column 14 leads to
        // column 10.
        int8_t type;
        // What a character key types, as an index into the glyph map. Keys that act instead of
        // typing, such as delete in row 4 and the end key in row 6, hold 0, so the code alone
        // can't tell them from empty cells.
        uint8_t code;
    };
    const cell_case cases[] = {
        {0, 0, 0, 1, 0x43},  {0, 0, 6, 0, 0},     {0, 0, 14, 1, 0x7E}, {0, 2, 13, 1, 0x64}, {0, 2, 14, 0, 0},
        {0, 6, 9, 1, 0x7D},  {1, 0, 0, 1, 0x94},  {1, 2, 14, 1, 0xE4}, {1, 6, 5, 1, 0xC2},  {1, 3, 10, 0, 0},
        {2, 0, 0, 1, 0x0E},  {2, 2, 10, 1, 0xE8}, {2, 5, 0, 1, 0x27},  {2, 5, 1, 0, 0},     {2, 5, 5, 1, 0x41},
        {2, 6, 0, 0, 0},     {2, 4, 10, 1, 0},    {2, 4, 11, -1, 0},   {2, 4, 14, -4, 0},   {2, 5, 13, -3, 0},
        {2, 6, 10, 1, 0},    {2, 6, 11, 1, 0},    {2, 6, 12, -1, 0},   {2, 6, 13, 1, 0},    {2, 6, 14, -1, 0},
        {0, 6, 12, -1, 0},   {1, 4, 12, -2, 0},
    };
    for (const keyboard_grids* g : {&stvxname_keyboard_grids, &stplnmet_keyboard_grids}) {
        for (const cell_case& c : cases) {
            const keyboard_cell& got = g->cells[c.page][c.row][c.column];
            EXPECT_EQ(got.type, c.type) << "page " << c.page << " row " << c.row << " column " << c.column;
            EXPECT_EQ(got.code, c.code) << "page " << c.page << " row " << c.row << " column " << c.column;
        }
    }
}

TEST(NameKeyboardIcons, RowsEndAtTheirLastFrameOrAfterSeven) {
    struct icon_case {
        // next is the index to show after this one, with 0 starting the row over: row 5 ends at
        // index 3 and goes back to 0. A row or index without a picture gives frame -1 and next 0.
        int32_t row, index, frame, next;
    };
    const icon_case cases[] = {
        {0, 0, 7, 1}, {0, 5, 8, 0},  {1, 3, 15, 0}, {5, 0, 0, 1},  {5, 3, 1, 0},
        {7, 2, 23, 3}, {-1, 0, -1, 0}, {8, 0, -1, 0}, {3, 6, -1, 0},
    };
    for (const icon_case& c : cases) {
        EXPECT_EQ(keyboard_icon_frame(c.row, c.index), c.frame) << c.row << " " << c.index;
        EXPECT_EQ(keyboard_icon_next(c.row, c.index), c.next) << c.row << " " << c.index;
    }
}

// Checks the values set on creation, before a frame has run. Language 0 has five places and the
// other languages tested have eight, in both copies.
TEST_F(NameKeyboard, EachCopyStartsWithItsLengthLayerAndPicture) {
    struct copy_case {
        const char* what;
        bool new_game;
        int32_t language, max_length, layout, layer_key, depth, image_x, mode;
        bool suspends;
    };
    const copy_case cases[] = {
        {"name entry, language 0", false, 0, 5, 1, 0x1000, 3, 640, 2, false},
        {"name entry, language 1", false, 1, 8, 1, 0x1000, 3, 640, 2, false},
        {"name entry, language 6", false, 6, 8, 1, 0x1000, 3, 640, 2, false},
        {"new game, language 0", true, 0, 5, 0, 0x1001, 6, 320, KEYBOARD_NO_PICTURE, true},
        {"new game, language 2", true, 2, 8, 0, 0x1001, 6, 320, KEYBOARD_NO_PICTURE, true},
    };
    for (const copy_case& c : cases) {
        records_language = c.language;
        auto* k = (keyboard*)(c.new_game ? stplnmet_keyboard_new((const uint8_t*)"\x04") : stvxname_keyboard_new((const uint8_t*)"\x04", 2));
        EXPECT_EQ(k->max_length, c.max_length) << c.what;
        EXPECT_EQ(k->layout, c.layout) << c.what;
        EXPECT_EQ(k->layer_key, c.layer_key) << c.what;
        EXPECT_EQ(k->depth, c.depth) << c.what;
        EXPECT_EQ(k->image_x, c.image_x) << c.what;
        EXPECT_EQ(k->image_y, 256) << c.what;
        EXPECT_EQ(k->mode, c.mode) << c.what;
        // The task's places run from 0 to 12. The tests below use place 1 for the name window, 10
        // and 11 for the page hints and 12 for the empty-name warning.
        EXPECT_EQ(k->task.places, 13) << c.what;
        EXPECT_EQ(k->keyboard_suspend != nullptr, c.suspends) << c.what;
        // The one byte 4 becomes C4 in the first place, and blanks fill the name up to its
        // maximum, so an unused place is a blank and not a 0.
        std::vector<uint16_t> expected(c.max_length, SP);
        expected[0] = C4;
        EXPECT_EQ(name(k), expected) << c.what;
        // This keyboard was never made the root, so the test has to destroy it.
        task_destroy(&k->task);
    }
}

TEST_F(NameKeyboard, ALongUnendedNameFillsTheMaximumAndNoMore) {
    struct length_case {
        int32_t language, max_length;
    };
    for (const length_case& c : {length_case{0, 5}, length_case{1, 8}}) {
        records_language = c.language;
        // A creature record's 24-byte name field without a 0, followed by its stats.
        std::vector<uint8_t> record(24 + 40, 0x06);
        for (size_t i = 24; i < record.size(); i++) record[i] = 0x05;
        auto* k = (keyboard*)stvxname_keyboard_new(record.data(), 0);
        k->name_cursor = 0x5A5A; // the field after the name: set_text must leave it
        // Creation has already put the text in once. It is set again here so that the marker
        // written just before can show whether the copy runs over the end of the name.
        keyboard_set_text(k, record.data());
        std::vector<uint16_t> all;
        // Reads the whole buffer, high byte first (0x82, 0x51 gives C6), instead of using name(),
        // which stops at the maximum and would miss a write after it.
        for (int32_t i = 0; i < KEYBOARD_NAME_PLACES; i++) all.push_back((uint16_t)(k->name[i][0] << 8 | k->name[i][1]));
        std::vector<uint16_t> expected(KEYBOARD_NAME_PLACES, SP);
        for (int32_t i = 0; i < c.max_length; i++) expected[i] = C6;
        EXPECT_EQ(all, expected) << "language " << c.language;
        EXPECT_EQ(k->name_cursor, 0x5A5A) << "the field after the name is untouched";
        EXPECT_EQ(k->max_length, c.max_length);
        task_destroy(&k->task);
    }
}

// Taking the text writes 16 bytes: the name from its first character to its last, then zeros. In
// the first case places 1 to 4 give 4, 5, 9, 6, the 9 being the inner blank. A blank name gives
// zeros alone.
TEST_F(NameKeyboard, TheResultDropsLeadingAndTrailingBlanksAndKeepsInnerOnes) {
    struct result_case {
        const char* what;
        std::vector<uint16_t> typed;
        std::vector<uint8_t> expected; // the 24-byte field afterwards
    };
    // A fill that no case produces, so the last 8 bytes of the 24 show that they were left alone.
    const uint8_t E = 0xEE;
    const result_case cases[] = {
        {"blank A B blank C blanks", {SP, C4, C5, SP, C6, SP, SP, SP},
         {4, 5, 9, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, E, E, E, E, E, E, E, E}},
        {"eight characters", {C4, C5, C6, C7, C8, C4, C5, C6},
         {4, 5, 6, 7, 8, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, E, E, E, E, E, E, E, E}},
        {"only blanks", {SP, SP, SP, SP, SP, SP, SP, SP},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, E, E, E, E, E, E, E, E}},
    };
    for (const result_case& c : cases) {
        auto* k = (keyboard*)stvxname_keyboard_new((const uint8_t*)"", 0);
        set_name(k, c.typed);
        std::vector<uint8_t> field(24, E);
        k->keyboard_take_text(&k->task, field.data());
        EXPECT_EQ(field, c.expected) << c.what;
        task_destroy(&k->task);
    }
}

// The one page of these languages is page 2 of the grids, although k->page stays 0. A sideways
// move leaves a wide key from whichever of its cells is selected and lands on the first cell of
// the next key, wrapping within the row. From column 12, left passes cursor right's own first
// cell, 11, and reaches 10.
TEST_F(NameKeyboard, MovesOverTheOnePageOfTheOtherLanguages) {
    struct move_case {
        const char* what;
        int32_t column, row;
        uint16_t button;
        int32_t to_column, to_row;
    };
    const move_case cases[] = {
        {"right over the empty cells of row 5", 0, 5, PAD_RIGHT, 5, 5},
        {"left over them", 5, 5, PAD_LEFT, 0, 5},
        {"left from column 0 wraps to the space key", 0, 5, PAD_LEFT, 10, 5},
        {"right from the space key wraps to column 0", 12, 5, PAD_RIGHT, 0, 5},
        {"left from column 12 of cursor right reaches cursor left", 12, 6, PAD_LEFT, 10, 6},
        {"right from cursor left reaches cursor right", 10, 6, PAD_RIGHT, 11, 6},
        {"right from cursor right reaches the end key", 12, 6, PAD_RIGHT, 13, 6},
        {"right from the end key wraps to cursor left", 14, 6, PAD_RIGHT, 10, 6},
        {"left from cursor left wraps to the end key", 10, 6, PAD_LEFT, 13, 6},
        {"right within row 0 wraps from column 14", 14, 0, PAD_RIGHT, 0, 0},
        {"down skips the empty cells of column 1", 1, 4, PAD_DOWN, 1, 0},
        {"up from row 0 wraps to the last cell in use", 1, 0, PAD_UP, 1, 4},
        {"up over the empty row 3 of column 12", 12, 4, PAD_UP, 12, 2},
        {"down from row 6 wraps to row 0", 13, 6, PAD_DOWN, 13, 0},
        {"up from row 0 of column 13 wraps to row 6", 13, 0, PAD_UP, 13, 6},
    };
    keyboard* k = start("");
    for (const move_case& c : cases) {
        k->grid_column = c.column;
        k->grid_row = c.row;
        recorded_sounds().clear();
        press(c.button);
        EXPECT_EQ(k->grid_column, c.to_column) << c.what;
        EXPECT_EQ(k->grid_row, c.to_row) << c.what;
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x4001B}) << c.what;
    }
}

// Paging keeps the row and column if the new page has a key there. Otherwise pages 0 and 1 look to
// the left along the row, while page 2 looks up the column: from row 6, column 3, row 5 is empty
// too, so the choice ends on row 4.
TEST_F(NameKeyboard, Language0MovesAndPagesOverItsThreePages) {
    struct page_case {
        const char* what;
        int32_t page, column, row;
        uint16_t held, pressed;
        int32_t to_page, to_column, to_row;
    };
    const page_case cases[] = {
        {"right over the empty cell of page 0", 0, 5, 0, 0, PAD_RIGHT, 0, 7, 0},
        {"down over the empty cell of page 0", 0, 6, 1, 0, PAD_DOWN, 0, 6, 3},
        {"left from column 0 of page 1 wraps to column 14", 1, 0, 1, 0, PAD_LEFT, 1, 14, 1},
        {"PAD_R1 from 0 to 1", 0, 3, 3, 0, PAD_R1, 1, 3, 3},
        {"PAD_R1 from 1 to 2", 1, 3, 3, 0, PAD_R1, 2, 3, 3},
        {"PAD_R1 from 2 to 0", 2, 3, 3, 0, PAD_R1, 0, 3, 3},
        {"PAD_L1 from 0 to 2", 0, 3, 3, 0, PAD_L1, 2, 3, 3},
        {"PAD_L1 from 2 to 1", 2, 3, 3, 0, PAD_L1, 1, 3, 3},
        {"PAD_R1 with PAD_L1 held does nothing", 1, 3, 3, PAD_L1, PAD_R1, 1, 3, 3},
        {"PAD_L1 with PAD_R1 held does nothing", 1, 3, 3, PAD_R1, PAD_L1, 1, 3, 3},
        {"onto page 0 on its empty cell: left to the key start", 1, 6, 0, 0, PAD_L1, 0, 5, 0},
        {"onto page 0 on a continuation: left to the key start", 2, 12, 6, 0, PAD_R1, 0, 11, 6},
        {"onto page 1 on the empty row 3: left round to column 9", 0, 12, 3, 0, PAD_R1, 1, 9, 3},
        {"onto page 2 on an empty cell: up to the nearest cell in use", 1, 3, 6, 0, PAD_R1, 2, 3, 4},
        {"onto page 2 from row 5: up", 1, 2, 5, 0, PAD_R1, 2, 2, 4},
        {"onto page 0 on row 2's empty column 14: left to column 13", 1, 14, 2, 0, PAD_L1, 0, 13, 2},
        {"onto page 2 on a cell in use: stays", 1, 14, 2, 0, PAD_R1, 2, 14, 2},
    };
    records_language = 0;
    keyboard* k = start("");
    // The page count is shared data that follows the language of the keyboard started, so it is
    // read after start.
    EXPECT_EQ(stvxname_keyboard_pages.count, 3);
    for (const page_case& c : cases) {
        k->page = c.page;
        k->grid_column = c.column;
        k->grid_row = c.row;
        // The other shoulder button has to be down already when the press comes. It is released
        // after the frame so that the next case doesn't inherit it.
        pad_state.controllers[0].held = c.held;
        recorded_sounds().clear();
        press(c.pressed);
        pad_state.controllers[0].held = 0;
        EXPECT_EQ(k->page, c.to_page) << c.what;
        EXPECT_EQ(k->grid_column, c.to_column) << c.what;
        EXPECT_EQ(k->grid_row, c.to_row) << c.what;
        // A page change or a move makes one sound. The two cases with both shoulder buttons down
        // change nothing and must be silent.
        const bool changed = c.page != c.to_page || c.pressed == PAD_RIGHT || c.pressed == PAD_LEFT || c.pressed == PAD_DOWN;
        EXPECT_EQ(recorded_sounds().size(), changed ? 1u : 0u) << c.what;
    }
}

TEST_F(NameKeyboard, OtherLanguagesHaveOnePageAndNoHints) {
    keyboard* k = start("");
    EXPECT_EQ(stvxname_keyboard_pages.count, 1);
    recorded_sounds().clear();
    press(PAD_R1);
    press(PAD_L1);
    EXPECT_EQ(k->page, 0);
    EXPECT_TRUE(recorded_sounds().empty());
    for (int32_t place : {10, 11}) {
        auto* w = (message_window*)task_places(&k->task)[place];
        // The hint windows exist in these languages too and are merely hidden, so code that uses
        // places 10 and 11 finds a window there.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->visible, 0) << "hint window " << place;
    }
}

TEST_F(NameKeyboard, StartJumpsToTheEndKeyAndDoesNothingElse) {
    keyboard* k = start("");
    k->grid_column = 0;
    k->grid_row = 0;
    recorded_sounds().clear();
    press(PAD_START | PAD_CIRCLE | PAD_RIGHT);
    EXPECT_EQ(k->grid_column, 13);
    EXPECT_EQ(k->grid_row, 6);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x4001B});
    EXPECT_EQ(name(k), std::vector<uint16_t>(8, SP)) << "circle typed nothing that frame";
    // Substate 2 is the one that takes input. Had circle been handled after the jump, it would
    // have pressed the end key and left this substate.
    EXPECT_EQ(k->task.substate, 2);
}

// A full name keeps its cursor on the last place, 7 or 4, and selects the end key. Another
// character then replaces the last one: eight of C4 followed by C5 gives seven of C4 and a C5.
TEST_F(NameKeyboard, TypingPastTheMaximumOverwritesTheLastPlace) {
    struct length_case {
        int32_t language, max_length;
        int32_t column, row; // a key typing the tiny font's code 4
    };
    // Code 4 is on grid page 2 (row 0, column 10); language 0 starts on page 0, so it pages there.
    for (const length_case& c : {length_case{1, 8, 10, 0}, length_case{0, 5, 10, 0}}) {
        records_language = c.language;
        keyboard* k = start("");
        // Paging left from page 0 wraps to page 2, where the key is.
        if (c.language == 0) press(PAD_L1);
        k->grid_column = c.column;
        k->grid_row = c.row;
        for (int32_t n = 0; n < c.max_length; n++) {
            k->grid_column = c.column;
            k->grid_row = c.row;
            press(PAD_CIRCLE);
        }
        EXPECT_EQ(name(k), std::vector<uint16_t>(c.max_length, C4));
        EXPECT_EQ(k->name_cursor, c.max_length - 1);
        EXPECT_EQ(k->grid_column, 13);
        EXPECT_EQ(k->grid_row, 6);
        k->grid_column = 11; // code 5
        k->grid_row = 0;
        press(PAD_CIRCLE);
        std::vector<uint16_t> expected(c.max_length, C4);
        expected.back() = C5;
        EXPECT_EQ(name(k), expected) << "language " << c.language;
        EXPECT_EQ(k->name_cursor, c.max_length - 1);
        task_destroy(&k->task);
        // root still points at the destroyed keyboard, so it is cleared before anything can run or
        // free it again.
        root = nullptr;
    }
}

// The code a key types is the record of its character in the main map of the name window's
// glyph set, the executable's 14-pixel set 1 unless the window is given another.
TEST_F(NameKeyboard, TheTypedCodeIsTheRecordOfTheNameWindowsMainMap) {
    keyboard* k = start("");
    auto* w = (message_window*)task_places(&k->task)[1];
    ASSERT_EQ(w->glyph_set, &message_glyph_sets[1]);
    k->grid_column = 10; // code 4
    k->grid_row = 0;
    press(PAD_CIRCLE);
    EXPECT_EQ(name(k)[0], C4);
    // Changes record 4 in a copy, leaving the shared map as it was. The same key then types 0x8260
    // into the second place, which shows that the code comes from the window's own set.
    glyph_map_record map[GLYPH_MAP_MAIN_RECORDS];
    memcpy(map, glyph_map_main, sizeof map);
    map[4].code = 0x8260;
    glyph_set own = message_glyph_sets[1];
    own.map_main = map;
    w->glyph_set = &own;
    k->grid_column = 10;
    press(PAD_CIRCLE);
    // own and map are locals, so the window must stop pointing at them before the test ends.
    w->glyph_set = &message_glyph_sets[1];
    EXPECT_EQ(name(k)[1], 0x8260);
}

// A delete clears the character under the cursor and leaves the cursor there. On a blank it first
// steps back one place, unless it is at place 0, and clears that one. Circle on the delete key and
// cross differ in their sound, not in what they erase.
TEST_F(NameKeyboard, DeletesEraseBackwardsAndCrossDeletesAfterItsSound) {
    struct delete_case {
        const char* what;
        std::vector<uint16_t> before;
        int32_t cursor;
        uint16_t button; // circle on the delete key, or cross
        std::vector<uint16_t> after;
        int32_t to_cursor;
        std::vector<uint32_t> sounds;
    };
    const delete_case cases[] = {
        {"delete on a character clears it", {C4, C5, C6}, 1, PAD_CIRCLE, {C4, SP, C6, SP, SP, SP, SP, SP}, 1, {0x4001C}},
        {"delete on a blank steps back first", {C4, C5}, 2, PAD_CIRCLE, {C4, SP, SP, SP, SP, SP, SP, SP}, 1, {0x4001C}},
        {"delete at place 0 on a blank stays", {}, 0, PAD_CIRCLE, {SP, SP, SP, SP, SP, SP, SP, SP}, 0, {0x4001C}},
        {"cross on a blank steps back and clears", {C4, C5}, 2, PAD_CROSS, {C4, SP, SP, SP, SP, SP, SP, SP}, 1, {0x800450BD}},
    };
    keyboard* k = start("");
    for (const delete_case& c : cases) {
        set_name(k, c.before);
        k->name_cursor = c.cursor;
        // Column 12 is a further cell of the key that starts at column 10, so the key has to
        // answer from there as well.
        k->grid_column = 12; // inside the delete key
        k->grid_row = 4;
        recorded_sounds().clear();
        press(c.button);
        EXPECT_EQ(name(k), c.after) << c.what;
        EXPECT_EQ(k->name_cursor, c.to_cursor) << c.what;
        EXPECT_EQ(recorded_sounds(), c.sounds) << c.what;
    }
    // Repeated deletes erase the name backwards.
    set_name(k, {C4, C5, C6});
    // The cursor starts on the blank after the name, as it does after typing. The three presses
    // step to places 2, 1 and 0 and clear one character each.
    k->name_cursor = 3;
    for (int32_t n = 0; n < 3; n++) press(PAD_CROSS);
    EXPECT_EQ(name(k), std::vector<uint16_t>(8, SP));
    EXPECT_EQ(k->name_cursor, 0);
}

// A name counts as blank if it holds nothing but blanks and zeros. The end key then leads through
// substate 20 to 22, where the warning is up, and a circle brings input back in substate 2. One
// real character anywhere is enough to finish.
TEST_F(NameKeyboard, TheEndKeyWarnsOfABlankNameAndKeepsTheBuffer) {
    struct end_case {
        const char* what;
        std::vector<uint16_t> typed;
        int32_t substate;
    };
    const end_case cases[] = {
        {"full-width blanks", {SP, SP, SP, SP, SP, SP, SP, SP}, 20},
        {"zeros and blanks", {0, SP, 0, 0, SP, SP, 0, SP}, 20},
        {"a character after blanks", {SP, SP, C4}, 100},
    };
    for (const end_case& c : cases) {
        keyboard* k = start("");
        set_name(k, c.typed);
        k->grid_column = 14;
        k->grid_row = 6;
        press(PAD_CIRCLE);
        EXPECT_EQ(k->task.substate, c.substate) << c.what;
        if (c.substate == 20) {
            for (int32_t f = 0; f < 40 && k->task.substate != 22; f++) frame();
            ASSERT_EQ(k->task.substate, 22) << c.what;
            auto* warning = (message_window*)task_places(&k->task)[12];
            EXPECT_EQ(warning->visible, 1) << c.what;
            press(PAD_CIRCLE);
            for (int32_t f = 0; f < 40 && k->task.substate != 2; f++) frame();
            EXPECT_EQ(k->task.substate, 2) << c.what;
            EXPECT_EQ(k->input_active, 1) << c.what;
            std::vector<uint16_t> kept = c.typed;
            // Fills a shorter case up to the eight places. The zeros in the second case stay
            // zeros: the check must not tidy the buffer.
            kept.resize(8, SP);
            EXPECT_EQ(name(k), kept) << c.what;
        }
        task_destroy(&k->task);
        root = nullptr;
    }
}

// Suspending puts the cursor on the place after the last character, where typing would go on.
// Inner and leading blanks count as part of the name, so two blanks and C4 give 3. A full name has
// no such place and gives the last one, 7.
TEST_F(NameKeyboard, TheNewGameCopySuspendsOnTheFirstTrailingBlank) {
    struct suspend_case {
        const char* what;
        std::vector<uint16_t> typed;
        int32_t cursor;
    };
    const suspend_case cases[] = {
        {"two characters", {C4, C5}, 2},
        {"an inner blank", {C4, SP, C5}, 3},
        {"a full name", {C4, C5, C6, C7, C8, C4, C5, C6}, 7},
        {"leading blanks", {SP, SP, C4}, 3},
    };
    for (const suspend_case& c : cases) {
        keyboard* k = start("", true);
        set_name(k, c.typed);
        // Starts the cursor away from all the expected places, so that a right value can only come
        // from the suspend call.
        k->name_cursor = 0;
        k->grid_column = 13;
        k->grid_row = 6;
        press(PAD_CIRCLE);
        ASSERT_EQ(k->task.substate, KEYBOARD_FINISHED) << c.what;
        // 1 suspends: the task goes to state 2 and its name window is hidden. 0 resumes it in
        // state 1, taking input again in substate 2.
        k->keyboard_suspend(&k->task, 1);
        EXPECT_EQ(k->task.state, 2) << c.what;
        EXPECT_EQ(k->name_cursor, c.cursor) << c.what;
        EXPECT_EQ(((message_window*)task_places(&k->task)[1])->visible, 0) << c.what;
        k->keyboard_suspend(&k->task, 0);
        EXPECT_EQ(k->task.state, 1) << c.what;
        EXPECT_EQ(k->task.substate, 2) << c.what;
        EXPECT_EQ(((message_window*)task_places(&k->task)[1])->visible, 1) << c.what;
        // The grid cell isn't set again here: the end key must still be selected after the resume,
        // so that one circle finishes the name once more.
        press(PAD_CIRCLE); // the end key again
        EXPECT_EQ(k->task.substate, KEYBOARD_FINISHED) << c.what;
        task_destroy(&k->task);
        root = nullptr;
    }
}

}} // namespace
