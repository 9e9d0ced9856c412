// The deck list screen, driven through the pad from the deck editor's sub-menu on synthetic card
// data: the free counts and the list, the grid and list cursors, paging with the scroll bar, the
// 40-card and 4-copy rules, sorting, and the information panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/card_fixtures.h"
#include "game/sound_recorder.h"
#include "src/main/fade.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/records.h"
#include "src/screens/scroll_bar.h"
#include "src/stcrddek/stcrddek_800831F0.h"
#include "src/stcrddek/stcrddek_800835D8.h"
#include "src/stcrddek/stcrddek_8008397C.h"
#include "src/stcrddek/stcrddek_80088B34.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// Bit masks for the pad words that frame() passes on as pressed, held and repeat. Bits combine, so
// RIGHT | DOWN is one frame with both directions down.
enum : uint16_t {
    UP = 1 << 4,
    RIGHT = 1 << 5,
    DOWN = 1 << 6,
    LEFT = 1 << 7,
    PAGE_UP = 1 << 10,
    PAGE_DOWN = 1 << 11,
    SORT = 1 << 12,
    CONFIRM = 1 << 13,
    CANCEL = 1 << 14,
};
enum : uint32_t {
    SOUND_MOVE = 0x4001B,
    SOUND_CONFIRM = 0x4001C,
    SOUND_CANCEL = 0x800450BD,
    SOUND_LIST_MOVE = 0x8004513E,
    SOUND_LIST_CONFIRM = 0x8004503C,
};
// Values of the list screen's task.substate at which the tests stop and look: the grid taking
// input, the list taking input, and the refusal message on screen. They must match the numbers
// deck_list_task uses, or until_substate runs to its limit.
enum : int32_t { GRID_INPUT = 5, LIST_INPUT = 24, REFUSAL_SHOWN = 62 };

using deck_cards = std::vector<int16_t>;

deck_cards copies(int16_t number, int32_t n) { return deck_cards((size_t)n, number); }
// Takes the left side by value, so the caller's vector is untouched and chains such as copies(1,
// 1) + copies(5, 4) + copies(2, 35) build up one 40-entry deck. Being in this namespace and not in
// std, it is found only by code inside the namespace.
deck_cards operator+(deck_cards a, const deck_cards& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Card numbers first to last, one copy each.
deck_cards run_of(int16_t first, int16_t last) {
    deck_cards out;
    for (int16_t n = first; n <= last; n++) out.push_back(n);
    return out;
}

// Clears the whole record before filling it, so a list shorter than a deck leaves entries of 0 at
// its end and one longer than GAMESTATE_DECK_CARDS is cut. Numbers are stored unchecked on purpose
// of the tests that save 400, 0 or -3.
void save_deck(int32_t d, const deck_cards& numbers) {
    gamestate_deck& deck = gamestate_data.decks[d];
    memset(&deck, 0, sizeof deck);
    strcpy(deck.name, "DECK");
    for (size_t i = 0; i < numbers.size() && i < GAMESTATE_DECK_CARDS; i++) deck.cards[i] = numbers[i];
}

// Owned counts: all 0 but the (card number, count) pairs.
void own(const std::vector<std::pair<int32_t, int32_t>>& counts) {
    memset(gamestate_data.cards, 0, sizeof gamestate_data.cards);
    // The counts are signed bytes: a save byte of 0x81 is entered here as -127. The id is used as
    // an index without a check, and a number given twice keeps its last count.
    for (const auto& [id, n] : counts) gamestate_data.cards[id] = (int8_t)n;
}

// One owned copy of each card number first to last.
std::vector<std::pair<int32_t, int32_t>> one_each(int32_t first, int32_t last) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t n = first; n <= last; n++) out.push_back({n, 1});
    return out;
}

// The text's length comes from its own field and not from a terminator. A window without text data
// gives an empty string, which shown() keeps apart from the "-" of a hidden window.
std::string text_of(const message_window* w) {
    const message_text& t = w->texts[0];
    return t.data ? std::string((const char*)t.data, (size_t)t.length) : std::string();
}

// Card n is of kind n mod 6 + 1 with bytes 1, 2 and 5 of 3, 4 and 6 and picture class 0;
// the named cards have their own bytes.
std::vector<std::pair<int32_t, card_data_bytes>> card_data(std::vector<std::pair<int32_t, card_data_bytes>> named = {}) {
    std::vector<std::pair<int32_t, card_data_bytes>> out;
    for (int32_t n = 1; n <= 80; n++) {
        bool own_bytes = false;
        // A card in the named list is skipped here and appended afterwards, so no number up to 80
        // gets two records. Named numbers above 80 are simply added.
        for (const auto& c : named) own_bytes = own_bytes || c.first == n;
        if (!own_bytes) out.push_back({n, {(uint8_t)(n % 6 + 1), 3, 4, 0, 0, 6}});
    }
    out.insert(out.end(), named.begin(), named.end());
    return out;
}

class DeckList : public ::testing::Test {
protected:
    // Tests with a table of rows call SetUp and TearDown again for each row, so every row starts
    // from the same saves. A row's own deck and owned counts go in after SetUp, which would
    // overwrite them, and before open_grid.
    void SetUp() override { reset(card_data()); }
    void TearDown() override { deck_editor_power_on(); }

    // The game on, the editor's files served with the cards' data and names and descriptions
    // for every card number, decks 0 to 2 of cards 1 to 40 and one owned copy of each.
    void reset(const std::vector<std::pair<int32_t, card_data_bytes>>& cards) {
        deck_editor_power_on();
        deck_editor_files_serve(cards, 320);
        sound_recorder_install();
        gamestate_data.previous_map = 0x0123;
        for (int32_t d = 0; d < 3; d++) save_deck(d, run_of(1, 40));
        // With one copy owned and one in the deck, cards 1 to 40 have 1 - 1 = 0 free copies, so
        // the default list is empty. A test that wants n entries owns cards 1 to 40 + n and finds
        // cards 41 onwards listed.
        own(one_each(1, 40));
    }

