// The deck editor: STCRDDEK in the game's overlay table, the top screen's deck choice and
// sub-menu, its leaving fade and map change, the rows reopening after a sub-screen, and the
// kind counts of the three saved decks, on synthetic card data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/card_fixtures.h"
#include "game/overlay_functions.h"
#include "game/sound_recorder.h"
#include "port/game/patches.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "src/cardgame/cardgame_80095E58.h"
#include "src/main/fade.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/stcrddek/stcrddek_800831F0.h"
#include "src/stcrddek/stcrddek_800835D8.h"
#include "src/stcrddek/stcrddek_8008397C.h"
#include "src/stcrddek/stcrddek_80086664.h"
#include "src/stcrddek/stcrddek_80088B34.h"
#include "src/screens/keyboard.h"
#include "src/screens/scroll_bar.h"
#include "src/screens/slide.h"
#include "support/keyboard_grids.h"
#include "support/picture_builder.h"
#include "src/main/gfx.h"

namespace { namespace QLM_UNIT {

// Every console address of the deck editor's functions.
const overlay_function deck_editor_functions[] = {
    {0x800831F0, fn(stcrddek_scene)},     {0x800832E8, fn(stcrddek_entry)},     {0x80083314, fn(fade_start)},
    {0x8008339C, fn(fade_draw)},          {0x800834E0, fn(fade_task)},          {0x80083594, fn(stcrddek_fade_new)},
    {0x80086664, fn(stcrddek_80086664)},  {0x8008666C, fn(stcrddek_8008666C)},  {0x800866A8, fn(stcrddek_800866A8)},
    {0x8008671C, fn(stcrddek_8008671C)},  {0x800867A0, fn(stcrddek_800867A0)},  {0x80088B34, fn(deck_edit_text)},
    {0x80088D24, fn(deck_edit_show_row)}, {0x80088E74, fn(deck_edit_draw)},     {0x8008924C, fn(deck_count_kinds)},
    {0x80089354, fn(deck_edit_step)},     {0x80089E98, fn(deck_edit_task)},     {0x8008A0B8, fn(deck_edit_new)},
    {0x8008A100, fn(stcrddek_load_files)}, {0x8008A21C, fn(stcrddek_files_pending)},
    {0x8008A2D8, fn(window_anim_start)},  {0x8008A36C, fn(window_anim_step)},
    // The deck list screen and its card grid.
    {0x800835D8, fn(deck_card_draw)},     {0x800837B4, fn(deck_card_advance)}, {0x800838C4, fn(deck_card_task)},
    {0x80083934, fn(deck_card_new)},      {0x8008397C, fn(deck_list_text)},    {0x80083D28, fn(deck_list_deck_info)},
    {0x80084278, fn(deck_list_rows_show)}, {0x80084440, fn(deck_list_card_info)}, {0x800847C0, fn(deck_list_rebuild)},
    {0x80084890, fn(deck_list_draw)},     {0x80085210, fn(deck_list_step)},    {0x80086574, fn(deck_list_task)},
    {0x8008660C, fn(deck_list_new)},
    // The shared scroll bar and slide.
    {0x80088874, fn(scrollbar_set_frame)}, {0x80088880, fn(scrollbar_set_range)}, {0x80088894, fn(scrollbar_set_count)},
    {0x800888A8, fn(scrollbar_set_pos)},  {0x800888B0, fn(scrollbar_task)},     {0x80088AC8, fn(stcrddek_scrollbar_new)},
    {0x8008A3D8, fn(slide_start)},        {0x8008A418, fn(slide_step)},
    // The shared keyboard.
    {0x800868E8, fn(keyboard_text)},      {0x80086AD8, fn(keyboard_windows)},   {0x80086E04, fn(keyboard_draw)},
    {0x80087788, fn(keyboard_input)},     {0x800884E8, fn(keyboard_task)},      {0x80088628, fn(keyboard_set_mode)},
    {0x80088634, fn(keyboard_set_text)},  {0x800886C8, fn(keyboard_take_text)}, {0x800887C8, fn(keyboard_finish)},
    {0x800887D4, fn(stcrddek_keyboard_new)},
};

// One bit per button, so a row can combine them: UP | DOWN stands for both pressed in the same
// frame.
enum : uint16_t { UP = 1 << 4, DOWN = 1 << 6, CONFIRM = 1 << 13, CANCEL = 1 << 14 };
// Ids as the sound recorder lists them. The tests compare whole lists, so a missing, extra or
// reordered sound fails.
enum : uint32_t {
    SOUND_DECK_MOVE = 0x4001B,
    SOUND_DECK_CONFIRM = 0x4001C,
    SOUND_CANCEL = 0x800450BD,
    SOUND_ITEM_MOVE = 0x8004513E,
    SOUND_OPEN = 0x40019,
    SOUND_CLOSE = 0x4001A,
};
// PREVIOUS_MAP must differ from 0, since the cancel test takes a pending map of 0 to mean that no
// map change was asked for yet.
enum : int32_t { PREVIOUS_MAP = 0x0123, SCENE_PARAM = 5, NORMAL = 0, FAST = 1, CARDGAME_FILE = 353 };

// Cards 1 to 6 are of kinds 1 to 6, card 7 has the kind byte 9, card 70 (in the second file)
// is of kind 3 and card 316 (past the editor's tables) of kind 1.
const std::vector<std::pair<int32_t, card_data_bytes>> cards = {{1, {1}}, {2, {2}}, {3, {3}},  {4, {4}},
                                                                {5, {5}}, {6, {6}}, {7, {9}}, {70, {3}},
                                                                {316, {1}}};

// A deck of the given numbers, the rest of its 40 slots 0.
void save_deck(int32_t d, const std::vector<int16_t>& numbers, const char* name = "") {
    // Overwrites the whole deck in the game state. A running editor shows new counts only after
    // its next recount.
    gamestate_deck& deck = gamestate_data.decks[d];
    memset(&deck, 0, sizeof deck);
    // strncpy fills the rest of the name with zeros but writes no end when the name takes up the
    // whole field.
    strncpy(deck.name, name, sizeof deck.name);
    // Numbers past the 40th are dropped; a shorter list leaves the remaining slots at the 0 that
    // memset put there.
    for (size_t i = 0; i < numbers.size() && i < GAMESTATE_DECK_CARDS; i++) deck.cards[i] = numbers[i];
}

// n copies of a card number.
std::vector<int16_t> copies(int16_t number, int32_t n) { return std::vector<int16_t>((size_t)n, number); }
// Takes the left side by value and appends to that copy, so a chain of copies() joins up in the
// written order without changing its operands.
std::vector<int16_t> operator+(std::vector<int16_t> a, const std::vector<int16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 40 cards: 10 of kind 1, 8 of kind 2, 7 of kind 3 (one of them card 70), 6, 5 and 4 of kinds
// 4 to 6.
std::vector<int16_t> forty() {
    // The counts add up to 40: 10 + 8 + 6 + 1 + 6 + 5 + 4. Card 70 makes the seventh of kind 3, so
    // a count that missed the second card file would show 6 there.
    return copies(1, 10) + copies(2, 8) + copies(3, 6) + copies(70, 1) + copies(4, 6) + copies(5, 5) + copies(6, 4);
}

// Reads the window's first text by its stored length, not up to a zero byte. A window without text
// data gives an empty string, so a comparison fails instead of reading through null.
std::string text_of(const message_window* w) {
    const message_text& t = w->texts[0];
    return t.data ? std::string((const char*)t.data, (size_t)t.length) : std::string();
}

// Resets the state before and after the test without starting the stage: the address lookup needs
// no running editor.
class DeckEditorOverlay : public ::testing::Test {
protected:
    void SetUp() override { deck_editor_power_on(); }
    void TearDown() override { deck_editor_power_on(); }
};

TEST_F(DeckEditorOverlay, EveryDeckEditorAddressResolvesWhileStcrddekIsCurrent) {
    expect_overlay_functions("STCRDDEK", deck_editor_functions);
}

// Runs the stage frame by frame on three saved decks that differ in name and counts, so a row
// showing the wrong deck is noticed. A test calls start() first, then drives the editor with
// frame() and reads its record and windows.
class DeckEditor : public ::testing::Test {
protected:
    // The reset comes first because what follows fills the game state it would clear. The cancel
    // test also calls this itself for each of its rows, so it has to work more than once in one
    // test.
    void SetUp() override {
        deck_editor_power_on();
        deck_editor_files_serve(cards);
        patches.fast_transitions_speed = NORMAL;
        gamestate_data.previous_map = PREVIOUS_MAP;
        gamestate_data.scene_param = SCENE_PARAM;
        gamestate_data.pending_map = 0;
        save_deck(0, forty(), "ZERO");
        save_deck(1, copies(1, 40), "ONE");
        save_deck(2, copies(6, 40), "TWO");
        sound_recorder_install();
    }
    // The speed goes back to normal here so that a row run with fast transitions does not change
    // the timing of a later test.
    void TearDown() override {
        patches.fast_transitions_speed = NORMAL;
        deck_editor_power_on();
    }

    // Starts the stage and runs it until the deck choice takes the pad.
    void start() {
        // The entry function returns the root task, and the editor appears below it while frames
        // run. That is why the loop asks for editor() before it reads a state.
        root = stcrddek_entry();
        // The limit of 200 frames turns a stage that gets stuck into a failed assertion instead of
        // an endless loop.
        for (int32_t n = 0; n < 200 && !(editor() && editor()->task.state == 1 && editor()->task.substate == 4); n++)
            frame();
        // A failed ASSERT in a helper returns from the helper alone; the calling test goes on with
        // its next statement.
        ASSERT_NE(editor(), nullptr);
        ASSERT_EQ(editor()->task.substate, 4);
        // Sounds of the opening are dropped, so a test's expected list begins with its own first
        // button.
        recorded_sounds().clear();
    }
    // Opens the sub-menu on the deck under the cursor and runs it until it takes the pad.
    void open_submenu() {
        // Needs the editor in the deck choice (substate 4), where start() leaves it. Confirm is
        // pressed for one frame, then frames without buttons run until substate 13.
        frame(CONFIRM);
        for (int32_t n = 0; n < 100 && editor()->task.substate != 13; n++) frame();
        ASSERT_EQ(editor()->task.substate, 13);
        recorded_sounds().clear();
    }
    // Runs one frame with the given pad state and keeps the root the call returns. The three masks
    // are separate: a button in held but not in pressed is one that went down earlier.
    void frame(uint16_t pressed = 0, uint16_t held = 0, uint16_t repeat = 0) {
        root = card_screen_frame(root, pressed, held, repeat);
    }
    // Looks the editor up again on each call, since its record goes away when the top screen ends.
    // The result is null without a root or with place 0 empty.
    deck_edit_record* editor() { return root ? (deck_edit_record*)place(root, 0) : nullptr; }
    // Needs a live editor, as editor() is used without a check. The cast is unchecked too, so n
    // must be a place that holds a message window.
    message_window* window(int32_t n) { return (message_window*)place(&editor()->task, n); }
    // Place of deck d's name window; its count window of kind k (1 to 6) is k places further.
    static int32_t row_place(int32_t d) { return DECK_EDIT_PLACE_ROWS + DECK_EDIT_ROW_PLACES * d; }

    // Null until start() runs, and replaced by each frame() after that.
    task_object* root = nullptr;
};

// Deck ONE holds 40 copies of card 1 and deck TWO 40 of card 6, so their counts sit at opposite
// ends of the row and a reversed order of kinds would show.
TEST_F(DeckEditor, TheRowsShowTheDecksNamesAndKindCounts) {
    start();
    struct {
        int32_t deck;
        const char* name;
        std::vector<int32_t> counts;
    } rows[] = {
        {0, "ZERO", {10, 8, 7, 6, 5, 4}},
        {1, "ONE", {40, 0, 0, 0, 0, 0}},
        {2, "TWO", {0, 0, 0, 0, 0, 40}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(text_of(window(row_place(r.deck))), r.name) << r.deck;
        EXPECT_EQ(window(row_place(r.deck))->visible, 1) << r.deck;
        for (int32_t k = 0; k < DECK_EDIT_KINDS; k++) {
            // The name window comes first in a row's places, hence the 1 added: k = 0 is the
            // window of kind 1.
            message_window* count = window(row_place(r.deck) + 1 + k);
            EXPECT_EQ(text_of(count), num(r.counts[(size_t)k])) << "deck " << r.deck << " kind " << k + 1;
            EXPECT_EQ(count->visible, 1) << "deck " << r.deck << " kind " << k + 1;
        }
    }
    EXPECT_EQ(text_of(window(DECK_EDIT_PLACE_HELP)), "T25");
}

// The name is checked twice, as deck_edit_read_name returns it and as the opened row shows it.
TEST_F(DeckEditor, ANameIsReadUpToItsFirstZeroOrItsTwentyTwoBytes) {
    struct {
        const char* what;
        std::string stored; // the 22 name bytes, the rest 0
        std::string shown;
    } rows[] = {
        {"a name ended by 0", "ABC", "ABC"},
        {"a name of all 22 bytes", std::string(22, 'N'), std::string(22, 'N')},
    };
    // The stage is started once per row, so the reset and the card files are repeated here. The
    // fixture's own setup covers just the first start.
    for (const auto& r : rows) {
        deck_editor_power_on();
        deck_editor_files_serve(cards);
        save_deck(0, {1, 1, 1});
        // Copies the stored bytes without adding an end. "ABC" is ended by the zeros save_deck
        // left; the 22 letters fill the field to its last byte.
        memcpy(gamestate_data.decks[0].name, r.stored.data(), r.stored.size());
        // The card numbers right behind the name read as more text if the name had no end.
        EXPECT_EQ(std::string((const char*)deck_edit_read_name(0).bytes), r.shown) << r.what;
        start();
        EXPECT_EQ(text_of(window(row_place(0))), r.shown) << r.what;
    }
}

// Calls the draw function directly with chosen field values instead of running frames, so a single
// step of the drift or the blink can be checked.
TEST_F(DeckEditor, TheBackgroundDriftsEverySecondFrameAndTheHighlightBlinksUntilChosen) {
    start();
    deck_edit_record* e = editor();
    gfx_layer* layer = gfx_module.gfx_find_layer(DECK_EDIT_LAYER_KEY);
    // Empties the layer's ordering table and rewinds the packet pointer before drawing. Without
    // this, sprites of earlier draws would still be found and the checks for exactly one sprite
    // would fail.
    auto draw = [&] {
        layer->clear_ot(layer);
        gfx_module.gfx_set_packet_ptr(gfx_module.buffers[gfx_module.drawing_index]);
        deck_edit_draw(e);
    };
    // The scroll moves on a draw that finds half_step at 1, before the background is placed: 10 is
    // drawn at 11. From 95 it wraps to 0. With half_step 0 it stays.
    struct {
        int32_t scroll, half_step;
        int32_t drawn_at; // x and y of the background
        int32_t scroll_after;
    } drift[] = {{10, 0, 10, 10}, {10, 1, 11, 11}, {95, 1, 0, 0}, {0, 0, 0, 0}};
    for (const auto& r : drift) {
        e->scroll = r.scroll;
        e->half_step = r.half_step;
        draw();
        std::vector<deck_editor_sprite> d = deck_editor_sprites_at(7);
        ASSERT_EQ(d.size(), 1u) << r.scroll << " " << r.half_step;
        EXPECT_EQ(d[0].frame, 8) << r.scroll << " " << r.half_step;
        EXPECT_EQ(d[0].x, r.drawn_at) << r.scroll << " " << r.half_step;
        EXPECT_EQ(d[0].y, r.drawn_at) << r.scroll << " " << r.half_step;
        EXPECT_EQ(e->scroll, r.scroll_after) << r.scroll << " " << r.half_step;
        // The draw flips half_step between 0 and 1, which is what makes the drift take place on
        // alternate draws.
        EXPECT_EQ(e->half_step, 1 - r.half_step) << r.scroll << " " << r.half_step;
    }
    // Deck 2's highlight: frame 66 stepping through the palette rows while the deck is chosen,
    // frame 68 on a fixed row while the sub-menu is open.
    e->deck_cursor = 2;
    // The blink steps when the clock is more than 4 past blink_clock, so both start at 0 to make
    // the distances below exact.
    gfx_module.clock = 0;
    e->blink_clock = 0;
    e->blink_step = 15;
    std::vector<deck_editor_sprite> seen;
    // At 4 the distance is 4 and step 15 stays. At 5 it wraps to 0 and the count restarts from 5.
    // At 9 the distance is 4 again, and at 10 the step becomes 1.
    for (int32_t clock : {4, 5, 9, 10}) {
        gfx_module.clock = clock;
        draw();
        std::vector<deck_editor_sprite> d = deck_editor_sprites_at(5);
        ASSERT_EQ(d.size(), 1u) << clock;
        seen.push_back(d[0]);
    }
    EXPECT_EQ(seen[0].frame, 66);
    EXPECT_EQ(seen[0].x, 23);
    EXPECT_EQ(seen[0].y, 170);
    EXPECT_NE(seen[1].clut, seen[0].clut) << "past 4 units the step wraps from 15 to 0";
    EXPECT_EQ(seen[2].clut, seen[1].clut) << "4 units after the step are not more than 4";
    EXPECT_NE(seen[3].clut, seen[2].clut) << "5 units are";
    EXPECT_EQ(e->blink_step, 1);
    // Set by hand: the draw chooses the highlight's frame from this field, so the sub-menu need
    // not be opened.
    e->in_submenu = 1;
    draw();
    std::vector<deck_editor_sprite> chosen = deck_editor_sprites_at(5);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].frame, 68);
    EXPECT_EQ(chosen[0].y, 170);
}

// A move needs a fresh press or a repeat pulse; holding the button between pulses does nothing. At
// either end the cursor neither wraps nor makes a sound.
TEST_F(DeckEditor, TheDeckCursorStopsAtTheEndsSilentlyAndRepeatsWhileHeld) {
    struct {
        const char* what;
        int32_t from;
        uint16_t pressed, held, repeat;
        int32_t to;
        std::vector<uint32_t> sounds;
    } rows[] = {
        {"up on deck 0", 0, UP, 0, 0, 0, {}},
        {"down on deck 2", 2, DOWN, 0, 0, 2, {}},
        {"down on deck 0", 0, DOWN, 0, 0, 1, {SOUND_DECK_MOVE}},
        {"up on deck 2", 2, UP, 0, 0, 1, {SOUND_DECK_MOVE}},
        {"up held with a repeat pulse", 1, 0, UP, UP, 0, {SOUND_DECK_MOVE}},
        {"down held with a repeat pulse", 1, 0, DOWN, DOWN, 2, {SOUND_DECK_MOVE}},
        {"down held between pulses", 1, 0, DOWN, 0, 1, {}},
        {"up and down together: up", 1, UP | DOWN, 0, 0, 0, {SOUND_DECK_MOVE}},
    };
    start();
    for (const auto& r : rows) {
        // The cursor is placed directly and the sounds are cleared, so no row depends on where the
        // one before it ended.
        editor()->deck_cursor = r.from;
        recorded_sounds().clear();
        frame(r.pressed, r.held, r.repeat);
        EXPECT_EQ(editor()->deck_cursor, r.to) << r.what;
        EXPECT_EQ(recorded_sounds(), r.sounds) << r.what;
        // None of the moves may leave the deck choice, or the next row would be run in another
        // substate.
        EXPECT_EQ(editor()->task.substate, 4) << r.what;
    }
}

// Unlike the deck cursor, the sub-menu ignores repeat pulses: the last two rows hold a button with
// a pulse and expect no move.
TEST_F(DeckEditor, TheSubMenuMovesOnPressesOnly) {
    struct {
        const char* what;
        int32_t from;
        uint16_t pressed, held, repeat;
        int32_t to;
        std::vector<uint32_t> sounds;
    } rows[] = {
        {"down on item 0", 0, DOWN, 0, 0, 1, {SOUND_ITEM_MOVE}},
        {"up on item 1", 1, UP, 0, 0, 0, {SOUND_ITEM_MOVE}},
        {"up on item 0", 0, UP, 0, 0, 0, {}},
        {"down on item 1", 1, DOWN, 0, 0, 1, {}},
        {"down held with a repeat pulse", 0, 0, DOWN, DOWN, 0, {}},
        {"up held with a repeat pulse", 1, 0, UP, UP, 1, {}},
    };
    start();
    open_submenu();
    auto* cursor = (message_cursor*)place(&editor()->task, DECK_EDIT_PLACE_CURSOR);
    EXPECT_EQ(cursor->visible, 1);
    EXPECT_EQ(text_of(window(DECK_EDIT_PLACE_ITEMS)), "T26");
    EXPECT_EQ(text_of(window(DECK_EDIT_PLACE_ITEMS + 1)), "T27");
    for (const auto& r : rows) {
        editor()->choice = r.from;
        // Choice and cursor are separate state, so both are set. Items are 14 apart from y = 35,
        // which puts item 1 at 49; a row without a move must find the cursor still there.
        cursor->cursor_set_position(cursor, 154, 35 + 14 * r.from);
        recorded_sounds().clear();
        frame(r.pressed, r.held, r.repeat);
        EXPECT_EQ(editor()->choice, r.to) << r.what;
        EXPECT_EQ(cursor->y, 35 + 14 * r.to) << r.what;
        EXPECT_EQ(recorded_sounds(), r.sounds) << r.what;
        EXPECT_EQ(editor()->task.substate, 13) << r.what;
    }
}

// The cursor is moved to deck 1 first, because a reset to deck 0 on the way back would otherwise
// go unnoticed.
TEST_F(DeckEditor, CancelInTheSubMenuGoesBackToTheDeckChoice) {
    start();
    frame(DOWN);
    open_submenu();
    frame(CANCEL);
    for (int32_t n = 0; n < 100 && editor()->task.substate != 4; n++) frame();
    ASSERT_EQ(editor()->task.substate, 4);
    // The order counts: the cancel sound, then one closing and one opening sound.
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>({SOUND_CANCEL, SOUND_CLOSE, SOUND_OPEN}));
    EXPECT_EQ(editor()->deck_cursor, 1);
    EXPECT_EQ(editor()->in_submenu, 0);
    EXPECT_EQ(text_of(window(DECK_EDIT_PLACE_HELP)), "T25");
    EXPECT_EQ(window(DECK_EDIT_PLACE_HELP)->visible, 1);
    EXPECT_EQ(window(DECK_EDIT_PLACE_ITEMS)->visible, 0);
    EXPECT_EQ(editor()->anims[DECK_EDIT_ANIM_MENU].value, 0);
}

TEST_F(DeckEditor, CancelFadesOutAndLeavesToThePreviousMapWithItsSceneParameter) {
    struct {
        const char* what;
        int32_t setting;
        int32_t dark_at, done_at; // frames of the fade, its first the one after the cancel
    } rows[] = {
        {"at the normal speed", NORMAL, 10, 11},
        {"with fast transitions", FAST, 5, 6},
    };
    for (const auto& r : rows) {
        // Setup and teardown are called by hand around each row, in addition to the calls gtest
        // makes around the test. The speed is set afterwards because SetUp puts it back to normal.
        SetUp();
        patches.fast_transitions_speed = r.setting;
        start();
        frame(CANCEL);
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>({SOUND_CANCEL})) << r.what;
        // The fade is not there yet in the frame that reads the button. It appears in the next
        // one, which the loop below counts as frame 1.
        EXPECT_EQ(place(&editor()->task, DECK_EDIT_PLACE_FADE), nullptr) << r.what;
        int32_t dark_at = -1, done_at = -1;
        fade_task_record* fade = nullptr;
        // Records the first frame at full darkness and the first in the done state. The fade is
        // done one frame after it is dark: 10 and 11 normally, 5 and 6 when fast.
        for (int32_t n = 1; n <= 30 && done_at < 0; n++) {
            frame();
            fade = (fade_task_record*)place(&editor()->task, DECK_EDIT_PLACE_FADE);
            ASSERT_NE(fade, nullptr) << r.what;
            if (dark_at < 0 && fade->level == FADE_LEVEL_FULL) dark_at = n;
            if (fade->task.state == FADE_DONE) done_at = n;
        }
        EXPECT_EQ(dark_at, r.dark_at) << r.what;
        EXPECT_EQ(done_at, r.done_at) << r.what;
        EXPECT_EQ(fade->layer_key, 4096) << r.what;
        EXPECT_EQ(fade->ot_entry, 0) << r.what;
        // The windows stay open under the fade.
        for (int32_t a = DECK_EDIT_ANIM_ROW0; a < DECK_EDIT_ANIMS; a++)
            EXPECT_EQ(editor()->anims[a].value, WINDOW_ANIM_OPEN) << r.what << " row " << a - DECK_EDIT_ANIM_ROW0;
        // A finished fade alone asks for no map; the request has to follow within the next five
        // frames.
        EXPECT_EQ(gamestate_data.pending_map, 0) << r.what;
        for (int32_t n = 0; n < 5 && gamestate_data.pending_map == 0; n++) frame();
        EXPECT_EQ(gamestate_data.pending_map, PREVIOUS_MAP) << r.what;
        EXPECT_EQ(gamestate_data.scene_param, SCENE_PARAM) << r.what;
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>({SOUND_CANCEL})) << r.what << ": no window closed";
        EXPECT_EQ(editor(), nullptr) << r.what << ": the top screen has ended";
        TearDown();
    }
}

