// Strikes (21, 22), series bonuses (25, 26), the exchange of totals (27), the bout's end on the
// table (28, 29) and the recomputed totals (90), run through the interpreter on a match record
// with the screen stepped every frame, and the shown-value interpolation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/card_fixtures.h"
#include "game/sound_recorder.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_8009DBE8.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

// Plays single card actions on a prepared match record and compares two things that can differ:
// the totals in state->players and the values shown on screen->panels. Most tests lay out rows and
// totals, start an action by its code and let run() step frames until action_status changes. The
// strike timing tests and the series card test call the open and step functions themselves, to
// look at single frames or at the opening alone. Tests with several cases repeat SetUp and
// TearDown inside their loop, on top of the calls made by the test framework, so both must bear
// being run twice in a row.
enum : uint32_t { SOUND_COUNT = 0x800452C6 };
// A mark that no expected panel value equals: a panel still holding it has not been written by the
// action.
enum : int32_t { PANEL_UNSET = 777 };

class CardStrikes : public CardActionTest {
protected:
    void SetUp() override {
        // Must come first, since the lines below use the state and the screen.
        CardActionTest::SetUp();
        card_data_serve({{1, {1, 10, 10}}, {2, {2}}});
        // The slot map counts cards from 0, so these slots hold card number 1, which is served
        // above.
        for (int32_t slot = 0; slot < CARD_FIXED_PICTURE_SLOT; slot++) state->slot_map[slot] = 0;
        for (card_panel& p : screen->panels) p.value8 = p.value9 = PANEL_UNSET;
        sound_recorder_install();
    }
    // A side's row of records with the given (first, second) values.
    void row(int32_t side, const std::vector<std::pair<int16_t, int16_t>>& values) {
        card_side_records& rs = state->records[side];
        rs.count = 0;
        for (const auto& v : values) {
            // Slots start at 30 on the side's own range, so side 0 gets 30, 31 and so on. The
            // discard checks in the last test rely on this numbering.
            int16_t slot = (int16_t)(side * CARD_SIDE1_FIRST_SLOT + 30 + rs.count);
            rs.records[rs.count++] = {slot, 0, 0, v.first, v.second, (int16_t)side, 0};
        }
        card_view_records(state, screen);
    }
    // Sets the totals apart from the row, so they need not equal the sums of its records.
    void totals(int32_t side, int16_t first, int16_t second) {
        state->players[side].first_total = first;
        state->players[side].second_total = second;
    }
    // Frames until the action is over, confirm pressed every other frame; → the frame (from 1)
    // in which it finished, or -1.
    int32_t run(int32_t limit = 1000) {
        for (int32_t n = 1; n <= limit; n++) {
            // The button is released in even frames, so that each odd frame is a new press and not
            // a held one.
            frame(n % 2 ? PAD_CIRCLE : 0);
            if (state->action_status != CARD_STATUS_ACTION) return n;
        }
        // Callers assert an exact frame or more than 1, so an action that never ends fails there.
        return -1;
    }
    size_t count_sounds() const {
        const auto& s = recorded_sounds();
        return (size_t)std::count(s.begin(), s.end(), (uint32_t)SOUND_COUNT);
    }
};