    // Starts the stage, picks the deck and edit the cards, and runs until the grid takes input.
    void open_grid(int32_t deck = 0) {
        // Replaces the root task of an earlier run. Until this line has run, root may still be the
        // previous row's pointer, so editor(), list() and the window helpers must not be used
        // between SetUp and open_grid.
        root = stcrddek_entry();
        for (int32_t n = 0; n < 200 && !(editor() && editor()->task.state == 1 && editor()->task.substate == 4); n++)
            frame();
        ASSERT_NE(editor(), nullptr);
        // The deck is chosen by writing the cursor directly, with no pad movement. The first
        // confirm picks that deck and the second, once substate 13 is reached, picks the edit
        // entry of the sub-menu.
        editor()->deck_cursor = deck;
        frame(CONFIRM);
        for (int32_t n = 0; n < 100 && editor()->task.substate != 13; n++) frame();
        frame(CONFIRM);
        until_substate(GRID_INPUT);
        ASSERT_NE(list(), nullptr);
        ASSERT_EQ(list()->task.substate, GRID_INPUT);
        // Opening the screen plays sounds of its own; dropping them lets a test compare the
        // recorded list with just the sounds of its own presses.
        recorded_sounds().clear();
    }
    // From the grid, opens the list and runs until it takes input.
    void open_list() {
        frame(CONFIRM);
        until_substate(LIST_INPUT);
        ASSERT_EQ(list()->task.substate, LIST_INPUT);
        recorded_sounds().clear();
    }
    // Runs no frame at all if the substate is already reached, so a wait for the substate a press
    // started from works only when the press itself has left it. Reaching the limit is not
    // reported here; callers assert the substate afterwards.
    void until_substate(int32_t substate, int32_t limit = 300) {
        for (int32_t n = 0; n < limit && !(list() && list()->task.substate == substate); n++) frame();
    }
    // The frame may hand back a different root, which has to replace the old one. The three words
    // are separate: a press sets pressed, while a direction kept down acts through held together
    // with a repeat pulse.
    void frame(uint16_t pressed = 0, uint16_t held = 0, uint16_t repeat = 0) {
        root = card_screen_frame(root, pressed, held, repeat);
    }
    deck_edit_record* editor() { return root ? (deck_edit_record*)place(root, 0) : nullptr; }
    deck_list_record* list() {
        if (!editor()) return nullptr;
        task_object* t = place(&editor()->task, DECK_EDIT_PLACE_SUBSCREEN);
        // The editor's sub-screen place can hold a task other than the list, so the main function
        // is compared before the cast. The result is null before the list screen starts and after
        // it ends.
        return t && t->main_fn == deck_list_task ? (deck_list_record*)t : nullptr;
    }
    // Looks the window up again on each call and needs a running list screen, since list() is
    // dereferenced without a check.
    message_window* window(int32_t n) { return (message_window*)place(&list()->task, n); }
    scrollbar* bar() { return (scrollbar*)place(&list()->task, DECK_LIST_PLACE_SCROLLBAR); }
    // What a window shows: its text, or "-" while hidden.
    std::string shown(int32_t n) { return window(n)->visible ? text_of(window(n)) : "-"; }

    task_object* root = nullptr;
};

// Calls deck_list_rebuild directly, without the fixture or any frames. A card's free count is its
// owned count less its copies in the deck, and cards 1 to 314 with a count above 0 are listed:
// card 5 owned 5 times with 3 in the deck has 2 free and is listed, card 1 with 37 - 37 = 0 is
// not.
TEST(DeckListFreeCounts, TheListHoldsTheCardsWithFreeCopiesInAscendingOrder) {
    struct {
        const char* what;
        deck_cards deck;
        std::vector<std::pair<int32_t, int32_t>> owned;
        std::vector<int16_t> listed;
        std::vector<std::pair<int32_t, int32_t>> free; // (card number, free count)
    } rows[] = {
        {"owned counts minus the deck's copies", copies(1, 37) + copies(5, 3),
         {{1, 37}, {5, 5}, {7, 2}, {314, 1}}, {5, 7, 314}, {{1, 0}, {5, 2}, {7, 2}, {314, 1}, {2, 0}}},
        {"ids 315 and above are never listed, even when owned", copies(1, 40), {{1, 40}, {315, 9}, {316, 9}}, {}, {}},
        {"a deck holding more copies than owned", copies(2, 40), {{2, 3}}, {}, {{2, -37}}},
        {"deck entries 400, 0 and -3 are left out", copies(1, 37) + deck_cards{400, 0, -3}, {{1, 38}, {3, 1}}, {1, 3},
         {{1, 1}, {0, 0}, {3, 1}}},
        {"the same deck without them", copies(1, 37), {{1, 38}, {3, 1}}, {1, 3}, {{1, 1}, {3, 1}}},
        {"an owned count at 0, which is no card number, is not listed", copies(1, 40), {{0, 3}, {1, 41}}, {1},
         {{0, 3}, {1, 1}}},
        {"nothing free", run_of(1, 40), one_each(1, 40), {}, {{1, 0}, {40, 0}}},
        {"an owned count of -127 (save byte 0x81) less two copies stops at -128", copies(9, 2) + copies(1, 38),
         {{1, 38}, {9, -127}, {10, 1}}, {10}, {{9, -128}, {10, 1}}},
        {"an owned count of -128 less forty copies stays at -128", copies(9, 40), {{9, -128}, {10, 2}}, {10},
         {{9, -128}, {10, 2}}},
        {"an owned count of -1 less one copy", copies(9, 1) + copies(1, 39), {{1, 39}, {9, -1}}, {}, {{9, -2}}},
        {"an owned count of 127 less forty copies", copies(314, 40), {{314, 127}}, {314}, {{314, 87}}},
    };
    for (const auto& r : rows) {
        deck_editor_power_on();
        save_deck(1, r.deck);
        own(r.owned);
        gamestate_deck before = gamestate_data.decks[1];
        auto* l = (deck_list_record*)deck_list_new(deck_edit_new(), 1);
        // Entries left from an earlier list are cleared.
        for (int16_t& e : l->list) e = 77;
        // Together with the 77s, a false count shows whether the rebuild starts afresh. The entry
        // just past the new count and the very last entry must both read 0, so a leftover 77 in
        // either place fails the row.
        l->list_count = 99;
        deck_list_rebuild(l);
        ASSERT_EQ(l->list_count, (int32_t)r.listed.size()) << r.what;
        for (size_t i = 0; i < r.listed.size(); i++) EXPECT_EQ(l->list[i], r.listed[i]) << r.what << ": entry " << i;
        EXPECT_EQ(l->list[r.listed.size()], 0) << r.what << ": past the count";
        EXPECT_EQ(l->list[DECK_LIST_IDS - 1], 0) << r.what << ": the last entry";
        for (const auto& [id, n] : r.free) EXPECT_EQ(l->free[id], n) << r.what << ": card " << id;
        EXPECT_EQ(memcmp(&before, &gamestate_data.decks[1], sizeof before), 0) << r.what << ": the deck is not rewritten";
    }
    deck_editor_power_on();
}