// Goes into the deck list and back. The rows must close before the list runs, then open in order
// with counts taken from the deck as it is now stored.
TEST_F(DeckEditor, AfterEditingTheRowsOpenAgainOneByOneWithRecountedKinds) {
    start();
    frame(DOWN);
    open_submenu();
    // The sub-menu opens on item 0, which leads to the deck list; the rename test goes down to
    // item 1 for the keyboard.
    frame(CONFIRM);
    for (int32_t n = 0; n < 100 && editor()->task.state != 2; n++) frame();
    ASSERT_EQ(editor()->task.state, 2);
    auto* list = (deck_list_record*)place(&editor()->task, DECK_EDIT_PLACE_SUBSCREEN);
    ASSERT_NE(list, nullptr);
    // The sub-screen place can hold the deck list or the keyboard, so the task function tells that
    // the cast above fits.
    EXPECT_EQ(list->task.main_fn, deck_list_task);
    EXPECT_EQ(list->deck, 1);
    for (int32_t d = 0; d < DECK_EDIT_DECKS; d++) {
        EXPECT_EQ(editor()->anims[DECK_EDIT_ANIM_ROW0 + d].value, 0) << d;
        EXPECT_EQ(window(row_place(d))->visible, 0) << d;
    }
    // What the deck list stores: deck 1 now holds 20 cards of kind 2. Then the list is left.
    save_deck(1, copies(1, 20) + copies(2, 20), "ONE");
    // The list takes the pad in substate 5; a cancel sent before that could be lost.
    for (int32_t n = 0; n < 100 && list->task.substate != 5; n++) frame();
    ASSERT_EQ(list->task.substate, 5);
    frame(CANCEL);
    // The frame in which each row became open, from the first frame after the list ended.
    int32_t opened[3] = {-1, -1, -1};
    // Waits for the deck choice and notes for each row the first frame in which it is open; -1
    // means not yet.
    for (int32_t n = 0; n < 100 && editor()->task.substate != 4; n++) {
        frame();
        for (int32_t d = 0; d < 3; d++)
            if (opened[d] < 0 && editor()->anims[DECK_EDIT_ANIM_ROW0 + d].value == WINDOW_ANIM_OPEN) opened[d] = n;
    }
    ASSERT_EQ(editor()->task.substate, 4);
    EXPECT_LT(opened[0], opened[1]);
    EXPECT_LT(opened[1], opened[2]);
    // A row opens in 11 steps of 409 once the row before it is open.
    EXPECT_EQ(opened[1] - opened[0], 11);
    // The gaps are checked rather than fixed frame numbers, so the time the list needs to end does
    // not matter.
    EXPECT_EQ(opened[2] - opened[1], 11);
    // Deck 1 had 40 cards of kind 1 and none of kind 2, so counts kept from before the edit would
    // read 40 and 0 here.
    EXPECT_EQ(text_of(window(row_place(1) + 1)), num(20));
    EXPECT_EQ(text_of(window(row_place(1) + 2)), num(20));
    EXPECT_EQ(editor()->kind_counts[1][0], 20);
    EXPECT_EQ(editor()->kind_counts[1][1], 20);
    EXPECT_EQ(editor()->deck_cursor, 1) << "the cursor stays on the edited deck";
}

