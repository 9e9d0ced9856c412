// The battle menus' list cursor and the command list: UP/DOWN moves that never wrap and play
// the move sound, UP before DOWN, the bar's draw hook installed in the cursor's third frame with
// the cursor's address and cleared when it ends, the row icons' timers, and the command list's
// rows greyed and refused by the current fighter's status, without a cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/sound_recorder.h"
#include "runtime/core/arena.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_80093CF4.h"
#include "src/fightstg/fightstg_8009ADD4.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/sound.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// Pad bits as frame() takes them. Each button has its own bit, so a test can press two at once: UP
// | DOWN is 0x0050 and CIRCLE | DOWN is 0x2040.
enum : uint16_t { UP = 0x0010, DOWN = 0x0040, CIRCLE = 0x2000, CROSS = 0x4000 };
// Sound words as the recorder stores them; the tests compare whole lists, so an extra or missing
// sound fails as well as a wrong one.
enum : uint32_t { MOVE = 0x4001B, CONFIRM = 0x4001C };

// Hangs one menu task under the battle's idle task and steps it with frame(). The tests then read
// the task's fields, the recorded sounds and the gfx hook, so a task has to be stored in child()
// before the first frame.
class BattleCursor : public ::testing::Test {
protected:
    void SetUp() override {
        battle_power_on();
        battle_menu_files();
        pad_state.pad_reset_map(0);
        // Kept before the recorder goes in, because TearDown has to put this same function back.
        kept_play = sound_module.sound_play;
        sound_recorder_install();
        *battle_slot(BATTLE_SIDE_PARTY, 0) = {};
        battle_slot(BATTLE_SIDE_PARTY, 0)->species = 383;
        // The command list greys and refuses rows by the current fighter's status, so the current
        // fighter is set to party slot 0, whose status open() writes.
        battle.current_fighter[0] = 0;
        root = battle_idle_task();
    }
    void TearDown() override {
        sound_module.sound_play = kept_play;
        battle_power_on();
    }

    // The first word of the root's work area, read as a task pointer. It is returned by reference
    // so that a test can install a task there and later see the word become null when the task has
    // ended.
    task_object*& child() { return ((task_object**)root->work)[0]; }
    // The root is replaced by what the frame returns, so later calls go on from that one. With no
    // arguments this is one tick with nothing pressed.
    void frame(uint16_t pressed = 0, uint16_t repeat = 0, int32_t ticks = 1) {
        root = battle_menu_frame(root, pressed, repeat, ticks);
    }
    // Works on a copy of the command layout, so a changed row count does not leak into the shared
    // one. The row is written straight into the cursor after it is made, which lets a case start
    // on its first or last row without any moves.
    battle_cursor* cursor_on(int32_t row, int32_t rows = 6) {
        battle_cursor_layout layout = battle_command_layout;
        layout.rows = rows;
        battle_cursor* c = battle_cursor_new(&layout);
        c->row = row;
        child() = &c->task;
        return c;
    }

    int32_t (*kept_play)(uint32_t) = nullptr;
    task_object* root = nullptr;
};

// With 6 rows the valid range is 0 to 5. UP is tested first and uses up the frame even when it
// cannot move: on row 0 with DOWN repeating, the row stays 0 instead of becoming 1.
TEST_F(BattleCursor, MovesWithinItsRowsAndPlaysTheMoveSound) {
    struct {
        const char* name;
        int32_t row;
        uint16_t pressed, repeat;
        int32_t done;
        int32_t expected;
        std::vector<uint32_t> sounds;
    } cases[] = {
        {"UP moves up", 3, UP, 0, 0, 2, {MOVE}},
        {"DOWN moves down", 3, DOWN, 0, 0, 4, {MOVE}},
        {"a repeating UP moves", 3, 0, UP, 0, 2, {MOVE}},
        {"a repeating DOWN moves", 3, 0, DOWN, 0, 4, {MOVE}},
        {"UP on row 0 does nothing and is silent", 0, UP, 0, 0, 0, {}},
        {"DOWN on the last row does nothing and is silent", 5, DOWN, 0, 0, 5, {}},
        {"UP wins over DOWN", 3, UP | DOWN, 0, 0, 2, {MOVE}},
        {"UP on row 0 keeps DOWN out too", 0, UP, DOWN, 0, 0, {}},
        {"nothing pressed", 3, 0, 0, 0, 3, {}},
        {"a done cursor ignores the pad", 3, DOWN, 0, 1, 3, {}},
    };
    for (const auto& c : cases) {
        battle_cursor* cursor = cursor_on(c.row);
        cursor->done = c.done;
        // The recorder keeps adding to one list, so it is emptied before the frame whose sounds
        // are compared.
        recorded_sounds().clear();
        frame(c.pressed, c.repeat);
        EXPECT_EQ(cursor->row, c.expected) << c.name;
        EXPECT_EQ(recorded_sounds(), c.sounds) << c.name;
        // cursor_on() overwrites the child word without ending what was there, so the old cursor
        // is killed first and the word cleared.
        heap_objects.task_kill(child());
        child() = nullptr;
    }
}