// Forty slots in rows of nine make four full rows, 0 to 3, and a row 4 with columns 0 to 3, since
// 4 * 9 + 4 = 40. A move that would leave this shape changes nothing and is silent, and a diagonal
// move plays one sound.
TEST_F(DeckList, TheGridCursorStaysOnTheFortySlots) {
    struct {
        const char* what;
        int32_t column, row;
        uint16_t pressed, held, repeat;
        int32_t to_column, to_row;
        std::vector<uint32_t> sounds;
    } rows[] = {
        {"down in row 3 at column 4 stays", 4, 3, DOWN, 0, 0, 4, 3, {}},
        {"down in row 3 at column 8 stays", 8, 3, DOWN, 0, 0, 8, 3, {}},
        {"down in row 3 at column 3 goes to row 4", 3, 3, DOWN, 0, 0, 3, 4, {SOUND_MOVE}},
        {"down in row 4 stays", 0, 4, DOWN, 0, 0, 0, 4, {}},
        {"right in row 4 stops at column 3", 3, 4, RIGHT, 0, 0, 3, 4, {}},
        {"right in row 3 goes on to column 8", 7, 3, RIGHT, 0, 0, 8, 3, {SOUND_MOVE}},
        {"right at column 8 stays", 8, 0, RIGHT, 0, 0, 8, 0, {}},
        {"left at column 0 stays", 0, 2, LEFT, 0, 0, 0, 2, {}},
        {"up in row 0 stays", 5, 0, UP, 0, 0, 5, 0, {}},
        {"up from row 4", 2, 4, UP, 0, 0, 2, 3, {SOUND_MOVE}},
        {"right held with a repeat pulse", 0, 0, 0, RIGHT, RIGHT, 1, 0, {SOUND_MOVE}},
        {"right held between pulses", 0, 0, 0, RIGHT, 0, 0, 0, {}},
        {"right and down together move both ways", 2, 1, RIGHT | DOWN, 0, 0, 3, 2, {SOUND_MOVE}},
        {"left and right together: left", 2, 1, LEFT | RIGHT, 0, 0, 1, 1, {SOUND_MOVE}},
        {"up and down together: up", 2, 1, UP | DOWN, 0, 0, 2, 0, {SOUND_MOVE}},
    };
    open_grid();
    for (const auto& r : rows) {
        // The cursor is placed by hand, so the rows can share one open screen. That holds because
        // no row leaves the grid's input state, which is asserted at the end of each.
        list()->grid_column = r.column;
        list()->grid_row = r.row;
        recorded_sounds().clear();
        frame(r.pressed, r.held, r.repeat);
        EXPECT_EQ(list()->grid_column, r.to_column) << r.what;
        EXPECT_EQ(list()->grid_row, r.to_row) << r.what;
        EXPECT_EQ(recorded_sounds(), r.sounds) << r.what;
        EXPECT_EQ(list()->task.substate, GRID_INPUT) << r.what;
        // The deck holds cards 1 to 40 in order: the card under the cursor is named.
        EXPECT_EQ(shown(DECK_LIST_PLACE_DECK_CARD), "T" + std::to_string(9 * r.to_row + r.to_column + 1)) << r.what;
    }
}

// The list shows eight entries at a time, so the bar exists from nine entries on and the top stops
// at the count less 8. With 20 entries two pages down end at 12, and one page up from there gives
// 5, a step of 7.
TEST_F(DeckList, PagingAndTheScrollBarFollowTheListLength) {
    struct {
        const char* what;
        int32_t entries;
        std::vector<uint16_t> presses; // each with page up or down only pressed, or both held
        bool bar;
        int32_t top;
        std::vector<uint32_t> sounds;
    } rows[] = {
        {"8 entries: no bar and page down does nothing", 8, {PAGE_DOWN}, false, 0, {}},
        {"9 entries: the bar appears and page down moves the top to 1", 9, {PAGE_DOWN}, true, 1, {SOUND_LIST_MOVE}},
        {"9 entries: a second page down stays at 1", 9, {PAGE_DOWN, PAGE_DOWN}, true, 1, {SOUND_LIST_MOVE}},
        {"20 entries: page down twice", 20, {PAGE_DOWN, PAGE_DOWN}, true, 12, {SOUND_LIST_MOVE, SOUND_LIST_MOVE}},
        {"20 entries: page down twice and page up", 20, {PAGE_DOWN, PAGE_DOWN, PAGE_UP}, true, 5,
         {SOUND_LIST_MOVE, SOUND_LIST_MOVE, SOUND_LIST_MOVE}},
        {"20 entries: page up at the top", 20, {PAGE_UP}, true, 0, {}},
        {"20 entries: both held", 20, {PAGE_UP | PAGE_DOWN}, true, 0, {}},
    };
    for (const auto& r : rows) {
        SetUp();
        own(one_each(1, 40 + r.entries));
        open_grid();
        open_list();
        ASSERT_EQ(list()->list_count, r.entries) << r.what;
        ASSERT_EQ(bar() != nullptr, r.bar) << r.what;
        for (uint16_t p : r.presses) {
            // Both page buttons together are sent as pressed, held and repeating at once, and must
            // cancel out: the top stays at 0 and no sound plays.
            if (p == (PAGE_UP | PAGE_DOWN)) frame(p, p, p);
            else frame(p, 0, p);
        }
        EXPECT_EQ(list()->list_top, r.top) << r.what;
        EXPECT_EQ(list()->list_row, 0) << r.what;
        EXPECT_EQ(recorded_sounds(), r.sounds) << r.what;
        // Card 41 is the first free card, so a top of 12 puts card 53 in the first row. The list
        // cursor stays in row 0, so the card panel names the same card.
        EXPECT_EQ(shown(DECK_LIST_PLACE_ROWS), "T" + std::to_string(41 + r.top)) << r.what << ": the first row";
        EXPECT_EQ(shown(DECK_LIST_PLACE_LIST_CARD), "T" + std::to_string(41 + r.top)) << r.what << ": the list card";
        if (r.bar) {
            EXPECT_EQ(bar()->position, r.top) << r.what;
        }
        TearDown();
    }
}