TEST_F(DeckEditor, ARenamedDeckKeepsTheTypedNameAndTheCardBattleShowsIt) {
    // With language 1 the keyboard's one page is grid page 2, whose row 0 types codes 6, 7, 8,
    // 4 and 5 (tests/support/keyboard_grids.h); the tiny font maps codes 4 to 8 to two-byte
    // characters and the full-width blank to code 9. Typing starts at the name's first place.
    enum : uint16_t { START = 1 << 3, RIGHT = 1 << 5 };
    // n characters of the font's extended set, two bytes each.
    auto two_byte = [](size_t n) {
        // Each character is a pair of bytes, so n characters make 2n bytes: ten take up 20 of the
        // name's 22.
        std::string s;
        for (size_t i = 0; i < n; i++) s += "\x01\x01";
        return s;
    };
    // The keyboard starts on the cell for code 6, so a confirm turns 4, 5 into 6, 5. One step
    // right is code 7. Ten confirms without a move give ten times code 6. An empty list of presses
    // still stores the name again, which shows the cut to ten characters.
    struct {
        const char* what;
        std::string old_name; // the 22 stored bytes, the rest 0
        std::vector<uint16_t> presses;
        std::string shown;
    } rows[] = {
        {"a character typed over the first", "\x04\x05", {CONFIRM}, "\x06\x05"},
        {"the first character erased: the leading blank is skipped", "\x04\x05", {CANCEL}, "\x05"},
        {"two characters typed over one", "\x04", {CONFIRM, RIGHT, CONFIRM}, "\x06\x07"},
        {"ten characters typed into an empty name", "", std::vector<uint16_t>(10, CONFIRM), std::string(10, '\x06')},
        {"an unended old name of 22 bytes is cut to ten characters", std::string(22, '\x05'), {},
         std::string(10, '\x05')},
        {"ten two-byte characters fill 20 bytes: the old name's last two bytes are cleared", two_byte(10) + "\x01\x03",
         {}, two_byte(10)},
    };
    for (const auto& r : rows) {
        deck_editor_power_on();
        records_language = 1;
        tiny_font_install();
        glyph_map_main[9] = {KEYBOARD_SPACE, 9, 0};
        // The end entry has to follow directly behind the entry added for the blank, as it marks
        // where the map stops.
        glyph_map_main[10] = {GLYPH_MAP_END, 0, 0};
        keyboard_grids_fill(&stcrddek_keyboard_grids);
        deck_editor_files_serve(cards);
        sound_recorder_install();
        // Decks 0 and 2 get names and cards of their own, so a rename that writes to the wrong
        // deck shows in the comparisons below.
        save_deck(0, forty(), "\x04");
        save_deck(1, copies(2, 40));
        save_deck(2, copies(3, 40), "\x08");
        memcpy(gamestate_data.decks[1].name, r.old_name.data(), r.old_name.size());
        // Taken before the editor starts, so the whole run, not just the keyboard, has to leave
        // the other two decks unchanged.
        gamestate_deck others[2] = {gamestate_data.decks[0], gamestate_data.decks[2]};
        // From here to the end of the loop body this name hides the card table of the same name,
        // so the files must be served above this line.
        int16_t cards[GAMESTATE_DECK_CARDS];
        memcpy(cards, gamestate_data.decks[1].cards, sizeof cards);

        start();
        frame(DOWN);
        open_submenu();
        frame(DOWN);
        frame(CONFIRM);
        for (int32_t n = 0; n < 100 && editor()->task.state != 2; n++) frame();
        ASSERT_EQ(editor()->task.state, 2) << r.what;
        auto* k = (keyboard*)place(&editor()->task, DECK_EDIT_PLACE_SUBSCREEN);
        ASSERT_NE(k, nullptr) << r.what;
        // The keyboard exists some frames before it accepts buttons; presses sent earlier would
        // not be typed.
        for (int32_t n = 0; n < 40 && !k->input_active; n++) frame();
        ASSERT_EQ(k->input_active, 1) << r.what;
        for (uint16_t button : r.presses) frame(button);
        // After START the next confirm ends the keyboard instead of typing a character, so the two
        // frames must come in this order and after the row's presses.
        frame(START);
        frame(CONFIRM);
        // Read right after the confirming frame, while the record is still in its place. Once the
        // editor is back in the deck choice that place is empty, and k must no longer be used.
        EXPECT_EQ(k->task.substate, KEYBOARD_FINISHED) << r.what;
        for (int32_t n = 0; n < 100 && !(editor()->task.state == 1 && editor()->task.substate == 4); n++) frame();
        ASSERT_EQ(editor()->task.substate, 4) << r.what;
        EXPECT_EQ(place(&editor()->task, DECK_EDIT_PLACE_SUBSCREEN), nullptr) << r.what << ": the keyboard has ended";
        EXPECT_EQ(std::string((const char*)deck_edit_read_name(1).bytes), r.shown) << r.what;
        EXPECT_EQ(text_of(window(row_place(1))), r.shown) << r.what;
        EXPECT_EQ(memcmp(cards, gamestate_data.decks[1].cards, sizeof cards), 0) << r.what << ": the cards stay";
        EXPECT_EQ(memcmp(&others[0], &gamestate_data.decks[0], sizeof others[0]), 0) << r.what << ": deck 0 stays";
        EXPECT_EQ(memcmp(&others[1], &gamestate_data.decks[2], sizeof others[1]), 0) << r.what << ": deck 2 stays";

        // The card battle's deck menu shows the stored name.
        overlay_load(1, CARDGAME_FILE, S32_TO_PTR(ARENA_TIER1_SLOT), nullptr, 0);
        // Built directly, without the battle's own screens around it, to check that another reader
        // of the stored name shows the same text.
        card_menu_panel* panel = card_menu_panel_new(1, 23, 80);
        // The panel creates its windows when its task function runs, so one call by hand is needed
        // before the first pointer in its work area can be read as the name window.
        panel->task.main_fn(&panel->task, panel->task.work);
        auto* name = (message_window*)((task_object**)panel->task.work)[0];
        ASSERT_NE(name, nullptr) << r.what;
        EXPECT_EQ(text_of(name), r.shown) << r.what;
    }
    deck_editor_power_on();
}

