// The card battle's bouts: the growing cards' values, the series on a side's table, putting the
// selected cards on the table, the battle that gives the bout and ends the match, and the
// preparation of the next bout, with stand-in actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/card_fixtures.h"
#include "game/sound_recorder.h"
#include "runtime/core/log.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_800A0844.h"
#include "src/cardgame/cardgame_800A1AF8.h"
#include "src/cardgame/cardgame_800A2F00.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

// Steps the battle, the putting down of cards and the preparation of the next bout directly on a
// match record, without running the actions they start. Before each step a test sets the status
// back to CARD_STATUS_COMMAND, so a started action counts as finished and only its code is noted.
// Shuffling and playing a selection are replaced through state->funcs by functions that record
// their calls in the vectors below. A test enters the battle at the sub-step it is about: 1 for
// the series search, 8 for the remembered card, 9 for the strikes and 11 for counting the bout.
struct shuffle_call {
    int32_t start, count;
};
std::vector<shuffle_call> shuffles;
// Leaves the deck in its order, which lets a test name the exact place of a returned card.
void record_shuffle(card_battle_state*, int32_t start, int32_t count) { shuffles.push_back({start, count}); }

std::vector<int32_t> played_sides;
std::vector<int16_t> side1_hand_played; // side 1's hand as its selection is played
// The hand is copied at the moment of the call, because the test is about its order when side 1's
// selection is played, not at the end.
void record_play_selected(card_battle_state* state, int32_t side) {
    played_sides.push_back(side);
    if (side == 1) {
        const card_battle_player& p = state->players[1];
        side1_hand_played.assign(p.hand, p.hand + p.hand_count);
    }
}

class CardBouts : public CardMatchTest {
protected:
    void SetUp() override {
        CardMatchTest::SetUp();
        shuffles.clear();
        played_sides.clear();
        side1_hand_played.clear();
        sound_recorder_install();
        // Set after the base SetUp, which prepares the state that holds these function pointers.
        state->funcs.shuffle = record_shuffle;
        state->funcs.play_selected = record_play_selected;
    }

    // A record of a side at its next place, showing card index card in the slot given.
    card_play_record& add_record(int32_t side, int16_t slot, int32_t card, int16_t first = 0, int16_t second = 0) {
        // The map belongs to the slot, not to the record: using a slot again changes the card of
        // any earlier record that shows it. Callers give each record on the table its own slot.
        state->slot_map[slot] = (int16_t)card;
        card_side_records& rs = state->records[side];
        // Takes the next place and raises the count. Callers set the count back to 0 before a new
        // case and add at most six records to a side.
        card_play_record& r = rs.records[rs.count++];
        // The whole record is overwritten, so a caller sets the modifiers afterwards through the
        // reference returned.
        r = {slot, 0, 0, first, second, (int16_t)side, 0};
        return r;
    }

    // Runs the battle step from a sub-step, one frame each, with the screen stepped and confirm
    // pressed every other frame; a started action finishes at once. → the step's answer, and the
    // action codes started, in order.
    int32_t battle(uint8_t from, std::vector<int32_t>& actions, int32_t frames = 400) {
        state->command_substep = from;
        // The counter is cleared with the sub-step, so that nothing counted earlier shortens or
        // lengthens the step.
        state->command_counter = 0;
        uint16_t last = 0;
        for (int32_t n = 0; n < frames; n++) {
            // Frame 0 has no press, frame 1 has one, and so on by turns. The previous frame's
            // buttons are passed along too.
            uint16_t held = n % 2 ? PAD_CIRCLE : 0;
            card_pad(held, last);
            last = held;
            gfx_module.frame_ticks = 1;
            // This ends the action started in the frame before. Without it the status would stay
            // at CARD_STATUS_ACTION and the same action would be noted again.
            state->action_status = CARD_STATUS_COMMAND;
            int32_t answer = card_battle_step(state, screen);
            if (state->action_status == CARD_STATUS_ACTION) actions.push_back(state->next_action);
            // The screen is stepped after the battle step and before the answer is returned, so it
            // has also seen the last frame's changes.
            screen->task.main_fn(&screen->task, nullptr);
            if (answer) return answer;
        }
        // 0 means that the step gave no answer within the frames allowed.
        return 0;
    }
};

