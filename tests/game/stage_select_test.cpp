// The stage select through the screen harness: the rows it requests (the menu stages, the
// save and load of the memory-card screen, the field maps in their three runs), the rows that
// cannot be chosen, the keys (cursor, paging, encounters, language, game mode, the party's
// levels, the debug values), the version text and the list kept between visits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/screen_harness.h"
#include "runtime/core/arena.h"
#include "src/main/gamestate.h"
#include "src/main/memcard.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/stagslct/stagslct_80084A30.h"

namespace { namespace QLM_UNIT {

// The PLACE_ values are indexes passed to screen_place for the list's task.
enum : int32_t {
    STAGE_SELECT = 0x1500,
    PLACE_NAMES = 2,
    PLACE_VERSION = 30,
    PLACE_LANGUAGE = 32,
    PLACE_MODE = 33,
    PLACE_STAT = 35,
    PLACE_LEVEL = 36,
    PLACE_DEBUG = 37,
    // 283: the list has 297 rows and shows 14 at once, so scrolled fully down it shows rows 283 to
    // 296.
    LAST_FIRST_ROW = 297 - 14,
};

// Takes a byte offset into gamestate_data, not an index. The tests use 0x28 for the first visible
// row and 0x2C for the cursor's place below it, so 100 and 5 stand for row 105 of the list.
int32_t& stored(int32_t offset) { return *(int32_t*)((uint8_t*)&gamestate_data + offset); }

struct stage_run {
    screen_harness h;
    // The stage select with the list kept at (first row, cursor row) from the last visit.
    explicit stage_run(int32_t first = 0, int32_t cursor = 0) : h(STAGE_SELECT) {
        records_language = 0; // the face buttons as the host holds them
        // Both values go in after the harness is built and before the first frames run, because
        // the list takes its position from them as it starts. The list limits them itself, so a
        // test may pass values out of range.
        stored(0x28) = first;
        stored(0x2C) = cursor;
        h.frames(4);
    }
    // Null when the harness has no scene. text and visible use the result without a check, so they
    // need a list that is still running.
    stage_select_record* list() const {
        task_object* scene = h.scene();
        return scene ? (stage_select_record*)screen_place(scene, 0) : nullptr;
    }
    // Reads just the first text of the window; a missing window or text gives an empty string. The
    // copy stops at a zero byte, which the game's digits do not contain: digit d is stored as 4 +
    // d, so 0 is \x04 and 9 is \x0D.
    std::string text(int32_t place) const {
        auto* w = (message_window*)screen_place(&list()->task, place);
        return w && w->texts[0].data ? std::string((const char*)w->texts[0].data) : std::string();
    }
    bool visible(int32_t place) const { return ((message_window*)screen_place(&list()->task, place))->visible != 0; }
    // The second frame holds no buttons, so two calls with the same button count as two presses
    // and not as one long hold.
    void press(uint16_t port0, uint16_t port1 = 0) {
        h.frame({port0, port1});
        h.frame();
    }
    // Circle on the cursor's row, and the frame in which the list ends.
    void choose() {
        press(PAD_CIRCLE);
        h.frame();
    }
    std::vector<screen_map_request> maps() const { return screen_maps(h.records); }
};

// The chosen row is first + cursor: 10 + 9 is row 19, the save, and 10 + 10 is row 20, the load.
// Both request map 0x0C00 and differ in the parameter, whose top bit is set for the save.
TEST(StageSelect, RowsRequestTheirMapsWithTheirParameters) {
    struct row_case {
        const char* what;
        int32_t first, cursor;
        screen_map_request want;
    } cases[] = {
        {"the stage select itself", 0, 0, {0x1500, 0}},
        {"STMCRD save", 10, 9, {0x0C00, (int32_t)0x80000000}},
        {"STMCRD load", 10, 10, {0x0C00, 0}},
        {"STITSP the important shop", 0, 6, {0x0F00, 0x1E}},
        {"shop 29", 0, 12, {0x0F00, 0x1C}},
        {"the country select", 40, 5, {0x1600, 0}},
        {"the first place row", 51, 0, {0x0200, 0}},
        {"the first variant row", 160, 5, {0x0270, 0}},
        {"the first of the last rows", 270, 1, {0x02D7, 0}},
        {"the list's last row", LAST_FIRST_ROW, 12, {0x02EE, 0}},
    };
    for (const row_case& c : cases) {
        SCOPED_TRACE(c.what);
        stage_run run(c.first, c.cursor);
        run.choose();
        // Comparing the whole list of requests fails on an extra request as well as on a wrong or
        // missing one.
        EXPECT_EQ(run.maps(), std::vector<screen_map_request>{c.want});
        EXPECT_EQ(stored(0x28), c.first);
        EXPECT_EQ(stored(0x2C), c.cursor);
    }
}

// The same rows are chosen by position in the test above (51 + 0, 160 + 5, 270 + 1, 10 + 9); here
// the table is read directly. The digits in a name need not match the map: row 271 is named 0780
// but holds 0x02D7.
TEST(StageSelect, TheFieldRowsCarryTheirDebugNames) {
    struct name_case {
        int32_t row;
        const char* name;
        int32_t map;
    } cases[] = {
        {51, "\x82\x72\x82\x73\x82\x4F\x82\x51\x82\x4F\x82\x4F", 0x0200}, // ＳＴ０２００
        {165, "\x82\x72\x82\x73\x82\x4F\x82\x51\x82\x4F\x82\x50\x81\x7C\x82\x4F\x82\x58\x82\x51\x82\x4F", 0x0270},
        {271, "\x82\x72\x82\x73\x82\x4F\x82\x56\x82\x57\x82\x4F", 0x02D7}, // ＳＴ０７８０
        {19, "\x82\x72\x82\x73\x82\x6C\x82\x62\x82\x71\x82\x63", 0x0C00}, // ＳＴＭＣＲＤ
    };
    for (const name_case& c : cases) {
        EXPECT_STREQ(stagslct_stage_list[c.row].name, c.name) << c.row;
        EXPECT_EQ(stagslct_stage_list[c.row].map, c.map) << c.row;
    }
    EXPECT_STREQ(stagslct_stage_list[19].text, "\x83\x5A\x81\x5B\x83\x75"); // セーブ
    EXPECT_STREQ(stagslct_stage_list[20].text, "\x83\x8D\x81\x5B\x83\x68"); // ロード
    // Entry 297 lies one past the last row, and its map of -1 marks the end of the list.
    EXPECT_EQ(stagslct_stage_list[297].map, -1);
    // Map 0 marks a row that cannot be chosen. Row 296 is one of these, so the last row that can
    // be chosen is 295, which is LAST_FIRST_ROW + 12.
    for (int32_t row : {1, 24, 96, 135, 174, 210, 245, 275, 296}) EXPECT_EQ(stagslct_stage_list[row].map, 0) << row;
}

TEST(StageSelect, SeparatorsAndHeadersCannotBeChosen) {
    for (int32_t cursor : {1, 3, 10}) { // a separator, a separator, the header of the names (row 24)
        SCOPED_TRACE(cursor);
        // The third case starts at first row 14, so cursor 10 lands on row 24. The run starts
        // directly on these rows because the cursor keys would skip them.
        stage_run run(cursor == 10 ? 14 : 0, cursor);
        run.choose();
        // Extra frames after the choice, so that a request arriving late would still be seen.
        run.h.frames(3);
        EXPECT_TRUE(run.maps().empty());
        EXPECT_NE(run.list(), nullptr);
    }
}

TEST(StageSelect, ParameterBit15AndTheGameModeRow) {
    {
        stage_run run(0, 2);
        // The row is changed while the list is already on screen; the choice still uses the new
        // value, so the row is read when Circle is pressed. Bit 15 sends the rest of the parameter
        // to the game mode: 0x802D gives mode 0x2D, and the map is requested with parameter 0.
        stagslct_stage_list[2].param = 0x802D;
        run.choose();
        EXPECT_EQ(run.maps(), (std::vector<screen_map_request>{{0x0701, 0}}));
        EXPECT_EQ(gamestate_data.game_mode, 0x2D);
    }
    {
        stage_run run(0, 2);
        // Map 0x0300 makes this a game mode row: choosing it stores the parameter as the mode,
        // requests no map and leaves the list open.
        stagslct_stage_list[2].map = 0x0300;
        stagslct_stage_list[2].param = 7;
        run.choose();
        run.h.frames(3);
        EXPECT_TRUE(run.maps().empty());
        EXPECT_EQ(gamestate_data.game_mode, 7);
        EXPECT_EQ(run.text(PLACE_MODE), "\x0B"); // the game's digit 7
    }
}

// A move goes on to the next row that can be chosen, scrolling if it must: from first 0, cursor
// 13, down skips row 14 and ends at first 2, cursor 13, which is row 15. With no such row left,
// nothing moves. Paging shifts the first row by 14 within 0 to 283 and keeps the cursor's place on
// the screen, so 280 + 14 becomes 283.
TEST(StageSelect, CursorMovesPassOverRowsThatCannotBeChosen) {
    struct move_case {
        const char* what;
        int32_t first, cursor;
        uint16_t button;
        int32_t want_first, want_cursor;
    } cases[] = {
        {"up on the first row", 0, 0, PAD_UP, 0, 0},
        {"down over a separator", 0, 0, PAD_DOWN, 0, 2},
        {"up over a separator", 0, 2, PAD_UP, 0, 0},
        {"down at the screen's foot scrolls past the separator row 14", 0, 13, PAD_DOWN, 2, 13},
        {"up at the screen's top scrolls", 5, 0, PAD_UP, 4, 0},
        {"down at the list's end stays", LAST_FIRST_ROW, 12, PAD_DOWN, LAST_FIRST_ROW, 12},
        {"R1 pages down", 0, 3, PAD_R1, 14, 3},
        {"R1 stops at the last page", 280, 3, PAD_R1, LAST_FIRST_ROW, 3},
        {"L1 pages up", 20, 4, PAD_L1, 6, 4},
        {"L1 stops at the start", 5, 4, PAD_L1, 0, 4},
        {"L1 and R1 together do nothing", 20, 4, PAD_L1 | PAD_R1, 20, 4},
    };
    for (const move_case& c : cases) {
        SCOPED_TRACE(c.what);
        stage_run run(c.first, c.cursor);
        run.press(c.button);
        EXPECT_EQ(run.list()->first_row, c.want_first);
        EXPECT_EQ(run.list()->cursor_row, c.want_cursor);
    }
}

// The first row is limited to 0 to 283 and the cursor to 0 to 13, each on its own. Restoring does
// not skip rows as the keys do: the last case stays on row 3, a separator.
TEST(StageSelect, RestoredRowsAreKeptToTheList) {
    struct restore_case {
        int32_t first, cursor;
        int32_t want_first, want_cursor;
    } cases[] = {
        {100, 5, 100, 5}, {10000, 0, LAST_FIRST_ROW, 0}, {-7, 99, 0, 13}, {3, -2, 3, 0},
    };
    for (const restore_case& c : cases) {
        stage_run run(c.first, c.cursor);
        EXPECT_EQ(run.list()->first_row, c.want_first) << c.first;
        EXPECT_EQ(run.list()->cursor_row, c.want_cursor) << c.cursor;
        // The names window begins with the first visible row, not with the cursor's row.
        EXPECT_EQ(run.text(PLACE_NAMES), std::string(stagslct_stage_list[c.want_first].name)) << c.first;
    }
}

TEST(StageSelect, SelectTogglesEncountersAndStartCyclesTheLanguage) {
    stage_run run;
    records_state.encounters_on = 0;
    run.press(PAD_SELECT);
    EXPECT_EQ(records_state.encounters_on, 1);
    run.press(PAD_SELECT);
    EXPECT_EQ(records_state.encounters_on, 0);

    records_language = 0;
    run.press(PAD_START);
    EXPECT_EQ(records_language, 1);
    EXPECT_STREQ(memcard_state.name, "BASLUS-09395QLMV-USA");
    // Set directly to the last language, so that one press shows the wrap from 6 to 0. The
    // memory-card name and the language text must follow the change.
    records_language = 6;
    run.press(PAD_START);
    EXPECT_EQ(records_language, 0);
    EXPECT_STREQ(memcard_state.name, "BISLPS-09173QLMV-JPN");
    EXPECT_EQ(run.text(PLACE_LANGUAGE), "\x82\x69\x82\x6F\x82\x6D"); // ＪＰＮ
}

// On this port R2 lowers the mode and L2 raises it, the reverse of the port 1 shoulders. Mode
// 0x8000 acts like 0: R2 gives 0 and L2 gives 1.
TEST(StageSelect, TheShouldersOfPort0ChangeTheGameMode) {
    struct mode_case {
        int32_t mode;
        uint16_t button;
        int32_t want;
    } cases[] = {
        {5, PAD_R2, 4}, {0, PAD_R2, 0}, {0x8000, PAD_R2, 0}, {5, PAD_L2, 6}, {0x8000, PAD_L2, 1},
    };
    for (const mode_case& c : cases) {
        stage_run run;
        gamestate_data.game_mode = c.mode;
        run.press(c.button);
        EXPECT_EQ(gamestate_data.game_mode, c.want) << c.mode;
    }
}

TEST(StageSelect, Port1ShouldersChangeEveryMembersLevelAndStat11WithinTheirRanges) {
    struct member_case {
        const char* what;
        int16_t level, stat;
        uint16_t button;
        int16_t want_level, want_stat;
    } cases[] = {
        {"R1 raises the level", 50, 500, PAD_R1, 51, 500},
        {"the level stays at 99", 99, 500, PAD_R1, 99, 500},
        {"L1 lowers the level", 50, 500, PAD_L1, 49, 500},
        {"the level stays at 1", 1, 500, PAD_L1, 1, 500},
        {"R2 raises stat 11", 50, 500, PAD_R2, 50, 501},
        {"stat 11 stays at 999", 50, 999, PAD_R2, 50, 999},
        {"L2 lowers stat 11", 50, 500, PAD_L2, 50, 499},
        {"stat 11 stays at 0", 50, 0, PAD_L2, 50, 0},
        {"both shoulders held change nothing", 50, 500, PAD_L1 | PAD_R1, 50, 500},
    };
    for (const member_case& c : cases) {
        SCOPED_TRACE(c.what);
        stage_run run;
        gamestate_data.party[0] = 0;
        gamestate_data.party[1] = 2;
        // -1 leaves the party slot empty. Creature 1 is in no slot, so its level of 7 shows
        // whether a change reaches creatures outside the party.
        gamestate_data.party[2] = -1;
        for (int32_t creature : {0, 2}) {
            gamestate_creature(creature)->stats[0] = c.level;
            gamestate_creature(creature)->stats[11] = c.stat;
        }
        gamestate_creature(1)->stats[0] = 7;
        // Port 0 stays at 0 because the same shoulders there page the list or change the game
        // mode.
        run.press(0, c.button);
        for (int32_t creature : {0, 2}) {
            EXPECT_EQ(gamestate_creature(creature)->stats[0], c.want_level) << creature;
            EXPECT_EQ(gamestate_creature(creature)->stats[11], c.want_stat) << creature;
        }
        EXPECT_EQ(gamestate_creature(1)->stats[0], 7); // not in the party
    }
}

// Both pairs are held together, so level and stat 11 step in the same frames, each with its own
// limits.
TEST(StageSelect, HeldPort1ShouldersRepeatByTen) {
    stage_run run;
    gamestate_data.party[0] = 0;
    gamestate_data.party[1] = gamestate_data.party[2] = -1;
    gamestate_creature(0)->stats[0] = 1;
    gamestate_creature(0)->stats[11] = 0;
    // The press steps by one, then each repeat pulse of the held shoulders by ten.
    int32_t frames = 0;
    while (gamestate_creature(0)->stats[0] <= 2 && frames++ < 200) run.h.frame({0, (uint16_t)(PAD_R1 | PAD_R2)});
    // The press takes the level from 1 to 2 and the first repeat to 12, which ends the loop; stat
    // 11 goes 0, 1, 11. The limit of 200 frames makes a missing repeat fail here instead of
    // hanging.
    EXPECT_EQ(gamestate_creature(0)->stats[0], 12);
    EXPECT_EQ(gamestate_creature(0)->stats[11], 11);
    // Steps of ten do not land on the limits, so the last one is cut: the level goes from 92 to 99
    // and stat 11 from 991 to 999. The level waits at 99 while stat 11 catches up.
    for (int32_t n = 0; n < 2000 && gamestate_creature(0)->stats[11] < 999; n++)
        run.h.frame({0, (uint16_t)(PAD_R1 | PAD_R2)});
    EXPECT_EQ(gamestate_creature(0)->stats[0], 99);
    EXPECT_EQ(gamestate_creature(0)->stats[11], 999);
    EXPECT_EQ(run.text(PLACE_LEVEL), "\x0D\x0D"); // the game's digits 99
    // A frame with nothing held ends the hold before the opposite shoulders go down.
    run.h.frame();
    for (int32_t n = 0; n < 2000 && gamestate_creature(0)->stats[11] > 0; n++)
        run.h.frame({0, (uint16_t)(PAD_L1 | PAD_L2)});
    run.h.frame();
    EXPECT_EQ(gamestate_creature(0)->stats[0], 1);
    EXPECT_EQ(gamestate_creature(0)->stats[11], 0);
    EXPECT_EQ(run.text(PLACE_STAT), "\x04"); // the game's digit 0
}

// Up and down move the first value between -1 and 3, where -1 hides its window. Right and left
// move the second, which stops at 7 going up.
TEST(StageSelect, Port1DpadChangesTheDebugValues) {
    stage_run run;
    records_state.debug_values[0] = -1;
    records_state.debug_values[1] = 6;
    run.press(0, PAD_UP);
    EXPECT_EQ(records_state.debug_values[0], 0);
    EXPECT_TRUE(run.visible(PLACE_DEBUG));
    EXPECT_EQ(run.text(PLACE_DEBUG), "\x05"); // shown as the value + 1, the game's digit 1
    // Three presses reach 3 from 0; the other two must have no effect. Likewise, of the six
    // presses down below, four reach -1.
    for (int32_t n = 0; n < 5; n++) run.press(0, PAD_UP);
    EXPECT_EQ(records_state.debug_values[0], 3);
    for (int32_t n = 0; n < 6; n++) run.press(0, PAD_DOWN);
    EXPECT_EQ(records_state.debug_values[0], -1);
    EXPECT_FALSE(run.visible(PLACE_DEBUG));
    for (int32_t n = 0; n < 3; n++) run.press(0, PAD_RIGHT);
    EXPECT_EQ(records_state.debug_values[1], 7);
    run.press(0, PAD_LEFT);
    EXPECT_EQ(records_state.debug_values[1], 6);
}

TEST(StageSelect, TheVersionTextIsTheBiosAreasInFullWidth) {
    port_arena_init(); // the runtime's start-up writes the BIOS area's text
    stage_run run;
    EXPECT_EQ(run.text(PLACE_VERSION),
              "\x82\x6F\x82\x62\x81\x7C\x82\x6F\x82\x6E\x82\x71\x82\x73\x81\x7C\x82\x6C\x82\x50"); // ＰＣ−ＰＯＲＴ−Ｍ１
    auto* w = (message_window*)screen_place(&run.list()->task, PLACE_VERSION);
    EXPECT_EQ(w->x, 220);
    EXPECT_EQ(w->y, 20);
    // Room for ten characters of two bytes each and the closing zero.
    char out[21];
    // Digits, capitals and the minus sign get their full-width forms; the small letter, the period
    // and the zero bytes become full-width spaces. A zero byte does not end the input, so ten
    // characters are written here.
    stagslct_full_width(out, (const uint8_t*)"a9 Z.-0\0\0\0");
    EXPECT_STREQ(out, "\x81\x40\x82\x58\x81\x40\x82\x79\x81\x40\x81\x7C\x82\x4F\x81\x40\x81\x40\x81\x40");
}

TEST(StageSelect, ReturningShowsTheListAtTheRowLastChosen) {
    // Copied out of the game state because building the next stage_run writes both values again.
    int32_t first = 0, cursor = 0;
    {
        // Starts on row 105 and moves down to 106, so the stored cursor must be the moved one, 6,
        // and not the 5 the visit began with.
        stage_run run(100, 5);
        run.press(PAD_DOWN);
        run.choose();
        ASSERT_EQ(run.maps().size(), 1u);
        first = stored(0x28);
        cursor = stored(0x2C);
    }
    EXPECT_EQ(first, 100);
    EXPECT_EQ(cursor, 6);
    // A new visit of the game state as the last one left it.
    stage_run again(first, cursor);
    EXPECT_EQ(again.list()->first_row, 100);
    EXPECT_EQ(again.list()->cursor_row, 6);
    EXPECT_EQ(again.text(PLACE_NAMES), std::string(stagslct_stage_list[100].name));
}

}} // namespace