// The kind counts of deck 1 as the recount leaves them; decks 0 and 2 hold 40 cards of kind 1.
TEST(DeckEditorKinds, OnlyCardNumbersOneTo314OfKindsOneToSixAreCounted) {
    // The second row holds 40 entries of which 37 count: 400 and 0 are outside the card numbers
    // and card 7 has kind 9. The third row is the same deck without these three and must give the
    // same counts.
    struct {
        const char* what;
        std::vector<int16_t> deck;
        std::vector<int32_t> counts;
    } rows[] = {
        {"forty cards across kinds 1 to 6", forty(), {10, 8, 7, 6, 5, 4}},
        {"entries 400 and 0 and a kind byte of 9 in their place",
         copies(1, 9) + copies(400, 1) + copies(2, 8) + copies(3, 6) + copies(70, 1) + copies(4, 6) + copies(5, 4) +
             copies(0, 1) + copies(6, 3) + copies(7, 1),
         {9, 8, 7, 6, 4, 3}},
        {"the same deck without them",
         copies(1, 9) + copies(2, 8) + copies(3, 6) + copies(70, 1) + copies(4, 6) + copies(5, 4) + copies(6, 3),
         {9, 8, 7, 6, 4, 3}},
        {"card 316 of kind 1 and a negative entry", copies(316, 20) + copies(-3, 20), {0, 0, 0, 0, 0, 0}},
        {"card 314 of kind 2, the last the tables cover", copies(314, 40), {0, 40, 0, 0, 0, 0}},
        {"an empty deck", {}, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& r : rows) {
        deck_editor_power_on();
        // Works on a copy because the shared table is constant and has no card 314. Here that card
        // gets kind 2, which separates the last covered number from card 316 of kind 1, whose 20
        // copies must not count.
        std::vector<std::pair<int32_t, card_data_bytes>> served = cards;
        served.push_back({314, {2}});
        deck_editor_files_serve(served);
        save_deck(0, copies(1, 40));
        save_deck(1, r.deck);
        save_deck(2, copies(1, 40));
        gamestate_deck before = gamestate_data.decks[1];
        // The record is created without starting the stage, and its recount is called directly, so
        // no frames have to run.
        auto* e = (deck_edit_record*)deck_edit_new();
        // Counts left from an earlier count are cleared.
        for (auto& deck : e->kind_counts)
            for (int32_t& c : deck) c = 77;
        e->recount(e);
        for (int32_t k = 0; k < DECK_EDIT_KINDS; k++) {
            EXPECT_EQ(e->kind_counts[1][k], r.counts[(size_t)k]) << r.what << ": kind " << k + 1;
            // The neighbouring decks must come out at 40 of kind 1 in every row, so a skipped
            // entry in deck 1 may not end up in another deck's counts.
            EXPECT_EQ(e->kind_counts[0][k], k == 0 ? 40 : 0) << r.what << ": deck 0 kind " << k + 1;
            EXPECT_EQ(e->kind_counts[2][k], k == 0 ? 40 : 0) << r.what << ": deck 2 kind " << k + 1;
        }
        EXPECT_EQ(memcmp(&before, &gamestate_data.decks[1], sizeof before), 0) << r.what << ": the deck is not rewritten";
    }
    // This test has no fixture, so it resets the state itself for whatever test runs next.
    deck_editor_power_on();
}

}} // namespace