// Three rows, six presses: 0 goes to 1 and 2, the third DOWN is refused at 2, then UP gives 1 and
// 0 and the last UP is refused. Four presses move, hence four sounds.
TEST_F(BattleCursor, HoldsOnlyADownPressAtATimeNeverWrapping) {
    battle_cursor* cursor = cursor_on(0, 3);
    std::vector<int32_t> rows;
    for (uint16_t pressed : {DOWN, DOWN, DOWN, UP, UP, UP}) {
        frame(pressed);
        rows.push_back(cursor->row);
    }
    EXPECT_EQ(rows, (std::vector<int32_t>{1, 2, 2, 1, 0, 0}));
    EXPECT_EQ(recorded_sounds(), (std::vector<uint32_t>{MOVE, MOVE, MOVE, MOVE}));
}

TEST_F(BattleCursor, InstallsTheBarHookInItsThirdFrameAndClearsItWhenItEnds) {
    battle_cursor* cursor = cursor_on(0);
    frame();
    EXPECT_EQ(gfx_module.vsync_hook, nullptr) << "first frame";
    frame();
    EXPECT_EQ(gfx_module.vsync_hook, nullptr) << "second frame";
    frame();
    ASSERT_EQ(gfx_module.vsync_hook, battle_cursor_bar_hook) << "third frame";
    // The hook's argument is a 32-bit word, so the cursor's address is compared in that form and
    // not as a host pointer.
    EXPECT_EQ((uint32_t)gfx_module.vsync_hook_argument, PTR_TO_S32(cursor));
    // Given a value other than the cursor's row 0, so that the hook's write of the current row
    // into it can be seen.
    cursor->previous_row = 5;
    // Called by hand in place of a vertical blank, with the stored argument, which also shows that
    // the word leads back to this cursor.
    gfx_module.vsync_hook(gfx_module.vsync_hook_argument);
    EXPECT_EQ(cursor->bar_frame, 1) << "the hook finds the cursor by its word";
    EXPECT_EQ(cursor->previous_row, cursor->row);
    for (int32_t n = 0; n < 5; n++) frame();
    EXPECT_EQ(gfx_module.vsync_hook, battle_cursor_bar_hook) << "it stays installed";
    // Ending takes one more frame: the state is set here, and the next frame removes the task and
    // clears both the hook and its argument.
    cursor->task.set_state(&cursor->task, TASK_STATE_END);
    frame();
    EXPECT_EQ(child(), nullptr);
    EXPECT_EQ(gfx_module.vsync_hook, nullptr);
    EXPECT_EQ(gfx_module.vsync_hook_argument, 0);
}

// A timer counts ticks in a cycle of 20. On the cursor's row the excess carries over: 9 + 9 + 5 =
// 23 gives 3. After DOWN in frame 1 of three 5-tick frames, row 0 still reaches 15, while row 1
// has 5, since it first counts in the frame after the press.
TEST_F(BattleCursor, RowIconTimersRunUnderTheCursorAndFinishTheirCycleAfterIt) {
    struct {
        const char* name;
        std::vector<int32_t> ticks; // one frame each
        int32_t down_at;             // the frame that presses DOWN, -1 none
        std::vector<int32_t> timers; // rows 0 to 2
    } cases[] = {
        {"the cursor's row counts the frame ticks", {1, 1, 1, 1, 1}, -1, {5, 0, 0}},
        {"19 stays", std::vector<int32_t>(19, 1), -1, {19, 0, 0}},
        {"20 restarts at 0", std::vector<int32_t>(20, 1), -1, {0, 0, 0}},
        {"the restart keeps what passed 20", {9, 9, 5}, -1, {3, 0, 0}},
        {"a row left runs on, the new row starts", {5, 5, 5}, 1, {15, 5, 0}},
        {"a row left drops to 0 at its cycle's end", {5, 5, 5, 5}, 2, {0, 5, 0}},
    };
    for (const auto& c : cases) {
        battle_cursor* cursor = cursor_on(0, 3);
        for (size_t k = 0; k < c.ticks.size(); k++) frame((int32_t)k == c.down_at ? DOWN : 0, 0, c.ticks[k]);
        EXPECT_EQ(std::vector<int32_t>(cursor->timers, cursor->timers + 3), c.timers) << c.name;
        heap_objects.task_kill(child());
        child() = nullptr;
    }
}

