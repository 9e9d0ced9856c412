// The card battle's deck menu: the timings of its panels and cursor icon, the cursor's limits,
// the only way out, the panels' category counts, the player's deck chosen from the saved decks
// and the deck lists that the match starts with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/card_fixtures.h"
#include "game/sound_recorder.h"
#include "runtime/core/log.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80095E58.h"
#include "src/cardgame/cardgame_800A2F00.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

struct shuffle_call {
    int32_t start, count;
};
// Kept outside the fixture because the shuffle hook is a plain function pointer and cannot reach a
// test's members. SetUp() empties it for each test.
std::vector<shuffle_call> shuffles;
// Notes the call without exchanging cards, so the deck lists stay in slot order and can be
// compared position by position.
void record_shuffle(card_battle_state*, int32_t start, int32_t count) { shuffles.push_back({start, count}); }

// These are card numbers less one, as player_deck holds them: 312 is card number 313. The tests
// compare them directly, while saved decks hold the full numbers.
const int16_t default_deck[40] = {312, 42, 43, 310, 310, 310, 33, 33, 80, 41, 49, 49, 49, 49, 49, 49, 49, 49, 49, 49,
                                  9,   9,  9,  9,   9,   9,   9,  9,  9,  9,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6};

// Runs the deck menu by calling card_command_menu() itself, once per frame. The menu keeps its
// progress in command_substep: 9 takes the pad, 10 follows the confirm, and 21 sets up the decks.
class CardDeckMenu : public CardMatchTest {
protected:
    void SetUp() override {
        CardMatchTest::SetUp();
        shuffles.clear();
        sound_recorder_install();
        state->funcs.shuffle = record_shuffle;
        // The menu continues from the stored substep and counter, so both must be 0 for it to
        // begin with opening its panels.
        state->command_substep = 0;
        state->command_counter = 0;
        // Every card data file, the match's pictures are uploaded from them; card numbers 5 and 6
        // are of category 1, 7 of category 3, 8 of category 6, 9 of category 7; the records past
        // the last card number, 315 and 320, have categories 1 and 6.
        card_data_serve({{5, {1}}, {6, {1}}, {7, {3}}, {8, {6}}, {9, {7}}, {128, {}}, {192, {}}, {256, {}}, {315, {1}},
                         {320, {6}}});
    }

    // One frame of the menu with a pad word held (pressed when it was not held before).
    int32_t frame(uint16_t held = 0) {
        // The previous word goes in with the new one, so a button held for two frames is pressed
        // only in the first. To press it again, a test needs a frame without it in between.
        card_pad(held, last_held);
        last_held = held;
        // One tick per frame makes the frame numbers in the tests equal to the menu's ticks.
        gfx_module.frame_ticks = 1;
        return card_command_menu(state, screen);
    }
    // Frames without a button until the menu takes the pad.
    void until_choosing() {
        // The pad is taken after about 50 frames with one tick each, so 100 is ample and still
        // ends the loop if the menu gets stuck.
        for (int32_t n = 0; n < 100 && state->command_substep != 9; n++) frame();
        ASSERT_EQ(state->command_substep, 9);
    }
    // Confirms the deck under the cursor and runs the menu to its end; → the frames it took.
    int32_t confirm_and_finish() {
        frame(PAD_CIRCLE);
        // The press is a frame of its own and is not counted; -1 means that the menu did not end
        // within the limit.
        for (int32_t n = 1; n < 200; n++)
            if (frame()) return n;
        return -1;
    }
    // Panels lie at places 3 to 5 and the icon at place 2. The place is null until the object
    // exists, so the pointer is fetched anew on each call.
    card_menu_panel* panel(int32_t deck) { return (card_menu_panel*)card_game_place(state, 3 + deck); }
    card_menu_icon* icon() { return (card_menu_icon*)card_game_place(state, 2); }

    uint16_t last_held = 0;
};

// The last log line but back.
std::string last_line(int back = 0) {
    // Line n - 1 is the newest. If fewer than back + 1 lines were logged the answer is empty,
    // which keeps the index from going below 0.
    int n = log_ring_count();
    return n > back ? log_ring_line(n - 1 - back) : "";
}