// The scroll position is written while the grid still has input, before the bar exists. Opening
// the list must keep both values and create the bar at 2; taking the cursor's row would give 5,
// and the selected entry 2 + 5 = 7.
TEST_F(DeckList, ABarCreatedWithTheListScrolledStandsAtTheListsTopRow) {
    own(one_each(1, 60));
    open_grid();
    list()->list_top = 2;
    list()->list_row = 5;
    open_list();
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(list()->list_top, 2);
    EXPECT_EQ(list()->list_row, 5);
    EXPECT_EQ(bar()->position, 2) << "the first visible entry, not the cursor's row";
}

TEST_F(DeckList, TheBarOfNineEntriesIsEightyNinePixelsOnTheTrack) {
    own(one_each(1, 49));
    open_grid();
    open_list();
    ASSERT_NE(bar(), nullptr);
    frame();
    EXPECT_EQ(bar()->x, 293);
    EXPECT_EQ(bar()->width, 12);
    // The height of one entry in 1/256 pixel. Eight visible entries are 8 * 2872 = 22976, or 89.75
    // pixels, which agrees with the 89 expected of the length once its fraction is dropped.
    EXPECT_EQ(bar()->unit, 2872);
    EXPECT_EQ(bar()->length >> 8, 89);
    EXPECT_EQ(bar()->y, 42);
    frame(PAGE_DOWN, 0, PAGE_DOWN);
    // The drawn place is read one frame after the press, as it was read one frame after opening
    // above.
    frame();
    EXPECT_EQ(bar()->position, 1);
    EXPECT_EQ(bar()->y, 42 + 11) << "one entry down: 2,872 / 256 pixels";
    EXPECT_EQ(bar()->depth, 3);
    // Leaving the list ends the bar.
    frame(CANCEL);
    frame();
    frame();
    EXPECT_EQ(bar(), nullptr);
}

// Down moves the cursor until row 7 and from there scrolls the top, as long as an entry is left
// below: of nine entries, top 0 and row 7 become top 1 and row 7, and then nothing moves. Up
// mirrors this at row 0.
TEST_F(DeckList, TheListCursorMovesWithinTheListAndScrollsAtItsEnds) {
    struct {
        const char* what;
        int32_t entries, top, row;
        uint16_t pressed, held, repeat;
        int32_t to_top, to_row;
        bool moved;
    } rows[] = {
        {"down in row 2 of 5", 5, 0, 2, DOWN, 0, 0, 0, 3, true},
        {"down on the last of 5 stays", 5, 0, 4, DOWN, 0, 0, 0, 4, false},
        {"down on the last of 8 stays", 8, 0, 7, DOWN, 0, 0, 0, 7, false},
        {"down in row 3 of 9", 9, 0, 3, DOWN, 0, 0, 0, 4, true},
        {"down in row 7 of 9 scrolls", 9, 0, 7, DOWN, 0, 0, 1, 7, true},
        {"down on the last of 9 stays", 9, 1, 7, DOWN, 0, 0, 1, 7, false},
        {"up in row 0 below the top scrolls", 9, 1, 0, UP, 0, 0, 0, 0, true},
        {"up in row 0 at the top stays", 9, 0, 0, UP, 0, 0, 0, 0, false},
        {"up held with a repeat pulse", 9, 0, 3, 0, UP, UP, 0, 2, true},
        {"up held between pulses", 9, 0, 3, 0, UP, 0, 0, 3, false},
    };
    for (const auto& r : rows) {
        SetUp();
        own(one_each(1, 40 + r.entries));
        open_grid();
        open_list();
        list()->list_top = r.top;
        list()->list_row = r.row;
        // Writing list_top by hand bypasses the bar, so its position is set to match before the
        // move. Lists of eight entries or fewer have no bar to set.
        if (bar()) bar()->position = r.top;
        frame(r.pressed, r.held, r.repeat);
        EXPECT_EQ(list()->list_top, r.to_top) << r.what;
        EXPECT_EQ(list()->list_row, r.to_row) << r.what;
        EXPECT_EQ(recorded_sounds(), r.moved ? std::vector<uint32_t>{SOUND_LIST_MOVE} : std::vector<uint32_t>{}) << r.what;
        if (bar()) {
            EXPECT_EQ(bar()->position, r.to_top) << r.what;
        }
        auto* cursor = (message_cursor*)place(&list()->task, DECK_LIST_PLACE_CURSOR);
        // The starting position was written straight into the fields, so the cursor sprite and the
        // card name are compared just for rows that move. Top 1 and row 7 give y = 39 + 98 = 137
        // and card 41 + 1 + 7 = 49.
        if (r.moved) {
            EXPECT_EQ(cursor->y, 39 + 14 * r.to_row) << r.what;
            EXPECT_EQ(shown(DECK_LIST_PLACE_LIST_CARD), "T" + std::to_string(41 + r.to_top + r.to_row)) << r.what;
        }
        TearDown();
    }
}