// The icon's frame is its timer divided by 4, rounded down: 9 gives 2 and 19 gives 4. 21 ticks
// restart the timer at 1, which is frame 0 again.
TEST_F(BattleCursor, EachRowIconShowsItsTimersFrameAtItsRow) {
    struct {
        const char* name;
        std::vector<int32_t> ticks; // one frame each, the cursor on row 0 throughout
        std::vector<int32_t> frames; // palette rows above row 2's, rows 0 to 2
    } cases[] = {
        {"3 ticks: frame 0", {3}, {0, 0, 0}},
        {"4 ticks: frame 1", {4}, {1, 0, 0}},
        {"9 ticks: frame 2", {9}, {2, 0, 0}},
        {"19 ticks: frame 4", {10, 9}, {4, 0, 0}},
        {"21 ticks: frame 0 again", {10, 11}, {0, 0, 0}},
    };
    gfx_layer* layer = gfx_module.gfx_find_layer(BATTLE_MENU_LAYER);
    ASSERT_NE(layer, nullptr);
    for (const auto& c : cases) {
        cursor_on(0, 3);
        for (int32_t t : c.ticks) frame(0, 0, t);
        // The icons' sprites (0x64) by their y: the clut word's row is in its bits 6 to 14.
        std::vector<int32_t> rows(3, -1);
        for (const auto& p : linked_packets(layer->ot_entry(layer, 0), layer->ot_current(layer), (uint32_t)layer->length)) {
            // A packet of four words whose command byte is 0x64 to 0x67: the mask 0xFC drops the
            // two low bits, which only change how a sprite is blended.
            if (p.size() != 4 || (p[0] >> 24 & 0xFC) != 0x64) continue;
            EXPECT_EQ((int16_t)(p[1] & 0xFFFF), 16) << c.name;
            int32_t y = (int16_t)(p[1] >> 16);
            // The rows lie 19 apart from y 109, so (147 - 109) / 19 is row 2. Stopping on another
            // y keeps the index below inside the three entries.
            ASSERT_TRUE(y == 109 || y == 128 || y == 147) << c.name << ": y " << y;
            // The clut word is the upper half of the packet's third word, so its bit 6 is bit 22
            // here; nine bits make the row.
            rows[(size_t)(y - 109) / 19] = (int32_t)(p[2] >> 22 & 0x1FF);
        }
        // Row 2 never has the cursor, so its timer stays 0 and its palette row is the base the
        // other two are measured from. A missing row 0 or 1 leaves -1, which gives a negative
        // difference and fails the comparison.
        ASSERT_NE(rows[2], -1) << c.name;
        EXPECT_EQ((std::vector<int32_t>{rows[0] - rows[2], rows[1] - rows[2], 0}), c.frames) << c.name;
        heap_objects.task_kill(child());
        child() = nullptr;
    }
}

// Puts the whole command list where the base fixture has a bare cursor. The list's work area holds
// its cursor in word 0 and the six row windows in words 1 to 6, which row() and cursor() rely on.
class BattleCommandList : public BattleCursor {
protected:
    // The status is written before the list is made, and one frame is run so that the caller meets
    // a list already in state 1. The result must read as open at once, before that frame.
    battle_command* open(int32_t start_row, uint8_t status) {
        battle_slot(BATTLE_SIDE_PARTY, 0)->status = status;
        task_object* list = battle_command_new(start_row, &result);
        EXPECT_EQ(result, BATTLE_MENU_OPEN);
        child() = list;
        frame();
        return (battle_command*)list;
    }
    const message_window* row(int32_t i) { return (const message_window*)((task_object**)child()->work)[1 + i]; }
    battle_cursor* cursor() { return (battle_cursor*)((task_object**)child()->work)[0]; }
    // The child word may already be null when the list has ended by itself.
    void close() {
        if (child()) heap_objects.task_kill(child());
        child() = nullptr;
    }