void save_deck(int32_t k, const std::vector<int16_t>& cards) {
    gamestate_deck& d = gamestate_data.decks[k];
    // Clears the name as well as the cards, so a test must write the name afterwards. A list
    // shorter than 40 leaves zeros behind it, and {0} makes an empty deck.
    memset(&d, 0, sizeof d);
    for (size_t i = 0; i < cards.size() && i < 40; i++) d.cards[i] = cards[i];
}

TEST_F(CardDeckMenu, PanelsAndIconOpenAndCloseAtTheirTimings) {
    // The frame of each event, from the menu's first frame with frame ticks of 1.
    std::vector<std::pair<std::string, int32_t>> seen;
    // Keeps the first frame in which something was true and ignores later ones, so the list comes
    // out in order of appearance and can be compared as a whole.
    auto note = [&](const std::string& what, bool now, int32_t n) {
        for (const auto& s : seen)
            if (s.first == what) return;
        if (now) seen.push_back({what, n});
    };
    int32_t n = 0;
    bool confirmed = false;
    int32_t over = -1;
    for (; n < 200 && over < 0; n++) {
        // Confirm is pressed once, in the first frame that starts with the menu taking the pad.
        bool choose = state->command_substep == 9 && !confirmed;
        // The frame in which the menu ends is still looked at below, since the loop condition is
        // tested only afterwards.
        if (frame(choose ? PAD_CIRCLE : 0)) over = n;
        confirmed |= choose;
        for (int32_t d = 0; d < 3; d++) {
            note("panel " + std::to_string(d), panel(d) != nullptr, n);
            note("panel " + std::to_string(d) + " closes", panel(d) && panel(d)->mode == CARD_MENU_CLOSING, n);
        }
        note("icon", icon() != nullptr, n);
        note("choosing", state->command_substep == 9, n);
        note("icon closes", icon() && icon()->mode == CARD_MENU_CLOSING, n);
        note("caption closes", screen->popups[5].state == CARD_RECORD_CLOSING, n);
    }
    // Panels and icon appear 12 frames apart: 1, 13, 25, 37. Choosing starts at 48, so the press
    // falls in frame 49. The closings after the icon's follow each other 5 frames apart: 72, 77,
    // 82, 87.
    std::vector<std::pair<std::string, int32_t>> want = {
        {"panel 0", 1},          {"panel 1", 13},          {"panel 2", 25},         {"icon", 37},
        {"choosing", 48},        {"icon closes", 65},      {"panel 0 closes", 72},  {"panel 1 closes", 77},
        {"panel 2 closes", 82},  {"caption closes", 87},
    };
    EXPECT_EQ(seen, want);
    EXPECT_EQ(over, 94) << "the decks are set up";
    EXPECT_EQ(screen->popups[5].value, 65) << "the menu's caption";
}

TEST_F(CardDeckMenu, TheCursorStopsAtTheFirstAndLastDeckSilently) {
    until_choosing();
    struct {
        uint16_t button;
        int16_t from, to;
        bool sound;
    } cases[] = {
        {PAD_UP, 0, 0, false}, {PAD_DOWN, 0, 1, true}, {PAD_DOWN, 1, 2, true},
        {PAD_DOWN, 2, 2, false}, {PAD_UP, 2, 1, true}, {PAD_UP, 1, 0, true},
    };
    for (const auto& c : cases) {
        // The cursor is placed directly, so a case does not depend on where the previous one left
        // it.
        state->deck_choice = c.from;
        recorded_sounds().clear();
        frame(c.button);
        // This frame releases the button, so that the next case can press the same one again, as
        // the two PAD_DOWN cases in a row need.
        frame();
        EXPECT_EQ(state->deck_choice, c.to) << c.from << " " << c.button;
        EXPECT_EQ(recorded_sounds(), c.sound ? std::vector<uint32_t>{0x4001B} : std::vector<uint32_t>{}) << c.from << " " << c.button;
        // The panels stand 45 apart from y 80, so decks 0, 1 and 2 put the icon at 80, 125 and
        // 170.
        EXPECT_EQ(icon()->y, 80 + 45 * c.to) << "the icon beside the chosen panel";
    }
}