// The state's counts give a base value, and the record's modifiers 5 and 10 are added to it. Card
// 68 gets 20 x 2 records = 40, so 45 and 50. Card 240 gets 10 x (3 + 5) + 10 = 90, so 95, and 100
// cut to 99.
TEST_F(CardBouts, GrowingCardsTakeTheirValuesFromTheGameState) {
    // Side 0: 2 records, 4 cards in hand, 3 discarded; side 1: 4 records, 5 discarded.
    struct {
        int32_t card;
        int16_t first, second;
        const char* what;
    } cases[] = {
        {68, 45, 50, "20 per record of its side"},
        {111, 55, 60, "10 per hand card, and 10"},
        {154, 75, 80, "20 per discarded card of its side, and 10"},
        {197, 65, 70, "10 per record of both sides"},
        {240, 95, 99, "10 per discarded card of both sides, and 10; clamped to 99"},
        {67, 7, 8, "any other card keeps its values"},
    };
    for (const auto& c : cases) {
        state->records[0].count = state->records[1].count = 0;
        // The values 7 and 8 must be replaced for a growing card. For card 67 they stay, and its
        // modifiers are not added either.
        card_play_record& r = add_record(0, 3, c.card, 7, 8);
        r.first_modifier = 5;
        r.second_modifier = 10;
        // The second record of side 0 only raises the count. With side 1's four this makes the six
        // that give card 197 its 60.
        add_record(0, 4, 1, 1, 1);
        for (int16_t k = 0; k < 4; k++) add_record(1, (int16_t)(40 + k), 2, 1, 1);
        state->players[0].hand_count = 4;
        state->players[0].discard_count = 3;
        state->players[1].discard_count = 5;
        EXPECT_EQ(card_grow_values(state, screen), 1) << c.what;
        EXPECT_EQ(state->records[0].records[0].first_value, c.first) << c.what;
        EXPECT_EQ(state->records[0].records[0].second_value, c.second) << c.what;
    }
}

// The limit applies to the sum, not to the parts: 40 + 90 gives 99, 20 - 50 gives 0. The pairs 58
// and 59, -39 and -40 lie right at the two limits.
TEST_F(CardBouts, GrowingValuesStayWithin0To99) {
    struct {
        int32_t records; // of side 0, for card 68: 20 each
        int16_t modifier;
        int16_t value;
    } cases[] = {
        {2, 90, 99}, {1, -50, 0}, {2, 58, 98}, {2, 59, 99}, {2, -39, 1}, {2, -40, 0},
    };
    for (const auto& c : cases) {
        state->records[0].count = 0;
        card_play_record& r = add_record(0, 3, 68);
        r.first_modifier = r.second_modifier = c.modifier;
        // Starts at 1 because the card itself is one of the records counted.
        for (int32_t k = 1; k < c.records; k++) add_record(0, (int16_t)(3 + k), 1);
        card_grow_values(state, screen);
        EXPECT_EQ(state->records[0].records[0].first_value, c.value) << c.modifier << " with " << c.records;
        EXPECT_EQ(state->records[0].records[0].second_value, c.value) << c.modifier << " with " << c.records;
    }
}

TEST_F(CardBouts, WithoutRecordsNothingGrows) {
    EXPECT_EQ(card_grow_values(state, screen), 0);
    add_record(1, 40, 5);
    // The answer says that there is a record on the table, not that a value grew.
    EXPECT_EQ(card_grow_values(state, screen), 1) << "one side with a record";
}

// Card number 21 (index 20) has the series value 0x123, number 22 (index 21) none.
const std::vector<std::pair<int32_t, card_data_bytes>> series_cards = {
    {21, {1, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0x23, 0x01}}, {22, {1, 10, 10}}};