// The limit counts the deck as it would be after the exchange. Putting card 5 into a slot that
// already holds card 5 leaves four copies and is accepted, while putting it into slot 0 beside
// four others would make five and is refused.
TEST_F(DeckList, AFifthCopyIsRefusedAndACardForItsOwnSlotIsAccepted) {
    // Slot 0 holds card 1, slots 1 to 4 card 5 (or slots 1 to 3, slot 4 card 2), the rest card 2;
    // card 5 (kind 6) is the one listed card.
    struct {
        const char* what;
        int32_t copies_in_deck, owned;
        int32_t slot; // in row 0
        bool accepted;
        int16_t slot_after;
    } rows[] = {
        {"a fifth copy for a slot of another card", 4, 6, 0, false, 1},
        {"a fifth copy when owning exactly five", 4, 5, 0, false, 1},
        {"the card a slot already holds, with four in the deck", 4, 6, 1, true, 5},
        {"a fourth copy", 3, 4, 0, true, 5},
    };
    for (const auto& r : rows) {
        SetUp();
        deck_cards deck = copies(1, 1) + copies(5, r.copies_in_deck) + copies(2, 39 - r.copies_in_deck);
        save_deck(0, deck);
        // Cards 1 and 2 are owned exactly as often as the deck uses them, so they have no free
        // copies. Card 5 has 1 or 2 left over, which makes it the one entry under the list cursor.
        own({{1, 1}, {2, 39 - r.copies_in_deck}, {5, r.owned}});
        open_grid();
        list()->grid_column = r.slot;
        open_list();
        ASSERT_EQ(list()->list_count, 1) << r.what;
        ASSERT_EQ(list()->list[0], 5) << r.what;
        frame(CONFIRM);
        // The confirm sound is the same for an accepted and a refused card; the two outcomes part
        // only after it.
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{SOUND_LIST_CONFIRM}) << r.what;
        if (r.accepted) {
            EXPECT_EQ(gamestate_data.decks[0].cards[r.slot], r.slot_after) << r.what;
            // The screen starts again from the grid with the recounted kinds.
            until_substate(GRID_INPUT);
            ASSERT_EQ(list()->task.substate, GRID_INPUT) << r.what;
            // Slot 0 held card 1, so the exchange adds a five; slot 1 already held one, so the
            // count stays. Cards 1 and 2 are of kinds 2 and 3, so kind 6, at index 5, counts the
            // fives alone.
            int32_t fives = r.copies_in_deck + (r.slot == 0 ? 1 : 0);
            EXPECT_EQ(editor()->kind_counts[0][5], fives) << r.what << ": kind 6";
            EXPECT_EQ(shown(DECK_LIST_PLACE_KINDS + 5), num(fives)) << r.what << ": kind 6";
            EXPECT_EQ(list()->list_top, 0) << r.what;
            EXPECT_EQ(list()->list_row, 0) << r.what;
        } else {
            until_substate(REFUSAL_SHOWN);
            ASSERT_EQ(list()->task.substate, REFUSAL_SHOWN) << r.what;
            // Presses cancel on every odd frame, 15 times in 30 frames, and the message must still
            // be up.
            for (int32_t n = 0; n < 30; n++) frame(n % 2 ? CANCEL : 0);
            EXPECT_EQ(list()->task.substate, REFUSAL_SHOWN) << r.what << ": the message stays until confirm";
            EXPECT_EQ(shown(DECK_LIST_PLACE_MESSAGE), "T30") << r.what;
            // The pointer is kept across the closing of the message, because the list and its
            // cursor stay in place. While the message is up the cursor is held and drawn with
            // palette row 7; both go back to 0 when the list takes input again.
            auto* cursor = (message_cursor*)place(&list()->task, DECK_LIST_PLACE_CURSOR);
            EXPECT_EQ(cursor->hold, 1) << r.what;
            EXPECT_EQ(cursor->palette_row, 7) << r.what;
            recorded_sounds().clear();
            frame(CONFIRM);
            EXPECT_EQ(recorded_sounds(), (std::vector<uint32_t>{SOUND_CONFIRM, 0x4001A})) << r.what;
            EXPECT_EQ(shown(DECK_LIST_PLACE_MESSAGE), "-") << r.what;
            until_substate(LIST_INPUT);
            ASSERT_EQ(list()->task.substate, LIST_INPUT) << r.what << ": the list stays open";
            EXPECT_EQ(cursor->hold, 0) << r.what;
            EXPECT_EQ(cursor->palette_row, 0) << r.what;
            EXPECT_EQ(list()->anims[DECK_LIST_ANIM_LIST].value, WINDOW_ANIM_OPEN) << r.what;
        }
        // Goes over the whole deck, so a write to a wrong slot fails too. For a refused card
        // slot_after is the card that was there before.
        for (int32_t i = 0; i < (int32_t)GAMESTATE_DECK_CARDS; i++) {
            int16_t expected = i == r.slot ? r.slot_after : deck[(size_t)i];
            EXPECT_EQ(gamestate_data.decks[0].cards[i], expected) << r.what << ": slot " << i;
        }
        TearDown();
    }
}

// Relies on the default saves, which leave no free copy. The four idle frames after the press
// would reveal a list that opens late.
TEST_F(DeckList, ConfirmOnTheGridWithAnEmptyListDoesNothing) {
    open_grid();
    ASSERT_EQ(list()->list_count, 0);
    for (int32_t n = 0; n < 5; n++) frame(n == 0 ? CONFIRM : 0);
    EXPECT_EQ(list()->task.substate, GRID_INPUT);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{});
    EXPECT_EQ(list()->anims[DECK_LIST_ANIM_LIST].value, 0);
    EXPECT_EQ(list()->grid_cursor_shown, 1);
}