TEST_F(CardDeckMenu, ConfirmIsTheOnlyWayOut) {
    until_choosing();
    const uint16_t others[] = {PAD_CROSS, PAD_LEFT, PAD_RIGHT, 1u << 12, 1u << 15, 1u << 3};
    for (uint16_t button : others) {
        // Alternating with an empty pad makes ten separate presses of each button, not one long
        // hold.
        for (int32_t n = 0; n < 20; n++) EXPECT_EQ(frame(n % 2 ? button : 0), 0);
        EXPECT_EQ(state->command_substep, 9) << button;
    }
    recorded_sounds().clear();
    frame(PAD_CIRCLE);
    EXPECT_EQ(state->command_substep, 10);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x4001C});
    // The cursor was never moved, so deck 0 is the one picked, and the mark goes on its panel and
    // the icon only.
    EXPECT_EQ(panel(0)->picked, 1);
    EXPECT_EQ(icon()->picked, 1);
    EXPECT_EQ(panel(1)->picked, 0);
}

TEST_F(CardDeckMenu, ThePanelsCountTheirDecksCardsByCategory) {
    // Numbers 5, 6 and 6 give three of category 1, number 7 one of category 3, and three times
    // number 8 three of category 6. Category 7 has no count, and 0, 321 and -4 are no cards.
    // Counting 315 and 320, whose records have categories 1 and 6, would make both threes a four.
    save_deck(1, {5, 6, 6, 7, 8, 8, 8, 9, 0, 321, -4, 315, 320});
    // Eight characters without an end; the zeros left by save_deck() end the name.
    memcpy(gamestate_data.decks[1].name, "DECK ONE", 8);
    card_menu_panel* p = card_menu_panel_new(1, 23, 125);
    EXPECT_EQ(std::vector<uint8_t>(p->counts, p->counts + 6), (std::vector<uint8_t>{3, 0, 1, 0, 0, 3}));
    EXPECT_STREQ((const char*)p->name, "DECK ONE");
    // Fills the field to its last byte, so the panel has to end its copy itself.
    memset(gamestate_data.decks[2].name, 'A', sizeof gamestate_data.decks[2].name);
    EXPECT_EQ(strlen((const char*)card_menu_panel_new(2, 23, 170)->name), 22u) << "a name without its end is ended";
}

TEST_F(CardDeckMenu, ThePlayersDeckIsTheChosenSavedDeckOrTheDefaultDeck) {
    std::vector<int16_t> full(40);
    for (int32_t i = 0; i < 40; i++) full[i] = (int16_t)(100 + i);
    std::vector<int16_t> zero_inside = full;
    zero_inside[17] = 0;
    std::vector<int16_t> past_314 = full, at_320 = full, past_320 = full;
    past_314[39] = 315;
    at_320[39] = 320;
    past_320[39] = 321;
    std::vector<int16_t> edges = full;
    edges[0] = 1;
    edges[1] = 314;
    // A first number of 0 means an empty deck and gives the default deck without a log line, even
    // with cards after it. A full-looking deck with one number outside 1 to 314 also gives the
    // default deck, but is logged.
    struct {
        std::vector<int16_t> saved;
        bool default_deck;
        bool logged;
        const char* what;
    } cases[] = {
        {full, false, false, "a full saved deck"},
        {edges, false, false, "numbers 1 and 314"},
        {{0, 5, 6}, true, false, "an empty saved deck"},
        {zero_inside, true, true, "a number 0 after the first"},
        {past_314, true, true, "number 315, a record past the last card number"},
        {at_320, true, true, "number 320"},
        {past_320, true, true, "a number above 320"},
    };
    for (const auto& c : cases) {
        // A new match for each case, so no deck or slot of the last one remains. The shuffle hook
        // set in SetUp() belongs to the fixture's own match and must be set again here.
        card_battle_state* s = card_match_new();
        s->funcs.shuffle = record_shuffle;
        s->deck_choice = 2;
        save_deck(2, c.saved);
        // Goes straight to the deck set-up, so one call does the work and answers 1 without the
        // menu's panels.
        s->command_substep = 21;
        std::string before = last_line();
        EXPECT_EQ(card_command_menu(s, card_game_screen(s)), 1) << c.what;
        if (c.logged) {
            EXPECT_NE(last_line().find("saved deck 2"), std::string::npos) << c.what;
            // The line before the newest is the one that was last before the call, which proves
            // that exactly one was added.
            EXPECT_EQ(last_line(1), before) << c.what << ": one line";
        } else {
            EXPECT_EQ(last_line(), before) << c.what;
        }
        for (int32_t i = 0; i < 40; i++) {
            // The default deck is tested first because the empty deck's list has only three
            // entries and must not be read up to 40. A saved number loses one on its way into
            // player_deck.
            int32_t want = c.default_deck ? default_deck[i] : c.saved[i] - 1;
            EXPECT_EQ(s->player_deck[i], want) << c.what << " at " << i;
        }
    }
}