TEST_F(CardBouts, ASeriesIsARunOfThreeOrMoreEqualCardsWithASeriesValue) {
    // The series value is in the bytes at offsets 10 and 11, the low byte first: 0x23, 0x01 gives
    // 0x123.
    card_data_serve(series_cards);
    struct {
        std::vector<int32_t> cards; // side 0's records in place order
        int32_t found;              // the position after the run, -1 none
        std::vector<uint8_t> flags; // places 0-5
        const char* what;
    } cases[] = {
        {{20, 20, 20}, 3, {1, 1, 1, 0, 0, 0}, "three copies"},
        {{20, 20, 20, 20, 20, 20}, 6, {1, 1, 1, 1, 1, 1}, "six copies are one run"},
        {{20, 21, 20}, -1, {0, 0, 0, 0, 0, 0}, "two copies"},
        {{21, 21, 21}, -1, {0, 0, 0, 0, 0, 0}, "three copies without a series value"},
        {{21, 20, 21, 20, 21, 20}, 3, {0, 1, 0, 1, 0, 1}, "the run's own places, wherever they lie"},
    };
    for (const auto& c : cases) {
        state->records[0].count = 0;
        // Each record has its own slot, so several slots can show the same card index. That is
        // what makes copies.
        for (size_t k = 0; k < c.cards.size(); k++) add_record(0, (int16_t)(10 + k), c.cards[k]);
        // The flags and the mode are outputs of the search and are cleared, so that a case without
        // a series can show that nothing was written.
        for (uint8_t& f : state->work.choice_flags) f = 0;
        state->work.mode = 0;
        // The answer is not a place on the table: copies at places 1, 3 and 5 give 3. It counts in
        // an order where equal cards stand together. The flags name the places themselves.
        EXPECT_EQ(card_find_series(state, 0, 0), c.found) << c.what;
        std::vector<uint8_t> flags(state->work.choice_flags, state->work.choice_flags + 6);
        EXPECT_EQ(flags, c.flags) << c.what;
        // The mode takes the series value of the run found and stays 0 when there is none.
        EXPECT_EQ(state->work.mode, c.found < 0 ? 0 : 0x123) << c.what;
        if (c.found >= 0) {
            // Searching on from the answer must not find the same run again. In the mixed case the
            // three cards left have no series value, so they give -1 too.
            EXPECT_EQ(card_find_series(state, 0, c.found), -1) << c.what << ": nothing after it";
        }
    }
}

// A series on side 0 starts action 25 and one on side 1 starts 26. Six equal cards start one
// action, not two.
TEST_F(CardBouts, EachSeriesStartsOneSeriesActionOfItsSide) {
    card_data_serve(series_cards);
    struct {
        std::vector<int32_t> side0, side1;
        std::vector<int32_t> actions; // up to the end of the series search
    } cases[] = {
        {{20, 20, 20}, {}, {25}},
        {{20, 20, 20, 20, 20, 20}, {20, 20}, {25}},
        {{20, 20}, {20, 20, 20}, {26}},
        {{21, 21, 21}, {20, 21, 20}, {}},
    };
    for (const auto& c : cases) {
        state->records[0].count = state->records[1].count = 0;
        for (size_t k = 0; k < c.side0.size(); k++) add_record(0, (int16_t)(10 + k), c.side0[k]);
        for (size_t k = 0; k < c.side1.size(); k++) add_record(1, (int16_t)(50 + k), c.side1[k]);
        std::vector<int32_t> actions;
        state->command_substep = 1;
        state->command_counter = 0;
        // The search runs from sub-step 1 until 8, where the remembered card's part begins. The
        // limit of ten steps keeps a search that does not move on from hanging the test.
        for (int32_t n = 0; n < 10 && state->command_substep != 8; n++) {
            state->action_status = CARD_STATUS_COMMAND;
            card_battle_step(state, screen);
            if (state->action_status == CARD_STATUS_ACTION) actions.push_back(state->next_action);
        }
        EXPECT_EQ(state->command_substep, 8);
        EXPECT_EQ(actions, c.actions) << c.side0.size() << " and " << c.side1.size();
    }
}