TEST_F(DeckList, SortingOrdersTheDeckAndDealsTheGridAgainOneCardAFrame) {
    deck_cards deck = {40, 3, 39, 3, 12, 1, 80};
    // Fills the other 33 entries with 33 down to 1. Cards 1, 3 and 12 are therefore repeated, card
    // 3 three times, which checks that sorting keeps duplicates.
    for (int16_t n = 33; deck.size() < 40; n--) deck.push_back(n);
    save_deck(0, deck);
    own(one_each(1, 80));
    open_grid();
    frame(SORT);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{SOUND_CANCEL});
    const deck_cards sorted = {1,  1,  2,  3,  3,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 12, 13, 14, 15, 16,
                               17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 39, 40, 80};
    // The counts of dealt cards of the new grid, frame by frame from the frame that creates it.
    std::vector<int32_t> dealt;
    bool dealing = false;
    for (int32_t n = 0; n < 100 && list()->task.substate != GRID_INPUT; n++) {
        frame();
        // Recording starts when substate 2 is first seen and stays on from there. Before that the
        // old grid, already full, may still be in place, and its count would spoil the sequence.
        dealing = dealing || list()->task.substate == 2;
        auto* grid = (deck_card_record*)place(&list()->task, DECK_LIST_PLACE_GRID);
        if (dealing && grid) dealt.push_back(grid->count);
    }
    ASSERT_EQ(list()->task.substate, GRID_INPUT);
    for (int32_t i = 0; i < (int32_t)GAMESTATE_DECK_CARDS; i++)
        EXPECT_EQ(gamestate_data.decks[0].cards[i], sorted[(size_t)i]) << "slot " << i;
    // None in the frame that creates the grid, then one a frame.
    std::vector<int32_t> one_a_frame;
    // The expected run is 0 to 40 followed by two more 40s, 43 frames in all. A grid dealt faster,
    // slower or with a skipped frame gives a different vector.
    for (int32_t c = 0; c <= 40; c++) one_a_frame.push_back(c);
    one_a_frame.push_back(40); // the frame in which the grid is complete
    one_a_frame.push_back(40); // the frame in which the grid cursor shows
    EXPECT_EQ(dealt, one_a_frame);
}

// Byte 3 decides in the four rows of the table: values 1 and 4 show the description alone, and 0
// and 16 show the numbers. Each card is looked at on the deck side with the panel closed and open,
// and then on the list side.
TEST_F(DeckList, TheCardInformationFollowsThePictureClass) {
    // Shown texts of name, label 8, byte 5, label 17, byte 1, label 18, byte 2, description.
    struct {
        const char* what;
        int16_t number;
        card_data_bytes bytes;
        std::vector<std::string> shown;
    } rows[] = {
        {"class 1: the description", 11, {1, 3, 4, 1, 0, 6}, {"T11", "-", "-", "-", "-", "-", "-", "T11"}},
        {"class 2: the description", 12, {1, 3, 4, 4, 0, 6}, {"T12", "-", "-", "-", "-", "-", "-", "T12"}},
        {"class 0: byte 5 and bytes 1 and 2", 13, {1, 3, 4, 0, 0, 6},
         {"T13", "T8", num(6), "T17", num(3), "T18", num(4), "-"}},
        {"a numbered card is class 0", 14, {1, 5, 2, 16, 0, 7}, {"T14", "T8", num(7), "T17", num(5), "T18", num(2), "-"}},
    };
    // These five cards show byte 5 together with the description instead of bytes 1 and 2,
    // although their byte 3 is 0 just as for card 13.
    struct {
        int16_t number;
    } described[] = {{69}, {112}, {155}, {198}, {241}};
    std::vector<std::pair<int32_t, card_data_bytes>> named;
    for (const auto& r : rows) named.push_back({r.number, r.bytes});
    for (const auto& d : described) named.push_back({d.number, {2, 3, 4, 0, 0, 9}});

    // The eight windows of a card lie in consecutive places, in the same order on the deck side
    // and the list side, so one check serves both from a different first place.
    auto check = [&](int32_t first, const std::vector<std::string>& expected, const std::string& what) {
        for (int32_t i = 0; i < CARD_INFO_WINDOWS; i++) EXPECT_EQ(shown(first + i), expected[(size_t)i]) << what << " " << i;
    };
    std::vector<std::pair<int16_t, std::vector<std::string>>> cases;
    for (const auto& r : rows) cases.push_back({r.number, r.shown});
    for (const auto& d : described) {
        std::string t = "T" + std::to_string(d.number);
        cases.push_back({d.number, {t, "T8", num(9), "-", "-", "-", "-", t}});
    }
    for (const auto& [number, expected] : cases) {
        std::string what = "card " + std::to_string(number);
        reset(card_data(named));
        // The card is in slot 0 of the deck and the only listed card.
        save_deck(0, deck_cards{number} + run_of(250, 288));
        own(one_each(250, 288));
        // Has to follow own(), which clears the counts. Two owned less one in the deck leaves one
        // free copy, while cards 250 to 288 are used up, so the card under test is the single
        // entry.
        gamestate_data.cards[number] = 2;
        open_grid();
        ASSERT_EQ(list()->list_count, 1) << what;
        // The deck side: with the panel closed the name alone.
        check(DECK_LIST_PLACE_DECK_CARD, {"T" + std::to_string(number), "-", "-", "-", "-", "-", "-", "-"},
              what + " panel closed");
        // On the grid this press toggles the panel: the first opens it and the same press later
        // closes it again. info_shown is asserted each time, which also shows that the wait did
        // not return before anything happened.
        frame(PAGE_DOWN, 0, PAGE_DOWN);
        until_substate(GRID_INPUT);
        ASSERT_EQ(list()->info_shown, 1) << what;
        frame();
        check(DECK_LIST_PLACE_DECK_CARD, expected, what + " panel open");
        frame(PAGE_DOWN, 0, PAGE_DOWN);
        until_substate(GRID_INPUT);
        ASSERT_EQ(list()->info_shown, 0) << what;
        frame(CONFIRM);
        until_substate(LIST_INPUT);
        ASSERT_EQ(list()->task.substate, LIST_INPUT) << what;
        check(DECK_LIST_PLACE_LIST_CARD, expected, what + " list side");
        TearDown();
    }
}