TEST_F(CardDeckMenu, TheMatchStartsWithBothDeckListsDealtFromTheTop) {
    // An empty saved deck, so the match uses the default deck, as the check of slot 0 at the end
    // expects.
    save_deck(0, {0});
    until_choosing();
    // Side 1's positions 0 to 9 are available in bout 0, 10 in bout 1, 11 to 29 in bout 0 again,
    // 30 on never.
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++)
        state->deck_order[i].availability = i < 10 ? 1 : i == 10 ? 3 : i < 30 ? 2 : 7;
    // The availability above has to be in place before this, because the set-up at the end of the
    // menu works from it.
    ASSERT_GT(confirm_and_finish(), 0);
    for (int32_t side = 0; side < 2; side++) {
        const card_battle_player& p = state->players[side];
        EXPECT_EQ(p.deck_position, 0) << side;
        EXPECT_EQ(p.deck_remaining, 40) << side;
        // The lists hold slots: 0 to 39 for side 0 and 40 to 79 for side 1. They are still in
        // order because the hook exchanges nothing.
        for (int32_t i = 0; i < 40; i++) EXPECT_EQ(p.deck[i], 40 * side + i) << side << " at " << i;
    }
    // One call only, so side 1's deck is not shuffled here.
    ASSERT_EQ(shuffles.size(), 1u);
    EXPECT_EQ(shuffles[0].start, 0) << "side 0's whole deck is shuffled";
    EXPECT_EQ(shuffles[0].count, 40);
    EXPECT_EQ(state->bout_number, 0);
    // The end is the first position not available in bout 0. Position 10 stops it, although 11 to
    // 29 would be available again.
    EXPECT_EQ(state->available_end, 10) << "side 1's available end for bout 0";
    EXPECT_EQ(state->deck_tail, 30);
    EXPECT_EQ(state->slot_count, 189) << "the match pictures were uploaded";
    EXPECT_EQ(state->slot_map[0], 312) << "slot 0 holds the default deck's first card";
}

TEST_F(CardDeckMenu, TheSetUpShufflesSide0sDeckWithFortyExchanges) {
    // Puts the real shuffle in place of the recording hook, since this test checks the exchanges
    // themselves.
    state->funcs.shuffle = card_shuffle_deck;
    save_deck(0, {0});
    until_choosing();
    frame(PAD_CIRCLE);
    // Stops as soon as substep 21 is reached but not yet run, so that the table set below serves
    // the set-up frame from its first draw.
    for (int32_t n = 0; n < 200 && state->command_substep != 21; n++) frame();
    ASSERT_EQ(state->command_substep, 21);
    // Pairs of draws: the first exchanges positions 0 and 39, the second 1 and 2 (41 wraps to
    // 1), the 40th 5 and 7; the ones between exchange position 10 with itself. A 41st exchange
    // would swap 3 and 4.
    std::vector<uint16_t> table(82, 10);
    table[0] = 0;
    table[1] = 39;
    table[2] = 41;
    table[3] = 2;
    table[78] = 5;
    table[79] = 7;
    table[80] = 3;
    table[81] = 4;
    battle_random_table(table);
    EXPECT_EQ(frame(), 1);
    std::vector<int16_t> side0 = {39, 2, 1, 3, 4, 7, 6, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                  20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 0};
    const card_battle_player& p0 = state->players[0];
    EXPECT_EQ(std::vector<int16_t>(p0.deck, p0.deck + 40), side0);
    // The index stays on the last entry used, so 79 means entries 0 to 79 were drawn and the 41st
    // pair was not.
    EXPECT_EQ(pad_random.index, 79) << "eighty draws";
    for (int32_t i = 0; i < 40; i++)
        EXPECT_EQ(state->players[1].deck[i], 40 + i) << "side 1 in its record's order at " << i;
    for (const card_battle_player& side : state->players) {
        EXPECT_EQ(side.deck_position, 0);
        EXPECT_EQ(side.deck_remaining, 40);
    }
}

}} // namespace