TEST_F(CardBouts, PuttingCardsDownPlaysBothSidesSelectionsAndCountsTheTotals) {
    add_record(0, 3, 1, 10, 20);
    // The totals add up the row: 10 + 5 = 15 and 20 + 6 = 26 for side 0.
    add_record(0, 4, 1, 5, 6);
    add_record(1, 40, 1, 7, 9);
    // Side 1's hand out of its plan's order: slot 43 is of group 2, slots 41 and 42 of group 1
    // with priorities 5 and 2.
    card_battle_player& p1 = state->players[1];
    p1.hand_count = 3;
    p1.hand[0] = 43;
    p1.hand[1] = 41;
    p1.hand[2] = 42;
    // The plan is indexed by the slot less 40, so slot 43 has entry 3. The lower group comes
    // first, and within a group the lower priority: 42, 41, 43.
    state->plan[3] = {2, 0, 0};
    state->plan[1] = {1, 0, 5};
    state->plan[2] = {1, 0, 2};
    std::vector<int32_t> actions;
    int32_t done = 0;
    state->command_substep = 0;
    for (int32_t n = 0; n < 10 && !done; n++) {
        // Finishes the action of the step before, so the three actions come one after the other.
        state->action_status = CARD_STATUS_COMMAND;
        done = card_set_step(state, screen);
        if (state->action_status == CARD_STATUS_ACTION) actions.push_back(state->next_action);
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(actions, (std::vector<int32_t>{154, 157, 158}));
    EXPECT_EQ(played_sides, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(state->players[0].first_total, 15);
    EXPECT_EQ(state->players[0].second_total, 26);
    EXPECT_EQ(state->players[1].first_total, 7);
    EXPECT_EQ(state->players[1].second_total, 9);
    EXPECT_EQ(side1_hand_played, (std::vector<int16_t>{42, 41, 43})) << "side 1's hand ordered before its selection";
}

TEST_F(CardBouts, EqualTotalsGiveTheBoutToSide1UnderBanner18) {
    add_record(0, 3, 1);
    add_record(1, 40, 1);
    // Only the second totals are set; they are what the bout is decided on.
    state->players[0].second_total = state->players[1].second_total = 40;
    std::vector<int32_t> actions;
    // Sub-step 9 comes after the series and the remembered card. The answer 1 means that the bout
    // is over but the match goes on.
    EXPECT_EQ(battle(9, actions), 1);
    EXPECT_EQ(actions, (std::vector<int32_t>{21, 22, 23, 29})) << "both strike; side 1's table is cleared";
    EXPECT_EQ(state->bout_winner, 1);
    EXPECT_EQ(state->players[1].bouts_won, 1);
    EXPECT_EQ(state->players[0].bouts_won, 0);
    // The number on the winner's tab follows its bouts won.
    EXPECT_EQ(screen->panels[1].tab_number, 1);
}

TEST_F(CardBouts, TheTieBannerIsShownWhereTheBoutIsCounted) {
    add_record(0, 3, 1);
    add_record(1, 40, 1);
    state->players[0].second_total = state->players[1].second_total = 40;
    state->bout_winner = 1; // as the battle decides a tie
    state->command_substep = 11;
    state->command_counter = 0;
    // The screen task is not stepped in this loop, so the banner is still opening when it is
    // checked.
    for (int32_t n = 0; n < 60 && state->command_substep == 11; n++) {
        gfx_module.frame_ticks = 1;
        card_battle_step(state, screen);
    }
    EXPECT_EQ(screen->banner.message, 18);
    EXPECT_EQ(screen->banner.state, CARD_RECORD_OPENING);
    EXPECT_EQ(screen->popups[5].state, CARD_RECORD_IDLE) << "no bout popup";
}

// When one side has no records there are no strike actions 21 and 22. Action 28 ends a bout won by
// side 0 and 29 one won by side 1; 23 or 24 comes before it where the larger side has no records.
TEST_F(CardBouts, WithRecordsOnOneSideOnlyNobodyStrikes) {
    struct {
        bool records0, records1;
        int16_t total0, total1;
        std::vector<int32_t> actions;
        uint8_t winner;
        const char* what;
    } cases[] = {
        {true, false, 30, 0, {28}, 0, "side 0 has the records and the larger total"},
        {false, true, 0, 20, {29}, 1, "side 1 has the records and the larger total"},
        {false, false, 0, 0, {29}, 1, "no records at all: side 1 on the tie"},
        {true, false, 0, 0, {23, 29}, 1, "tied; the larger side 1 has no records: its table is cleared"},
        {false, true, 10, 0, {24, 28}, 0, "the larger side 0 has no records"},
    };
    for (const auto& c : cases) {
        state->records[0].count = state->records[1].count = 0;
        // Reset for each case, because a second win would end the match and change the answer from
        // 1 to 2.
        state->players[0].bouts_won = state->players[1].bouts_won = 0;
        if (c.records0) add_record(0, 3, 1);
        if (c.records1) add_record(1, 40, 1);
        state->players[0].second_total = c.total0;
        state->players[1].second_total = c.total1;
        std::vector<int32_t> actions;
        EXPECT_EQ(battle(9, actions), 1) << c.what;
        EXPECT_EQ(actions, c.actions) << c.what;
        EXPECT_EQ(state->bout_winner, c.winner) << c.what;
        EXPECT_EQ(state->players[c.winner].bouts_won, 1) << c.what;
    }
}

TEST_F(CardBouts, TheWinnersTabBlinksOnItsPanelAfterTheChoicePhaseTookThePanelsOut) {
    card_drawing_on();
    // Uses card_turn_step, not the battle step alone, so the command change and the panels take
    // part as in a match.
    auto run_frame = [&] {
        card_pad(0);
        gfx_module.frame_ticks = 1;
        card_turn_step(state, screen);
        card_drawing_frame_start();
        screen->task.main_fn(&screen->task, nullptr);
    };
    screen->card_screen_panels_reset(screen);
    screen->card_screen_panels_in(screen);
    for (int32_t n = 0; n < 25; n++) run_frame();
    screen->card_screen_panels_out(screen); // as the second choice phase ends
    for (int32_t n = 0; n < 15; n++) run_frame();
    // Side 0 wins the bout without strikes; the battle brings the panels in again.
    state->players[0].second_total = 10;
    // With command 7 current and 8 next, the turn step enters the battle itself; the test sets no
    // sub-step.
    state->current_command = 7;
    state->next_command = 8;
    state->action_status = CARD_STATUS_COMMAND;
    for (int32_t n = 0; n < 100 && state->command_substep != 11; n++) run_frame();
    // The panels may still be moving in when sub-step 11 begins. The tab's pixel means something
    // only once the panel is at rest.
    for (int32_t n = 0; n < 30 && screen->panels[0].state != CARD_PANEL_AT_REST; n++) run_frame();
    ASSERT_EQ(state->command_substep, 11) << "still blinking once the panels are in";
    std::vector<uint16_t> seen;
    std::string path;
    for (int32_t n = 0; n < 4; n++) {
        run_frame();
        path = card_drawing_picture("card_winner_tab");
        seen.push_back(card_drawn_pixel(275 + 3, 189 + 3));
    }
    const uint16_t won0 = card_square_colour(0, 17), won1 = card_square_colour(0, 18);
    // Either picture may be the one showing when sampling starts, so the expected row is built
    // from the first pixel. After that the two must change places at every frame.
    const std::vector<uint16_t> blink = seen[0] == won0 ? std::vector<uint16_t>{won0, won1, won0, won1}
                                                        : std::vector<uint16_t>{won1, won0, won1, won0};
    EXPECT_EQ(seen, blink) << "tab frames 17 and 18 by turns at the tab's place; picture: " << path;
}

// Action 27 must run as many times as the count says, and not at all when the card or the count is
// 0.
TEST_F(CardBouts, TheRememberedCardRunsItsActionOncePerCount) {
    struct {
        uint8_t card, count;
        int32_t runs;
    } cases[] = {{0, 0, 0}, {0, 3, 0}, {5, 0, 0}, {5, 1, 1}, {5, 3, 3}};
    for (const auto& c : cases) {
        state->remembered_card = c.card;
        state->remembered_count = c.count;
        state->command_substep = 8;
        int32_t runs = 0;
        for (int32_t n = 0; n < 10 && state->command_substep == 8; n++) {
            state->action_status = CARD_STATUS_COMMAND;
            card_battle_step(state, screen);
            // Only action 27 is counted, so another action started in this sub-step would not
            // change the number.
            if (state->action_status == CARD_STATUS_ACTION && state->next_action == 27) runs++;
        }
        EXPECT_EQ(state->command_substep, 9) << int(c.card) << "/" << int(c.count);
        EXPECT_EQ(runs, c.runs) << int(c.card) << "/" << int(c.count);
    }
}

TEST_F(CardBouts, ASecondBoutWonBySide0PlaysTheVictoryAndShowsTheRewardBeforeTheEnd) {
    add_record(0, 3, 1);
    state->players[0].second_total = 50;
    // With one bout already won, this win makes two and ends the match, which battle answers with
    // 2.
    state->players[0].bouts_won = 1;
    state->reward_item = 371;
    // Set to the opposite of the expected result, so that the 0 found later must have been written
    // by the battle.
    state->player_lost = 1;
    screen->card_screen_panels_in(screen);
    std::vector<int32_t> actions;
    EXPECT_EQ(battle(9, actions), 2);
    EXPECT_EQ(state->player_lost, 0);
    EXPECT_EQ(state->players[0].bouts_won, 2);
    // The reward item's number is the banner's message number.
    EXPECT_EQ(screen->banner.message, 371) << "the reward banner";
    EXPECT_EQ(screen->banner.layout, 3);
    EXPECT_EQ(std::count(recorded_sounds().begin(), recorded_sounds().end(), CARD_VICTORY_MUSIC), 1);
    EXPECT_EQ(state->view_request, CARD_VIEW_HIDE) << "the table view went away";
    EXPECT_TRUE(actions.empty()) << "no bout-end action";
}

TEST_F(CardBouts, ASecondBoutWonBySide1EndsTheMatchLostWithoutAReward) {
    add_record(1, 40, 1);
    state->players[1].second_total = 50;
    state->players[1].bouts_won = 1;
    state->reward_item = 371;
    // Again the opposite of what is expected: the battle has to set it to 1.
    state->player_lost = 0;
    std::vector<int32_t> actions;
    EXPECT_EQ(battle(9, actions), 2);
    EXPECT_EQ(state->player_lost, 1);
    EXPECT_EQ(state->players[1].bouts_won, 2);
    // The lost match shows its result in popup 5. The reward banner and the victory music are
    // checked to be missing.
    EXPECT_EQ(screen->popups[5].value, 22);
    EXPECT_NE(screen->banner.message, 371);
    EXPECT_EQ(std::count(recorded_sounds().begin(), recorded_sounds().end(), CARD_VICTORY_MUSIC), 0);
}

TEST_F(CardBouts, TheNextBoutPutsTheHandsBackAndStartsClean) {
    card_battle_player& p0 = state->players[0];
    // 12 cards dealt and 28 left make 40. Putting back a hand of three moves the position to 9 and
    // leaves 31.
    p0.deck_position = 12;
    p0.deck_remaining = 28;
    p0.hand_count = 3;
    p0.hand[0] = 31;
    p0.hand[1] = 7;
    p0.hand[2] = 19;
    for (card_battle_player& p : state->players) {
        p.first_total = 40;
        p.second_total = 50;
    }
    state->remembered_card = 9;
    state->remembered_count = 2;
    state->bout_number = 1;
    // Side 1 dealt slots 40 to 44 and holds 43 and 41; in bout 1 its positions 5 and 6 are
    // available, 7 to 20 become available in bout 2, 21 to 35 later, 36 on never.
    card_battle_player& p1 = state->players[1];
    for (int16_t i = 0; i < CARD_DECK_CARDS; i++) p1.deck[i] = (int16_t)(40 + i);
    p1.deck_position = 5;
    p1.deck_remaining = 35;
    p1.hand_count = 2;
    p1.hand[0] = 43;
    p1.hand[1] = 41;
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++) {
        // The positions run backwards from 39, so that their reset to 0, 1, 2 and so on can be
        // seen.
        state->deck_order[i].position = (uint8_t)(39 - i);
        state->deck_order[i].availability = i < 5 ? 1 : i < 7 ? 2 : i < 21 ? 5 : i < 36 ? 8 : 7;
    }
    // The used part of side 1's deck begins at 36, where the entries with availability 7 begin.
    state->deck_tail = 36;

    card_next_bout(state, screen);

    EXPECT_EQ(p0.deck_position, 9);
    EXPECT_EQ(p0.deck_remaining, 31);
    EXPECT_EQ(p0.hand_count, 0);
    // The hand fills the three places just below the old position, 9 to 11, in its own order.
    EXPECT_EQ(p0.deck[9], 31);
    EXPECT_EQ(p0.deck[10], 7);
    EXPECT_EQ(p0.deck[11], 19);
    // There is one shuffle, side 0's. Side 1's deck is rearranged without one.
    ASSERT_EQ(shuffles.size(), 1u);
    EXPECT_EQ(shuffles[0].start, 9) << "the undealt deck, the returned hand with it";
    EXPECT_EQ(shuffles[0].count, 31);
    EXPECT_EQ(state->remembered_card, 0);
    EXPECT_EQ(state->remembered_count, 0);
    for (const card_battle_player& p : state->players) {
        EXPECT_EQ(p.first_total, 0);
        EXPECT_EQ(p.second_total, 0);
    }
    EXPECT_EQ(state->bout_number, 2);
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++) EXPECT_EQ(state->deck_order[i].position, i);
    // Side 1's hand went back on its deck and, with the cards available in bout 1, to the end
    // of its used deck, never to become available again.
    EXPECT_EQ(p1.hand_count, 0) << "side 1's hand";
    // The hand of two goes back to places 3 and 4. With the cards at 5 and 6 that makes four used
    // cards, 43, 41, 45 and 46, to be moved from the front.
    EXPECT_EQ(p1.deck_position, 3);
    EXPECT_EQ(p1.deck_remaining, 37);
    // The cards from 7 to 35 move down by four: 47 from place 7 to 3, 75 from place 35 to 31. The
    // four used cards then fill 32 to 35.
    EXPECT_EQ(p1.deck[3], 47);
    EXPECT_EQ(p1.deck[31], 75);
    EXPECT_EQ(std::vector<int16_t>(p1.deck + 32, p1.deck + 36), (std::vector<int16_t>{43, 41, 45, 46}));
    for (int32_t i = 32; i < 36; i++) EXPECT_EQ(state->deck_order[i].availability, 7) << i;
    // The cards for bout 2 lay at 7 to 20 and now lie at 3 to 16, so their end is 17. The tail
    // likewise goes from 36 to 32.
    EXPECT_EQ(state->available_end, 17) << "counted for bout 2";
    EXPECT_EQ(state->deck_tail, 32);
}