TEST_F(DeckList, TheInformationPanelOnASlotHoldingNoCardNumberShowsNoCard) {
    // Slot 0 holds the entry, slots 1 to 39 cards 2 to 40. Card 7 is of kind 2 (frame 21) and
    // class 0: its numbers' box (frame 12); otherwise the description's box (frame 11). The card
    // box is frame 13 and the deck window frame 64.
    using drawn = std::array<int32_t, 3>; // frame, x, y
    // Entries that are no card number share this picture: the window and both boxes are still
    // drawn, with the description's box as the default, but the kind frame 21 that card 7 adds is
    // absent.
    const std::vector<drawn> no_card = {{64, 16, 21}, {11, 74, 18}, {13, 252, 34}};
    struct {
        const char* what;
        int16_t entry;
        std::vector<std::string> shown; // the eight windows of the deck side's card
        std::vector<drawn> sprites;     // on the deck window's depth, in link order
    } rows[] = {
        {"card 7", 7, {"T7", "T8", num(6), "T17", num(3), "T18", num(4), "-"},
         {{64, 16, 21}, {12, 199, 18}, {13, 252, 34}, {21, 259, 36}}},
        {"entry 0", 0, {"-", "-", "-", "-", "-", "-", "-", "-"}, no_card},
        {"entry 400", 400, {"-", "-", "-", "-", "-", "-", "-", "-"}, no_card},
        {"entry -3", -3, {"-", "-", "-", "-", "-", "-", "-", "-"}, no_card},
    };
    for (const auto& r : rows) {
        SetUp();
        save_deck(0, deck_cards{r.entry} + run_of(2, 40));
        open_grid();
        frame(PAGE_DOWN, 0, PAGE_DOWN);
        until_substate(GRID_INPUT);
        ASSERT_EQ(list()->info_shown, 1) << r.what;
        ASSERT_EQ(list()->anims[DECK_LIST_ANIM_INFO].value, WINDOW_ANIM_OPEN) << r.what;
        frame();
        for (int32_t i = 0; i < CARD_INFO_WINDOWS; i++)
            EXPECT_EQ(shown(DECK_LIST_PLACE_DECK_CARD + i), r.shown[(size_t)i]) << r.what << ": window " << i;
        gfx_layer* layer = gfx_module.gfx_find_layer(DECK_EDIT_LAYER_KEY);
        // Emptying the ordering table and rewinding the packet pointer to the start of the current
        // buffer removes what the last frame drew. The sprites read back then come from the single
        // draw call below.
        layer->clear_ot(layer);
        gfx_module.gfx_set_packet_ptr(gfx_module.buffers[gfx_module.drawing_index]);
        // Called without deck_card_draw, so the grid's cards are not part of what is read back.
        deck_list_draw(list());
        std::vector<drawn> sprites;
        for (const deck_editor_sprite& d : deck_editor_sprites_at(DECK_EDIT_DEPTH_FRAMES))
            sprites.push_back({d.frame, d.x, d.y});
        EXPECT_EQ(sprites, r.sprites) << r.what;
        TearDown();
    }
}

// Numbers 315 and 320 are refused although records for them are served, so the limit of 314 is one
// of number and not of missing data.
TEST_F(DeckList, AGridSlotHoldingNoCardNumberStaysEmpty) {
    // Slot 0 holds the entry; the card data files hold records for numbers 315 to 320 too.
    struct {
        const char* what;
        int16_t entry;
        bool drawn;
    } rows[] = {
        {"card 7", 7, true},          {"card 314, the last card number", 314, true},
        {"entry 315", 315, false},    {"entry 320", 320, false},
        {"entry 0", 0, false},        {"entry -3", -3, false},
    };
    for (const auto& r : rows) {
        SetUp();
        save_deck(0, deck_cards{r.entry} + run_of(2, 40));
        open_grid();
        gfx_layer* layer = gfx_module.gfx_find_layer(DECK_EDIT_LAYER_KEY);
        layer->clear_ot(layer);
        gfx_module.gfx_set_packet_ptr(gfx_module.buffers[gfx_module.drawing_index]);
        deck_card_draw((deck_card_record*)place(&list()->task, DECK_LIST_PLACE_GRID));
        int32_t at_slot_0 = 0, elsewhere = 0;
        // Each drawn card puts two sprites at this depth. Sorting them by position keeps slot 0
        // apart from the other 39 cells, which must still hold 2 * 39 = 78 sprites when slot 0 is
        // empty.
        for (const deck_editor_sprite& d : deck_editor_sprites_at(5))
            (d.x == DECK_LIST_GRID_X && d.y == DECK_LIST_GRID_Y ? at_slot_0 : elsewhere)++;
        EXPECT_EQ(at_slot_0, r.drawn ? 2 : 0) << r.what << ": its kind frame and its picture";
        EXPECT_EQ(elsewhere, 2 * 39) << r.what;
        TearDown();
    }
}