namespace { namespace QLM_UNIT {

// Frames of a task's routine with a frame tick count until a test holds; → the frames, -1 never.
template <typename F> int32_t frames_until(task_object* task, int32_t ticks, F holds) {
    // Fifty frames is far above the longest time asked for, 12, so -1 means that the state was not
    // reached. The test is made after each frame, so the answer is at least 1.
    for (int32_t n = 1; n <= 50; n++) {
        gfx_module.frame_ticks = ticks;
        task->main_fn(task, task->work);
        if (holds()) return n;
    }
    return -1;
}

TEST_F(CardDeckMenu, TheIconOpensIn10TicksAndClosesIn5) {
    // The frames are the ticks divided by the ticks per frame, rounded up: 10 ticks at 3 per frame
    // take 4 frames, and 5 ticks take 2.
    struct {
        int32_t ticks, open, closed;
    } cases[] = {{1, 10, 5}, {2, 5, 3}, {3, 4, 2}};
    for (const auto& c : cases) {
        card_menu_icon* i = card_menu_icon_new(23, 80);
        i->task.main_fn(&i->task, nullptr); // its first frame only sets it up
        EXPECT_EQ(i->scale_y, 0);
        EXPECT_EQ(frames_until(&i->task, c.ticks, [&] { return i->mode == CARD_MENU_OPEN; }), c.open) << c.ticks;
        // At 3 ticks per frame the fourth frame reaches tick 12, past the 10 needed, so this also
        // checks that the scale stops at 4096.
        EXPECT_EQ(i->scale_y, 4096);
        i->close(i);
        EXPECT_EQ(frames_until(&i->task, c.ticks, [&] { return i->task.state == TASK_STATE_END; }), c.closed) << c.ticks;
        EXPECT_EQ(i->scale_y, 0);
    }
}

TEST_F(CardDeckMenu, APanelOpensIn12TicksShowsItsTextsOnceOpenAndClosesIn6) {
    // Rounded up as for the icon: at 5 ticks per frame, 12 ticks take 3 frames and 6 ticks take 2.
    struct {
        int32_t ticks, open, closed;
    } cases[] = {{1, 12, 6}, {2, 6, 3}, {5, 3, 2}};
    memcpy(gamestate_data.decks[0].name, "MINE", 4);
    for (const auto& c : cases) {
        card_menu_panel* p = card_menu_panel_new(0, 23, 80);
        // The first frame makes the text windows, so it must run before they are looked up, and it
        // is not part of the counted opening time.
        p->task.main_fn(&p->task, p->task.work);
        // The task's work area is read as an array of task pointers, one for each text window,
        // with the name's window at entry 0.
        auto* name = (message_window*)((task_object**)p->task.work)[0];
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->visible, 0) << c.ticks << ": hidden while it opens";
        EXPECT_EQ(frames_until(&p->task, c.ticks, [&] { return p->mode == CARD_MENU_OPEN; }), c.open) << c.ticks;
        EXPECT_EQ(p->scale_x, 4096);
        for (int32_t w = 0; w < CARD_MENU_PANEL_WINDOWS; w++) {
            auto* window = (message_window*)((task_object**)p->task.work)[w];
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->visible, 1) << c.ticks << ": window " << w;
        }
        p->close(p);
        // Checked before another frame runs: close() itself hides the text, and the panel then
        // shrinks without it.
        EXPECT_EQ(name->visible, 0) << c.ticks << ": hidden as it closes";
        EXPECT_EQ(frames_until(&p->task, c.ticks, [&] { return p->task.state == TASK_STATE_END; }), c.closed) << c.ticks;
    }
}

}} // namespace