// Only two places lie below deck position 2, so two of the four hand cards go back and the other
// two are dropped, with a line in the log. The position must stop at 0 and not go below it.
TEST_F(CardBouts, AHandLargerThanTheDealtPartOfTheDeckStaysInsideTheDeckList) {
    card_battle_player& p0 = state->players[0];
    p0.deck_position = 2;
    p0.deck_remaining = 38;
    p0.hand_count = 4;
    for (int16_t i = 0; i < 4; i++) p0.hand[i] = (int16_t)(20 + i);
    int lines = log_ring_count();
    // The newest line before the call is kept, or an empty text when the log has none yet.
    std::string before = lines > 0 ? log_ring_line(lines - 1) : "";
    card_next_bout(state, screen);
    lines = log_ring_count();
    ASSERT_GE(lines, 1);
    EXPECT_NE(std::string(log_ring_line(lines - 1)).find("4 hand cards do not fit above deck position 2: 2 dropped"),
              std::string::npos);
    // If the line before the newest is still the old one, exactly one line was added.
    EXPECT_EQ(lines >= 2 ? std::string(log_ring_line(lines - 2)) : std::string(), before) << "one line";
    EXPECT_EQ(p0.deck_position, 0);
    EXPECT_EQ(p0.deck_remaining, 40);
    EXPECT_EQ(p0.hand_count, 0);
    // The first two hand cards are the ones kept; 22 and 23 are dropped.
    EXPECT_EQ(p0.deck[0], 20);
    EXPECT_EQ(p0.deck[1], 21);
}

}} // namespace