TEST_F(DeckList, TheHelpLineAlternatesWithTheHelpClock) {
    struct {
        int32_t clock, info_shown;
        // The first half of the clock, up to 59, shows T28, or T29 with the information panel
        // open; from 60 on the line is T31 in either case.
        const char* shown;
    } rows[] = {{0, 0, "T28"}, {59, 0, "T28"}, {60, 0, "T31"}, {120, 0, "T31"}, {10, 1, "T29"}, {60, 1, "T31"}};
    open_grid();
    for (const auto& r : rows) {
        list()->help_clock = r.clock;
        list()->info_shown = r.info_shown;
        frame();
        EXPECT_EQ(shown(DECK_LIST_PLACE_HELP), r.shown) << r.clock << " " << r.info_shown;
    }
    // The clock counts frame ticks and wraps past 120.
    struct {
        // The clock goes back by 120 only when it has passed 120: 119 + 1 stays at 120, 120 + 1
        // becomes 1, and 118 + 4 = 122 becomes 2.
        int32_t clock, ticks, after;
    } ticks[] = {{100, 3, 103}, {119, 1, 120}, {120, 1, 1}, {118, 4, 2}};
    for (const auto& r : ticks) {
        list()->help_clock = r.clock;
        gfx_module.frame_ticks = r.ticks;
        frame();
        EXPECT_EQ(list()->help_clock, r.after) << r.clock << " + " << r.ticks;
    }
}

TEST_F(DeckList, TheGridShowsEachCardWithItsKindAndTheCursorBlinksThroughItsRows) {
    open_grid();
    deck_list_record* l = list();
    auto* grid = (deck_card_record*)place(&l->task, DECK_LIST_PLACE_GRID);
    ASSERT_NE(grid, nullptr);
    gfx_layer* layer = gfx_module.gfx_find_layer(DECK_EDIT_LAYER_KEY);
    // Draws into an emptied layer each time, so successive calls do not add up. The captured
    // pointers stay usable because no frame runs after they are taken.
    auto draw = [&] {
        layer->clear_ot(layer);
        gfx_module.gfx_set_packet_ptr(gfx_module.buffers[gfx_module.drawing_index]);
        deck_list_draw(l);
        deck_card_draw(grid);
    };
    // Card n is of kind n mod 6 + 1: the kind frame (82 + kind) and the picture in each cell.
    draw();
    std::vector<deck_editor_sprite> cards = deck_editor_sprites_at(5);
    EXPECT_EQ(cards.size(), 80u);
    auto count = [&](int32_t frame, int32_t x, int32_t y) {
        return std::count_if(cards.begin(), cards.end(), [&](const deck_editor_sprite& d) { return d.frame == frame && d.x == x && d.y == y; });
    };
    struct {
        // Cells are 32 pixels apart from (16, 58). Slot 39 is row 4, column 3, so x = 16 + 96 =
        // 112 and y = 58 + 128 = 186; it holds card 40, which is of kind 40 mod 6 + 1 = 5, and 82
        // + 5 is frame 87.
        int32_t slot, x, y, kind_frame;
    } cells[] = {{0, 16, 58, 84}, {8, 272, 58, 86}, {9, 16, 90, 87}, {39, 112, 186, 87}};
    for (const auto& c : cells) {
        EXPECT_EQ(count(c.kind_frame, c.x, c.y), 1) << c.slot << ": the kind";
        EXPECT_EQ(count(31, c.x, c.y), 1) << c.slot << ": the picture";
    }
    std::vector<deck_editor_sprite> deck_window = deck_editor_sprites_at(6);
    ASSERT_EQ(deck_window.size(), 1u);
    EXPECT_EQ(deck_window[0].frame, 64);
    EXPECT_EQ(deck_window[0].x, 16);
    EXPECT_EQ(deck_window[0].y, 21);

    // The cursor over slot 11 steps its phase when more than 4 clock units have passed; the
    // phases' palette rows are 0, 1, 2, 3, 2, 1.
    l->grid_column = 2;
    l->grid_row = 1;
    // Starting at the last phase with the clock at 0 makes the first step, at clock 5, wrap to
    // phase 0. The draws then run through phases 0, 1, 2, 3, 4 and 5, and the one at 33 stays at
    // 5.
    l->blink_phase = 5;
    l->blink_clock = 0;
    std::vector<uint16_t> cluts;
    for (int32_t clock : {5, 10, 15, 20, 25, 30, 33}) {
        // The clock is set by hand and drawing is what advances the blink, so each pass of the
        // loop moves it by one phase at most.
        gfx_module.clock = clock;
        draw();
        std::vector<deck_editor_sprite> cursor = deck_editor_sprites_at(4);
        ASSERT_EQ(cursor.size(), 1u) << clock;
        EXPECT_EQ(cursor[0].frame, 67) << clock;
        EXPECT_EQ(cursor[0].x, 80) << clock;
        EXPECT_EQ(cursor[0].y, 90) << clock;
        cluts.push_back(cursor[0].clut);
    }
    EXPECT_EQ(l->blink_phase, 5) << "5 units 6 times from phase 5, then 3 units are not more than 4";
    EXPECT_EQ(cluts[5], cluts[6]) << "phase 5 twice";
    EXPECT_NE(cluts[0], cluts[1]);
    EXPECT_EQ(cluts[1], cluts[5]) << "phases 1 and 5: row 1";
    EXPECT_EQ(cluts[2], cluts[4]) << "phases 2 and 4: row 2";
    EXPECT_NE(cluts[2], cluts[3]);
    l->grid_cursor_shown = 0;
    draw();
    EXPECT_TRUE(deck_editor_sprites_at(4).empty());
}

TEST_F(DeckList, CancelOnTheGridEndsTheScreenAndTheTopScreenOpensAgain) {
    open_grid();
    frame(CANCEL);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{SOUND_CANCEL});
    // Waits for the same state and substate that open_grid waits for before choosing a deck. It
    // asks the editor and not list(), because the sub-screen is gone by then and its place must be
    // empty.
    for (int32_t n = 0; n < 200 && !(editor()->task.state == 1 && editor()->task.substate == 4); n++) frame();
    EXPECT_EQ(editor()->task.state, 1);
    EXPECT_EQ(editor()->task.substate, 4);
    EXPECT_EQ(place(&editor()->task, DECK_EDIT_PLACE_SUBSCREEN), nullptr);
}

}} // namespace