// The share of the way is cut toward 0, so the value lags behind the end. From 50 to 0 at step 14
// of 15 it moves 46, not 47, and gives 4. A step past the length, such as 12 of 10, gives the end
// itself.
TEST(CardInterpolate, AValueOnItsWayNeverPassesItsEnd) {
    struct {
        // The end b comes before the start a, in the order the function takes them.
        int32_t b, a, n, k, want;
    } cases[] = {
        {20, 10, 10, 0, 10}, {20, 10, 10, 5, 15}, {20, 10, 10, 10, 20}, {10, 20, 10, 3, 17},
        {7, 7, 15, 3, 7},    {99, 0, 20, 19, 94}, {0, 50, 15, 14, 4},  {20, 10, 10, 12, 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(card_interpolate(c.b, c.a, c.n, c.k), c.want) << c.a << " to " << c.b << " at " << c.k << "/" << c.n;
}

TEST_F(CardStrikes, AStrikeLowersTheOtherSecondTotalNotBelow0) {
    struct {
        int32_t code;
        int16_t first, second, want;
        const char* what;
    } cases[] = {
        {21, 30, 50, 20, "side 0 strikes 30 off 50"},
        {21, 60, 50, 0, "a first total above the second leaves 0"},
        {22, 15, 15, 0, "side 1 strikes exactly the second total"},
        {22, 0, 40, 40, "a first total of 0 changes nothing"},
    };
    for (const auto& c : cases) {
        SetUp();
        // Code 21 is a strike by side 0 and 22 by side 1, so the code gives the striker and the
        // rest the target.
        int32_t s = c.code - 21, o = 1 - s;
        row(s, {{10, 10}, {20, 5}});
        row(o, {{1, 1}});
        // 33 here and 44 below take no part in the strike and show whether it touches the wrong
        // total.
        totals(s, c.first, 33);
        totals(o, 44, c.second);
        start(c.code);
        // That is 83 frames for two striking records. The length is the same in the four cases,
        // even when the strike takes nothing off.
        ASSERT_EQ(run(), 2 * 28 + 25 + 2) << c.what;
        EXPECT_EQ(state->players[o].second_total, c.want) << c.what;
        EXPECT_EQ(state->players[o].first_total, 44) << c.what;
        EXPECT_EQ(state->players[s].first_total, c.first) << c.what << ": the striker's totals stay";
        EXPECT_EQ(state->players[s].second_total, 33) << c.what;
        EXPECT_EQ(screen->panels[o].value9, c.want) << c.what;
        // Only the panel drops to 0. The striker's first_total in the match record keeps its
        // value.
        EXPECT_EQ(screen->panels[s].value8, 0) << c.what << ": the striker's panel shows 0";
        TearDown();
    }
}

TEST_F(CardStrikes, AStrikeWithoutRecordsJumpsNoCardAndShowsTheEndAfter15Frames) {
    row(1, {{1, 1}, {1, 1}});
    totals(0, 25, 0);
    totals(1, 0, 60);
    card_attack_open(state, screen, 0, 0);
    // The total is settled at the opening, 60 - 25 = 35, before any step. The steps that follow
    // only bring the panels up to date.
    EXPECT_EQ(state->players[1].second_total, 35);
    int32_t frames = 0;
    for (; frames < 100; frames++) {
        // The checks stand before the step, so here exactly 16 steps have run and the next one
        // writes the panels.
        if (frames == 16) {
            EXPECT_EQ(screen->panels[1].value9, PANEL_UNSET) << "nothing shown in the first 16 frames";
        }
        if (frames == 17) {
            EXPECT_EQ(screen->panels[1].value9, 35) << "the final value from the frame after";
            EXPECT_EQ(screen->panels[0].value8, 0);
        }
        // The step that reports the end leaves the loop before frames goes up, which is why 26 is
        // expected below.
        if (card_attack_step(state, screen, 0, 0)) break;
        screen->task.main_fn(&screen->task, nullptr);
        for (int32_t k = 0; k < CARD_RECORDS_PER_SIDE; k++)
            EXPECT_NE(screen->cards[k].state, CARD_SPRITE_PRESENT) << "side 0's place " << k;
    }
    EXPECT_EQ(frames, 26) << "26 frames of the strike, done in the next";
}

TEST_F(CardStrikes, EachStrikingRecordJumpsAtTheOtherRowEvery27Frames) {
    row(0, {{1, 1}, {1, 1}, {1, 1}});
    row(1, {{1, 1}, {1, 1}});
    totals(0, 30, 0);
    totals(1, 0, 40);
    card_attack_open(state, screen, 0, 0);
    std::vector<int32_t> jumps;
    for (int32_t t = 0; t < 200; t++) {
        std::vector<uint8_t> before;
        // Taken before the step, so that a card which becomes present can be put down to this very
        // frame and is noted only once.
        for (int32_t k = 0; k < 3; k++) before.push_back(screen->cards[k].state);
        if (card_attack_step(state, screen, 0, 0)) break;
        for (int32_t k = 0; k < 3; k++)
            if (before[k] != CARD_SPRITE_PRESENT && screen->cards[k].state == CARD_SPRITE_PRESENT) jumps.push_back(t);
        screen->task.main_fn(&screen->task, nullptr);
    }
    EXPECT_EQ(jumps, (std::vector<int32_t>{0, 27, 54}));
    // The total of 30 comes off once, not once for each of the three jumps.
    EXPECT_EQ(state->players[1].second_total, 10);
}

// The limit of 99 holds for the bonus, not for the new total: three records of 40 give 120, kept
// at 99, and 11 + 99 = 110 is stored and shown.
TEST_F(CardStrikes, ASeriesAddsItsValuesAndFrom4Records20MoreNeitherAbove99) {
    struct {
        std::vector<std::pair<int16_t, int16_t>> records;
        // Positions in the row. The last case has five records but only two flagged, so it adds 7
        // + 1 and 9 + 1 without the extra 20.
        std::vector<int32_t> flagged;
        int16_t first, second; // added to the totals
        const char* what;
    } cases[] = {
        {{{10, 5}, {10, 5}, {10, 5}}, {0, 1, 2}, 30, 15, "three records: their sums"},
        {{{10, 25}, {10, 25}, {10, 25}, {10, 25}}, {0, 1, 2, 3}, 60, 99, "four: 20 more, 100 kept at 99"},
        {{{40, 1}, {40, 1}, {40, 1}}, {0, 1, 2}, 99, 3, "three of 40: the sum stays at 99"},
        {{{5, 5}, {7, 9}, {6, 6}, {1, 1}, {2, 2}}, {1, 3}, 8, 10, "only the flagged records"},
    };
    for (const auto& c : cases) {
        SetUp();
        row(0, c.records);
        totals(0, 11, 12);
        for (int32_t j : c.flagged) state->work.choice_flags[j] = 1;
        start(25);
        // Fails both for an action that never ends (-1) and for one that is over in its first
        // frame.
        ASSERT_GT(run(), 1) << c.what;
        EXPECT_EQ(state->players[0].first_total, 11 + c.first) << c.what;
        EXPECT_EQ(state->players[0].second_total, 12 + c.second) << c.what;
        EXPECT_EQ(screen->panels[0].value8, 11 + c.first) << c.what;
        // The highlight bit must be off on the whole row afterwards, including records that were
        // not part of the series.
        for (int32_t k = 0; k < (int32_t)c.records.size(); k++)
            EXPECT_EQ(screen->cards[k].highlight & 4, 0) << c.what << ": record " << k << " lost its highlight";
        TearDown();
    }
}

TEST_F(CardStrikes, TheSeriesGlowsAfter21Ticks) {
    enum : uint32_t { SOUND_GLOW = 0x4001C };
    card_drawing_on();
    row(0, {{10, 5}, {10, 5}, {10, 5}});
    for (int32_t j = 0; j < 3; j++) state->work.choice_flags[j] = 1;
    start(25);
    // The action opens and takes its first tick in frame 1: tick t is frame t.
    for (int32_t t = 1; t <= 21; t++) {
        // Emptied before each frame, so the count below belongs to this tick alone. The three
        // sounds must come together, one for each record.
        recorded_sounds().clear();
        frame();
        const bool glowing = t == 21;
        const std::string path = card_drawing_picture("card_series_glow");
        EXPECT_EQ(std::count(recorded_sounds().begin(), recorded_sounds().end(), SOUND_GLOW), glowing ? 3 : 0) << "tick " << t;
        // The colour must match at tick 21 and must not match in the 20 ticks before, so an early
        // glow fails too.
        for (int32_t k = 0; k < 3; k++)
            EXPECT_EQ(card_drawn_pixel_of(screen, k, 34, 24) == card_square_colour(1, 9), glowing)
                << "tick " << t << ": record " << k << "'s glow; picture: " << path;
    }
}

TEST_F(CardStrikes, ASeriesShowsItsCardOrCard315) {
    struct {
        uint8_t slot_count;
        int32_t series, match_at; // the slot whose card is the series' number, -1 none
        int32_t want_slot, want_mode;
        const char* what;
    } cases[] = {
        {120, 200, 95, 95, 200, "the series' card among the fixed slots"},
        {120, 200, -1, 87, 315, "a number not among them: card 315"},
        {120, 200, 88, 87, 315, "slot 88 is not looked at"},
        {85, 200, -1, 87, 315, "fewer than 90 slots: card 315"},
    };
    for (const auto& c : cases) {
        SetUp();
        // Serves the two cards that can be shown: the one in slot 87, used as the fallback, and
        // the series' own.
        std::vector<std::pair<int32_t, card_data_bytes>> pictures = {{state->slot_map[87] + 1, {}}, {c.series, {}}};
        card_data_serve(pictures);
        state->slot_count = c.slot_count;
        // The map counts from 0, so series 200 is stored as 199. The other slots get 0 and cannot
        // match by chance.
        for (int32_t o = 88; o < 120; o++) state->slot_map[o] = (int16_t)(o == c.match_at ? c.series - 1 : 0);
        // The mode goes in as the series' number. It comes out unchanged if the card was found and
        // as 315 if not.
        state->work.mode = c.series;
        row(1, {{1, 1}});
        // Opening the action already chooses the card, so no frame has to be run.
        card_merge_open(state, screen, 1, 0);
        EXPECT_EQ(screen->cards[17].picture_slot, c.want_slot) << c.what;
        EXPECT_EQ(state->work.mode, c.want_mode) << c.what;
        TearDown();
    }
}

TEST_F(CardStrikes, TheExchangeShowsTheRememberedCardAndSwapsTheTotals) {
    // Differs from the other slots, which hold 0.
    state->slot_map[0] = 1; // card number 2
    state->remembered_card = 1;
    // Four different values, so a total that lands on the wrong side or in the wrong place shows.
    totals(0, 10, 20);
    totals(1, 30, 40);
    start(27);
    // One frame opens the action, so the card can be checked before the exchange runs to its end.
    frame();
    EXPECT_EQ(screen->cards[17].picture_slot, 0) << "the remembered value 1 is slot 0";
    ASSERT_GT(run(), 1);
    EXPECT_EQ(state->players[0].first_total, 30);
    EXPECT_EQ(state->players[0].second_total, 40);
    EXPECT_EQ(state->players[1].first_total, 10);
    EXPECT_EQ(state->players[1].second_total, 20);
    EXPECT_EQ(screen->panels[0].value9, 40);
    EXPECT_EQ(screen->banner.message, 45);
}

TEST_F(CardStrikes, RecomputingTotalsCountsOnlyWhenTheyChange) {
    struct {
        int16_t first0, second0;
        bool counts;
        const char* what;
    } cases[] = {
        {15, 7, false, "matching totals: no count, no sound"},
        {0, 7, true, "side 0's first total differs"},
    };
    for (const auto& c : cases) {
        SetUp();
        // The sums are 10 + 5 = 15 and 3 + 4 = 7. The first case already has these totals, the
        // second has 0 in place of 15.
        row(0, {{10, 3}, {5, 4}});
        row(1, {{2, 2}});
        totals(0, c.first0, c.second0);
        totals(1, 2, 2);
        start(90);
        int32_t frames = run();
        // With nothing to change the action is over in frame 2 and leaves the panel unwritten. One
        // differing total is enough for the full count.
        EXPECT_EQ(frames, c.counts ? 18 : 2) << c.what;
        EXPECT_EQ(count_sounds(), c.counts ? 14u : 0u) << c.what;
        EXPECT_EQ(state->players[0].first_total, 15) << c.what;
        EXPECT_EQ(state->players[0].second_total, 7) << c.what;
        EXPECT_EQ(screen->panels[0].value8, c.counts ? 15 : PANEL_UNSET) << c.what;
        TearDown();
    }
}

// Codes 28 and 29 clear the row of side 0 and side 1. The cards go to that side's discard in row
// order, while hand and deck change on the panels only.
TEST_F(CardStrikes, TheBoutsEndDiscardsARowAndCountsThePanelsOnly) {
    for (int32_t code : {28, 29}) {
        SetUp();
        int32_t side = code - 28;
        row(side, {{1, 1}, {2, 2}});
        row(1 - side, {{3, 3}});
        for (int32_t s = 0; s < CARD_SIDES; s++) {
            card_battle_player& p = state->players[s];
            // The sides hold 2 and 3 cards, so a panel fed from the wrong side shows.
            p.hand_count = (int16_t)(2 + s);
            p.deck_remaining = 20;
            p.deck_position = 20;
        }
        start(code);
        ASSERT_GT(run(), 1) << code;
        EXPECT_EQ(state->records[side].count, 0) << code;
        EXPECT_EQ(state->records[1 - side].count, 1) << code << ": the other row stays";
        const card_battle_player& p = state->players[side];
        ASSERT_EQ(p.discard_count, 2) << code;
        EXPECT_EQ(p.discard[0], side * CARD_SIDE1_FIRST_SLOT + 30) << code;
        EXPECT_EQ(p.discard[1], side * CARD_SIDE1_FIRST_SLOT + 31) << code;
        for (int32_t s = 0; s < CARD_SIDES; s++) {
            EXPECT_EQ(state->players[s].hand_count, 2 + s) << code << ": no card moves between hand and deck";
            EXPECT_EQ(state->players[s].deck_remaining, 20) << code;
            EXPECT_EQ(screen->panels[s].values[6], 0) << code << ": the hand counted down";
            // The shown deck takes in the shown hand: 20 + 2 = 22 for side 0 and 20 + 3 = 23 for
            // side 1, though deck_remaining stays at 20.
            EXPECT_EQ(screen->panels[s].values[5], 22 + s) << code << ": into the deck";
        }
        EXPECT_EQ(screen->popups[5].value, 20) << code;
        TearDown();
    }
}

}} // namespace