    // The list is given this address and writes the accepted row here in a later frame, so it has
    // to outlive the list; until then it holds BATTLE_MENU_OPEN.
    int32_t result = 0;
};

// Palette row 7 is the grey and 0 the normal colour. The texts are checked under each status too,
// as greying must not change them.
TEST_F(BattleCommandList, ShowsTheSixCommandTextsGreyedByStatus) {
    struct {
        const char* name;
        uint8_t status;
        std::vector<int32_t> colours; // rows 0 to 5
    } cases[] = {
        {"no status", 0, {0, 0, 0, 0, 0, 0}},
        {"status bit 3 greys rows 0 to 2", BATTLE_STATUS_12, {7, 7, 7, 0, 0, 0}},
        {"status bit 5 greys row 2", BATTLE_STATUS_17, {0, 0, 7, 0, 0, 0}},
        {"other bits grey nothing", BATTLE_STATUS_9 | BATTLE_STATUS_16, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        open(0, c.status);
        std::vector<int32_t> colours;
        for (int32_t i = 0; i < 6; i++) {
            EXPECT_EQ(battle_caption_texts(child(), 1 + i, 1)[0], "M" + std::to_string(1 + i)) << c.name;
            colours.push_back(row(i)->palette_row);
        }
        EXPECT_EQ(colours, c.colours) << c.name;
        close();
    }
}

// A refused row differs from an accepted one in the result, the list's state and the cursor's done
// flag, but not in the sound.
TEST_F(BattleCommandList, AcceptsTheRowsTheFightersStatusAllows) {
    struct {
        const char* name;
        uint8_t status;
        int32_t row;
        bool accepted;
    } cases[] = {
        {"row 0", 0, 0, true},
        {"row 2", 0, 2, true},
        {"row 5", 0, 5, true},
        {"bit 3 refuses row 0", BATTLE_STATUS_12, 0, false},
        {"bit 3 refuses row 2", BATTLE_STATUS_12, 2, false},
        {"bit 3 accepts row 3", BATTLE_STATUS_12, 3, true},
        {"bit 3 accepts row 5", BATTLE_STATUS_12, 5, true},
        {"bit 5 refuses row 2", BATTLE_STATUS_17, 2, false},
        {"bit 5 accepts row 1", BATTLE_STATUS_17, 1, true},
        {"bit 5 accepts row 3", BATTLE_STATUS_17, 3, true},
    };
    for (const auto& c : cases) {
        open(c.row, c.status);
        recorded_sounds().clear();
        frame(CIRCLE);
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{CONFIRM}) << c.name << ": the confirm sound either way";
        EXPECT_EQ(result, c.accepted ? c.row : BATTLE_MENU_OPEN) << c.name;
        // An accepted list is marked as ended but still hangs under the root in this frame, so its
        // state and cursor can be read.
        EXPECT_EQ(child()->state, c.accepted ? TASK_STATE_END : 1) << c.name;
        EXPECT_EQ(cursor()->done, c.accepted ? 1 : 0) << c.name;
        close();
    }
}

TEST_F(BattleCommandList, OpensOnItsStartRowAndHasNoCancel) {
    open(4, 0);
    EXPECT_EQ(cursor()->row, 4);
    recorded_sounds().clear();
    for (int32_t n = 0; n < 3; n++) frame(CROSS);
    EXPECT_EQ(result, BATTLE_MENU_OPEN);
    EXPECT_EQ(child()->state, 1);
    EXPECT_TRUE(recorded_sounds().empty());
}

// The list handles CIRCLE before its cursor handles DOWN. In the other order the cursor would
// stand on row 2 and a move sound would be recorded too.
TEST_F(BattleCommandList, AnAcceptedRowStopsTheCursorInTheSameFrame) {
    open(1, 0);
    recorded_sounds().clear();
    frame(CIRCLE | DOWN);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(cursor()->row, 1);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{CONFIRM});
    frame();
    EXPECT_EQ(child(), nullptr) << "the list ends, its cursor with it";
    EXPECT_EQ(gfx_module.vsync_hook, nullptr);
}

}} // namespace
