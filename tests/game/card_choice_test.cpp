// The choice phase of the card battle, walked through the turn step with the question, the card
// list and the play confirmation answered on the pad and the computer choosing by its plan,
// and the card zones it uses: taking a card from the hand, the targets of a stack entry, the play
// records, sorting and shuffling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/card_fixtures.h"
#include "game/overlay_functions.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_8009DBE8.h"
#include "src/cardgame/cardgame_8009F998.h"
#include "src/cardgame/cardgame_800A1AF8.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

// Card indices of the card table used here, with their play codes and kinds.
enum : int16_t {
    CARD_PLAY_115 = 4,  // play code 115, kind 9
    CARD_PLAY_116 = 10, // play code 116, kind 9
    CARD_PLAY_117 = 14, // play code 117, kind 9
    CARD_COUNTER = 8,   // play code 131, kind 9
    CARD_KIND_4 = 0,    // play code 145, kind 4
    CARD_KIND_1 = 2,    // play code 142, kind 1
};

class CardChoice : public CardMatchTest {
protected:
    void SetUp() override {
        CardMatchTest::SetUp();
        listed_position = 0;
        list_cancel = false;
        ticks_per_frame = 1;
        answer_no = false;
        confirmation_answer = PAD_CIRCLE;
    }

    int32_t frame(uint16_t held = 0) {
        card_pad(held, last_held);
        last_held = held;
        gfx_module.frame_ticks = ticks_per_frame;
        int32_t over = card_turn_step(state, screen);
        card_drawing_frame_start();
        screen->task.main_fn(&screen->task, nullptr);
        return over;
    }
    // Gives a side a hand of card indices, in card slots from first on.
    void hand(int32_t side, const std::vector<int16_t>& cards) {
        card_battle_player& p = state->players[side];
        int16_t first = side == 0 ? 0 : CARD_SIDE1_FIRST_SLOT;
        p.hand_count = 0;
        for (int16_t card : cards) {
            int16_t slot = (int16_t)(first + p.hand_count);
            state->slot_map[slot] = card;
            p.hand[p.hand_count++] = slot;
        }
    }
    // The plan groups of side 1's hand cards, in hand order: in the first choice phase it opens
    // with a card of group 1 and answers a card of its counter list from its first group-4 card on.
    void plan_groups(const std::vector<uint8_t>& groups) {
        for (size_t i = 0; i < groups.size(); i++) state->plan[i].group = groups[i];
    }
    // Command state 5 begins with the opener, every hand card usable.
    void begin(uint8_t opener) {
        // Every card of the hands is usable in the first choice phase (type 4, class 2).
        std::vector<std::pair<int32_t, card_data_bytes>> usable;
        for (int16_t card : {CARD_PLAY_115, CARD_PLAY_116, CARD_PLAY_117, CARD_COUNTER, CARD_KIND_4, CARD_KIND_1})
            usable.push_back({card + 1, {1, 0, 0, 4}});
        card_data_serve(usable);
        state->current_command = 5;
        state->next_command = 0;
        state->action_status = CARD_STATUS_COMMAND;
        state->opening_side = opener;
        state->choice.state = 0;
    }
    // Frames until done() holds (→ the frames run) or the limit (-1); confirm is pressed every
    // other frame while the phase's caption or the computer's presented card is open, the
    // question is answered yes (confirm) or no (cancel, with answer_no) while its banner is open,
    // a played card's confirmation with confirmation_answer while it waits, and the card list as
    // list_choice() says.
    template <typename F> int32_t run_until(F done, int32_t limit = 3000) {
        for (int32_t n = 0; n < limit; n++) {
            if (done()) return n;
            bool caption = screen->popups[5].state == CARD_RECORD_OPEN;
            bool asked = state->action_status == CARD_STATUS_ACTION && state->current_action == 152 &&
                         screen->banner.state == CARD_RECORD_OPEN;
            bool confirming = state->action_status == CARD_STATUS_ACTION && state->current_action >= 112 &&
                              state->current_action <= 149 && state->work.step == 2;
            bool presented = state->action_status == CARD_STATUS_ACTION && state->current_action == 19 &&
                             state->work.step == 3;
            uint16_t press = caption || presented ? (uint16_t)PAD_CIRCLE
                             : asked      ? (uint16_t)(answer_no ? PAD_CROSS : PAD_CIRCLE)
                             : confirming ? confirmation_answer
                                          : list_choice();
            frame(n % 2 == 0 ? press : (uint16_t)0);
        }
        return -1;
    }
    // In the card list the player walks to listed_position and confirms it, or cancels.
    uint16_t list_choice() const {
        if (state->action_status != CARD_STATUS_ACTION || state->current_action != 153 || state->work.step != 3) return 0;
        if (list_cancel) return PAD_CROSS;
        return state->work.cursor < listed_position ? (uint16_t)PAD_RIGHT : (uint16_t)PAD_CIRCLE;
    }
    bool phase_over() const { return state->current_command == 5 && state->next_command == 10; }
    std::vector<int16_t> hand_cards(int32_t side) const {
        const card_battle_player& p = state->players[side];
        std::vector<int16_t> cards;
        for (int32_t i = 0; i < p.hand_count; i++) cards.push_back(state->slot_map[p.hand[i]]);
        return cards;
    }

    uint16_t last_held = 0;
    int32_t ticks_per_frame = 1;
    bool answer_no = false;
    int32_t listed_position = 0; // the hand position the player chooses in the card list
    bool list_cancel = false;
    uint16_t confirmation_answer = PAD_CIRCLE; // the player plays the card
};

TEST_F(CardChoice, TheOpenerChoosesAtDepths0And2AndTheStackResolvesAtDepth3) {
    for (uint8_t opener : {0, 1}) {
        SetUp();
        hand(0, {CARD_PLAY_115, CARD_PLAY_115, CARD_PLAY_115});
        hand(1, {CARD_PLAY_115, CARD_PLAY_115, CARD_PLAY_115});
        // The computer opens with its group-1 card and answers the player's card with a group-4 one.
        plan_groups({1, 4, 4});
        state->counter_list[0] = CARD_PLAY_115;
        state->counter_list[1] = 255;
        begin(opener);
        std::vector<std::pair<int32_t, int32_t>> walk; // (depth, side) of every choice
        uint8_t last = 0;
        int32_t n = run_until([&] {
            uint8_t now = state->choice.state;
            if (now != last && (now == 2 || now == 3)) walk.push_back({state->choice.depth, now - 2});
            last = now;
            return now == 13;
        });
        ASSERT_GE(n, 0) << "opener " << (int)opener;
        int32_t other = opener ^ 1;
        std::vector<std::pair<int32_t, int32_t>> want = {{0, opener}, {1, other}, {2, opener}};
        EXPECT_EQ(walk, want) << "opener " << (int)opener;
        EXPECT_EQ(state->action_status, CARD_STATUS_RESOLVE);
        EXPECT_EQ(state->resolve.depth_at_start, 3) << "no fourth card";
        for (int32_t d = 0; d < 3; d++) EXPECT_EQ(state->stack[d].side, d == 1 ? other : opener) << d;
        EXPECT_EQ(state->players[opener].hand_count, 1);
        EXPECT_EQ(state->players[other].hand_count, 2);
        // Once the stack is resolved the other side opens the next cycle.
        walk.clear();
        n = run_until([&] {
            uint8_t now = state->choice.state;
            if (now != last && (now == 2 || now == 3)) walk.push_back({state->choice.depth, now - 2});
            last = now;
            return !walk.empty();
        });
        ASSERT_GE(n, 0) << "opener " << (int)opener;
        EXPECT_EQ(state->choice.depth, 0);
        EXPECT_EQ(walk[0], std::make_pair(0, other)) << "opener " << (int)opener;
        TearDown();
    }
}

TEST_F(CardChoice, TwoPassesInARowEndThePhaseEachWaiting20FramesAndShowingItsLabel) {
    struct {
        uint8_t opener;
        int32_t ticks; // per frame: the wait counts frames, not ticks
        const char* what;
    } cases[] = {
        {0, 1, "the player passes first"},
        {1, 1, "the computer passes first"},
        {0, 2, "the player passes first, 2 ticks a frame"},
    };
    for (const auto& c : cases) {
        SetUp();
        ticks_per_frame = c.ticks;
        hand(0, {CARD_PLAY_115});
        hand(1, {CARD_PLAY_115});
        answer_no = true;
        plan_groups({0}); // the computer has no card to open with
        begin(c.opener);
        std::vector<int32_t> labels;      // the side whose label opened, per pass
        std::vector<int32_t> waits;       // frames spent waiting after each pass
        std::vector<std::pair<int32_t, int32_t>> cycles; // (state, opener) after each new cycle
        uint8_t last = 0;
        int32_t waiting = 0;
        int32_t n = run_until([&] {
            uint8_t now = state->choice.state;
            if (now == 11 && last != 11) {
                for (int32_t side = 0; side < CARD_SIDES; side++)
                    if (screen->panels[side].label_state == CARD_RECORD_OPENING) labels.push_back(side);
                waiting = 0;
            }
            if (now == 11) waiting++;
            if (last == 11 && now != 11) waits.push_back(waiting);
            if (last == 14) cycles.push_back({now, state->choice.opening_side});
            last = now;
            return phase_over();
        });
        ASSERT_GE(n, 0) << c.what;
        EXPECT_EQ(state->choice.passes, 2) << c.what;
        std::vector<int32_t> want_labels = {c.opener, c.opener ^ 1};
        EXPECT_EQ(labels, want_labels) << c.what;
        EXPECT_EQ(waits, std::vector<int32_t>({20, 20})) << c.what;
        std::vector<std::pair<int32_t, int32_t>> want_cycles = {{1, c.opener ^ 1}, {15, c.opener}};
        EXPECT_EQ(cycles, want_cycles) << c.what << ": the other side opens, the second pass ends the phase";
        for (int32_t side = 0; side < CARD_SIDES; side++)
            EXPECT_NE(screen->panels[side].label_state, CARD_RECORD_OPEN) << c.what << ": label " << side << " goes";
        EXPECT_EQ(screen->panels[0].done, 0) << c.what << ": the panels went out";
        EXPECT_EQ(state->view_state, 0) << c.what;
        TearDown();
    }
}

TEST_F(CardChoice, APassLabelGoesWhenTheOtherSidePlaysAndComesBackWhenTheListIsCancelled) {
    // The player passes; the computer then opens and plays: the player's label goes.
    hand(0, {CARD_PLAY_115});
    hand(1, {CARD_PLAY_115});
    answer_no = true;
    plan_groups({1}); // the computer opens with its card
    begin(0);
    ASSERT_GE(run_until([&] { return state->choice.state == 11; }), 0);
    EXPECT_EQ(screen->panels[0].label_state, CARD_RECORD_OPENING);
    ASSERT_GE(run_until([&] { return state->choice.state == 10; }), 0);
    EXPECT_EQ(screen->panels[0].label_state, CARD_RECORD_CLOSING) << "side 1 played after side 0's pass";
    // Side 0 answers no on the non-empty stack: no pass, the stack resolves.
    ASSERT_GE(run_until([&] { return state->choice.state == 13; }), 0);
    EXPECT_EQ(state->choice.passes, 0);
    EXPECT_NE(screen->panels[0].label_state, CARD_RECORD_OPENING);

    // The computer passes; the player says yes (its label goes), then cancels the list (it is back).
    SetUp();
    hand(0, {CARD_PLAY_115});
    hand(1, {CARD_PLAY_115});
    plan_groups({0}); // the computer has no card to open with
    list_cancel = true;
    begin(1);
    ASSERT_GE(run_until([&] { return state->choice.state == 11; }), 0);
    EXPECT_EQ(screen->panels[1].label_state, CARD_RECORD_OPENING);
    ASSERT_GE(run_until([&] { return state->choice.state == 4; }), 0);
    EXPECT_EQ(screen->panels[1].label_state, CARD_RECORD_CLOSING) << "side 0 plays after side 1's pass";
    EXPECT_EQ(screen->panels[0].label_state, CARD_RECORD_IDLE) << "side 0 never passed";
    ASSERT_GE(run_until([&] { return state->choice.state == 2; }), 0);
    EXPECT_EQ(screen->panels[1].label_state, CARD_RECORD_OPENING) << "the list was cancelled: the pass stands";
    EXPECT_EQ(screen->panels[0].label_state, CARD_RECORD_IDLE);
}

TEST_F(CardChoice, TheTableComesBackWhenTheListIsCancelledSoThatTheCardResolvedNextIsSeen) {
    // The computer opens; the player looks at the hand, cancels and lets the stack resolve.
    card_drawing_on();
    hand(0, {CARD_PLAY_115});
    hand(1, {CARD_PLAY_116});
    plan_groups({1});
    list_cancel = true;
    begin(1);
    ASSERT_GE(run_until([&] { return state->choice.state == 4; }), 0);
    ASSERT_GE(run_until([&] { return state->choice.state == 2; }), 0);
    answer_no = true;
    // The computer's card is presented where it lies on the stack.
    ASSERT_GE(run_until([&] { return state->action_status == CARD_STATUS_RESOLVE && state->resolve.step == 5 &&
                                     state->resolve.step_counter == 1 && state->resolve.step_timer > 10; }),
              0);
    const std::string path = card_drawing_picture("card_resolved_after_cancelled_list");
    EXPECT_EQ(card_drawn_pixel(81 + 4 + 3, 97 + 33 + 3), card_square_colour(1, 30)) << "the stack card's face; picture: " << path;
}

TEST_F(CardChoice, ACardThatPutsAHandCardDownIsPresentedOnTheTable) {
    // Card 39 (play code 150) chooses the numbered hand card it will put down (151) from a second
    // list of the hand; then it is presented on its way to the stack, over the table.
    enum : int16_t { CARD_PUTS_DOWN = 39, NUMBERED = 6 };
    card_drawing_on();
    card_data_serve({{CARD_PUTS_DOWN + 1, {1, 0, 0, 4}}, {NUMBERED + 1, {5, 3, 4, 16}}});
    hand(0, {CARD_PUTS_DOWN, NUMBERED});
    hand(1, {});
    state->slot_map[41] = CARD_PUTS_DOWN;
    state->records[1].count = 1;
    state->records[1].records[0] = {41, 0, 0, 1, 1, 1, 0};
    listed_position = 1; // the hand is sorted: card 39 comes second
    state->current_command = 5; // the first choice phase, side 0 opening
    state->action_status = CARD_STATUS_COMMAND;
    ASSERT_GE(run_until([&] { return state->current_action == 151 && state->work.step == 2; }), 0);
    frame(PAD_CIRCLE);
    frame();
    ASSERT_GE(run_until([&] { return state->current_action == 18 && state->work.step == 6; }), 0);
    const std::string path = card_drawing_picture("card_put_down_presented");
    EXPECT_EQ(card_drawn_pixel(24 + 4 + 3, 50 + 33 + 3), card_square_colour(1, 30)) << "side 1's record; picture: " << path;
}

TEST_F(CardChoice, TheComputersCounterCardLinksAndMarksTheCardItAnswers) {
    card_drawing_on();
    hand(0, {CARD_PLAY_115});
    hand(1, {CARD_COUNTER});
    plan_groups({4});
    state->counter_list[0] = CARD_PLAY_115;
    state->counter_list[1] = 255;
    begin(0);
    ASSERT_GE(run_until([&] { return state->choice.state == 9; }), 0) << "the computer answers";
    EXPECT_EQ(state->choice.depth, 1);
    EXPECT_EQ(state->stack[1].slot, CARD_SIDE1_FIRST_SLOT);
    EXPECT_EQ(state->stack[0].link, 1) << "the answered card is linked";
    for (int32_t i = 0; i < 15; i++) EXPECT_EQ(state->work.marks[i], i == 12 ? 1 : 0) << "mark " << i;
    // Once the answer is on the stack, the card it answers carries the answer's marker.
    ASSERT_GE(run_until([&] { return state->choice.state == 1 && state->choice.depth == 2; }), 0);
    EXPECT_EQ(screen->cards[12].icons[1], 1);
    frame();
    const std::string path = card_drawing_picture("card_counter_answer_marked");
    EXPECT_EQ(card_drawn_pixel_of(screen, 12, 3, 21), card_square_colour(0, 56))
        << "marker B on the answered card; picture: " << path;
}

TEST_F(CardChoice, ACancelledTargetPutsTheCardBackAndSortsTheHandAgain) {
    hand(0, {CARD_PLAY_115, CARD_PLAY_116, CARD_PLAY_117});
    hand(1, {});
    listed_position = 1;
    confirmation_answer = PAD_CROSS; // the card's confirmation is cancelled
    begin(0);
    ASSERT_GE(run_until([&] { return state->choice.state == 6; }), 0);
    ASSERT_GE(run_until([&] { return state->choice.state == 4; }), 0);
    EXPECT_EQ(state->stack[0].slot, 1) << "the listed card was taken";
    EXPECT_EQ(hand_cards(0), std::vector<int16_t>({CARD_PLAY_115, CARD_PLAY_116, CARD_PLAY_117}));
    EXPECT_EQ(state->choice.depth, 0);
}

TEST_F(CardChoice, TakingTheMarkedCardFillsTheEntryBeingPrepared) {
    struct {
        uint8_t chooser;
        int8_t depth;
        std::vector<int16_t> cards;
        std::vector<int32_t> marks;
        int16_t slot;
        uint8_t kind;
        int32_t play_code;
        std::vector<int16_t> left;
        const char* what;
    } cases[] = {
        {0, 0, {CARD_KIND_4, CARD_COUNTER, CARD_KIND_1}, {1}, 1, 9, 131, {CARD_KIND_4, CARD_KIND_1}, "side 0's second card"},
        {1, 2, {CARD_KIND_1, CARD_KIND_4, CARD_COUNTER}, {0}, 0, 1, 142, {CARD_KIND_4, CARD_COUNTER}, "side 1 at depth 2"},
        {0, 1, {CARD_KIND_1, CARD_KIND_4, CARD_COUNTER}, {2, 1}, 1, 4, 145, {CARD_KIND_1, CARD_COUNTER}, "the first mark"},
        {0, 0, std::vector<int16_t>(11, CARD_PLAY_115), {}, 0, 9, 115, std::vector<int16_t>(10, CARD_PLAY_115), "none marked"},
    };
    for (const auto& c : cases) {
        hand(c.chooser, c.cards);
        memset(state->work.marks, 0, sizeof state->work.marks);
        for (int32_t m : c.marks) state->work.marks[m] = 1;
        state->choice.chooser = c.chooser;
        state->choice.depth = c.depth;
        state->stack[c.depth] = {-1, 0, 9, 0, 0};
        EXPECT_EQ(card_take_selected(state), c.play_code) << c.what;
        const card_stack_entry& e = state->stack[c.depth];
        int16_t first = c.chooser ? CARD_SIDE1_FIRST_SLOT : 0;
        EXPECT_EQ(e.slot, first + c.slot) << c.what;
        EXPECT_EQ(e.side, c.chooser) << c.what;
        EXPECT_EQ(e.kind, c.kind) << c.what;
        EXPECT_EQ(hand_cards(c.chooser), c.left) << c.what;
    }
    // A hand beyond ten cards: the twelfth is taken.
    std::vector<int16_t> twelve(11, CARD_PLAY_115);
    twelve.push_back(CARD_COUNTER);
    hand(0, twelve);
    memset(state->work.marks, 0, sizeof state->work.marks);
    state->work.marks[11] = 1;
    state->choice.chooser = 0;
    state->choice.depth = 0;
    EXPECT_EQ(card_take_selected(state), 131);
    EXPECT_EQ(state->stack[0].slot, 11);
    EXPECT_EQ(state->players[0].hand_count, 11);
}

TEST_F(CardChoice, AStackEntryMarksThePlacesItsKindMayActOn) {
    // Card numbers 201-205 of categories 1, 3, 2, 4, 6.
    card_data_serve({{201, {1, 5, 5}}, {202, {3, 5, 5}}, {203, {2, 5, 5}}, {204, {4, 5, 5}}, {205, {6, 5, 5}}});
    auto put = [&](int32_t side, int32_t k, int16_t slot, int32_t number, int16_t serial) {
        state->slot_map[slot] = (int16_t)(number - 1);
        state->records[side].records[k].slot = slot;
        state->records[side].records[k].serial = serial;
    };
    state->records[0].count = 2;
    put(0, 0, 3, 201, 5);
    put(0, 1, 4, 202, 6);
    state->records[1].count = 3;
    put(1, 0, 43, 203, 7);
    put(1, 1, 44, 204, 8);
    put(1, 2, 45, 205, 9);
    struct {
        uint8_t kind;
        std::vector<int32_t> places;
    } cases[] = {
        {0, {7}},          {1, {6, 7, 8}},       {2, {0, 1}},    {3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {4, {1, 6, 7, 8}}, {5, {0, 1, 7, 8}},    {6, {1}},       {7, {0, 1, 6, 8}},
        {8, {8}},          {9, {}},
    };
    for (const auto& c : cases) {
        state->choice.depth = 1;
        state->stack[1] = {0, 0, 0, c.kind, 8};
        memset(state->work.marks, 1, sizeof state->work.marks);
        card_mark_targets(state, screen);
        std::vector<int32_t> marked;
        for (int32_t place = 0; place < CARD_RECORD_PLACES; place++)
            if (state->work.marks[place]) marked.push_back(place);
        EXPECT_EQ(marked, c.places) << "kind " << (int)c.kind;
        EXPECT_EQ(state->work.marks[CARD_RECORD_PLACES], 1) << "only the 12 places are cleared";
    }
}

TEST_F(CardChoice, PlayingTheSelectionKeepsAtMostTheCountAsRecordsButRemovesEveryMarkedCard) {
    card_data_serve({{101, {5, 10, 20}}, {102, {5, 11, 21}}, {103, {5, 12, 22}}, {104, {5, 13, 23}},
                     {105, {5, 14, 24}}, {106, {5, 15, 25}}, {107, {5, 16, 26}}, {108, {5, 17, 27}}});
    struct {
        uint8_t count;
        std::vector<int32_t> marked;
        std::vector<int16_t> recorded; // hand positions
        std::vector<int16_t> left;
        const char* what;
    } cases[] = {
        {3, {0, 2, 3, 5, 7}, {0, 2, 3}, {1, 4, 6}, "five marked, three kept"},
        {6, {1, 6}, {1, 6}, {0, 2, 3, 4, 5, 7}, "fewer marked than the count"},
        {0, {4}, {}, {0, 1, 2, 3, 5, 6, 7}, "a count of 0"},
    };
    for (const auto& c : cases) {
        card_battle_player& p = state->players[1];
        p.hand_count = 8;
        for (int16_t i = 0; i < 8; i++) {
            p.hand[i] = (int16_t)(CARD_SIDE1_FIRST_SLOT + i);
            state->slot_map[CARD_SIDE1_FIRST_SLOT + i] = (int16_t)(100 + i);
        }
        // As the card list leaves them: the marked cards lose their choice flags, the others
        // keep theirs.
        memset(state->work.marks, 0, sizeof state->work.marks);
        memset(state->work.choice_flags, 1, sizeof state->work.choice_flags);
        for (int32_t m : c.marked) {
            state->work.marks[m] = 1;
            state->work.choice_flags[m] = 0;
        }
        state->work.selection_count = c.count;
        state->records[1].count = 4;
        state->play_serial = 10;
        card_play_selected(state, 1);
        const card_side_records& rs = state->records[1];
        ASSERT_EQ(rs.count, c.recorded.size()) << c.what;
        for (size_t k = 0; k < c.recorded.size(); k++) {
            const card_play_record& r = rs.records[k];
            int16_t position = c.recorded[k];
            EXPECT_EQ(r.slot, CARD_SIDE1_FIRST_SLOT + position) << c.what;
            EXPECT_EQ(r.first_value, 10 + position) << c.what;
            EXPECT_EQ(r.second_value, 20 + position) << c.what;
            EXPECT_EQ(r.first_modifier, 0) << c.what;
            EXPECT_EQ(r.second_modifier, 0) << c.what;
            EXPECT_EQ(r.owner, 0x0101) << c.what;
            EXPECT_EQ(r.serial, 10 + (int16_t)k) << c.what;
        }
        std::vector<int16_t> left;
        for (int32_t i = 0; i < p.hand_count; i++) left.push_back((int16_t)(p.hand[i] - CARD_SIDE1_FIRST_SLOT));
        EXPECT_EQ(left, c.left) << c.what;
    }
}

TEST_F(CardChoice, RecordingAPlayAppendsUpToSixRecords) {
    card_data_serve({{50, {5, 7, 9}}});
    state->slot_map[12] = 49;
    state->play_serial = 200;
    for (int32_t n = 0; n < 7; n++) state->funcs.record_play(state, 0, 12);
    const card_side_records& rs = state->records[0];
    EXPECT_EQ(rs.count, CARD_RECORDS_PER_SIDE) << "a seventh play has no place";
    EXPECT_EQ(state->play_serial, 206);
    EXPECT_EQ(rs.records[5].serial, 205);
    EXPECT_EQ(rs.records[5].first_value, 7);
    EXPECT_EQ(rs.records[5].second_value, 9);
    EXPECT_EQ(rs.records[5].owner, 0);
}

TEST_F(CardChoice, SortingARangeOrdersByCardIndexAndCarriesPairsAndFlags) {
    // Slots 0-5 hold card indices 50, 30, 90, 30, 10, 70.
    const int16_t indices[6] = {50, 30, 90, 30, 10, 70};
    struct {
        int32_t start, end, flags;
        std::vector<int16_t> slots; // the list afterwards
        const char* what;
    } cases[] = {
        {0, 6, 0, {4, 3, 1, 0, 5, 2}, "the whole list: equal cards change places"},
        {2, 6, 0, {0, 1, 4, 3, 5, 2}, "from position 2"},
        {3, 4, 0, {0, 1, 2, 3, 4, 5}, "a single card"},
        {4, 2, 0, {0, 1, 2, 3, 4, 5}, "an empty range"},
        {0, 6, 1, {4, 3, 1, 0, 5, 2}, "with the deck order pairs"},
        {2, 6, 2, {0, 1, 4, 3, 5, 2}, "with the choice flags"},
    };
    for (const auto& c : cases) {
        int16_t list[6];
        for (int16_t i = 0; i < 6; i++) {
            list[i] = i;
            state->slot_map[i] = indices[i];
            state->deck_order[i] = {(uint8_t)i, (uint8_t)(i + 10)};
            state->work.choice_flags[i] = (uint8_t)(i + 20);
        }
        state->funcs.sort(state, list, c.end << 16 | c.start, c.flags);
        EXPECT_EQ(std::vector<int16_t>(list, list + 6), c.slots) << c.what;
        for (int32_t i = 0; i < 6; i++) {
            int32_t pair = c.flags & 1 ? c.slots[i] : i;
            EXPECT_EQ(state->deck_order[i].position, pair) << c.what << " pair " << i;
            EXPECT_EQ(state->deck_order[i].availability, pair + 10) << c.what << " pair " << i;
            int32_t flag = c.flags & 2 && i < 6 - c.start ? c.slots[i + c.start] - c.start : i;
            EXPECT_EQ(state->work.choice_flags[i], flag + 20) << c.what << " flag " << i;
        }
    }
}

TEST_F(CardChoice, ASortRangeEndsAtTheListsFortyPositions) {
    // Positions 0-39 hold slots 0-39 with card indices 40 down to 1; positions 40-47, past the
    // list, hold slot 100 with card index 0.
    int16_t list[48];
    for (int16_t i = 0; i < 40; i++) {
        list[i] = i;
        state->slot_map[i] = (int16_t)(40 - i);
        state->deck_order[i] = {(uint8_t)i, 0};
        state->work.choice_flags[i] = (uint8_t)i;
    }
    for (int16_t i = 40; i < 48; i++) list[i] = 100;
    state->slot_map[100] = 0;
    for (int32_t i = 0; i < CARD_LIST_POSITIONS; i++) state->work.marks[i] = (uint8_t)(200 + i);
    state->funcs.sort(state, list, 45 << 16 | 0, 3);
    for (int32_t i = 0; i < 40; i++) {
        EXPECT_EQ(list[i], 39 - i) << "position " << i;
        EXPECT_EQ(state->deck_order[i].position, 39 - i) << "pair " << i;
        EXPECT_EQ(state->work.choice_flags[i], 39 - i) << "flag " << i;
        EXPECT_EQ(state->work.marks[i], 200 + i) << "mark " << i << " after the choice flags";
    }
    for (int32_t i = 40; i < 48; i++) EXPECT_EQ(list[i], 100) << "position " << i << " is past the list";
}

TEST_F(CardChoice, ASlotOutsideTheMatchSortsBeforeEveryCard) {
    state->slot_map[3] = 10;
    state->slot_map[5] = 30;
    int16_t list[5] = {5, CARD_MATCH_SLOTS, 3, -1, 250};
    state->funcs.sort(state, list, 5 << 16 | 0, 0);
    EXPECT_EQ(std::vector<int16_t>(list, list + 5), std::vector<int16_t>({CARD_MATCH_SLOTS, -1, 250, 3, 5}));
}

TEST_F(CardChoice, TheShuffleStaysInsideTheDeck) {
    // Draws 0 and 4 would exchange positions 38 and 42 of a five-card range from 38; the rest
    // draw 0.
    std::vector<uint16_t> table(80, 0);
    table[1] = 4;
    card_battle_player& p = state->players[0];
    for (int16_t i = 0; i < CARD_DECK_CARDS; i++) {
        p.deck[i] = i;
        p.hand[i] = (int16_t)(100 + i);
    }
    battle_random_table(table);
    state->funcs.shuffle(state, 38, 5);
    for (int16_t i = 0; i < CARD_DECK_CARDS; i++) {
        EXPECT_EQ(p.deck[i], i) << "deck " << i << ": both draws land on position 38 of the two cards left";
        EXPECT_EQ(p.hand[i], 100 + i) << "hand " << i;
    }
    EXPECT_EQ(pad_random.index, (PAD_RANDOM_VALUES - 1 + 80) % PAD_RANDOM_VALUES) << "forty exchanges";
    battle_random_table(table);
    state->funcs.shuffle(state, 41, 2);
    EXPECT_EQ(pad_random.index, PAD_RANDOM_VALUES - 1) << "a start past the deck draws nothing";
}

TEST_F(CardChoice, TheShuffleMakesFortyExchangesOfTwoDraws) {
    // Draws 1 and 2 exchange 5 and 6, draws 3 and 4 exchange 6 and 7, the rest exchange 5 with
    // itself.
    std::vector<uint16_t> table(80, 3);
    table[0] = 0;
    table[1] = 1;
    table[2] = 1;
    table[3] = 2;
    struct {
        int32_t start, count;
        std::vector<int16_t> deck; // positions 4 to 8
        int32_t draws;
        const char* what;
    } cases[] = {
        {5, 3, {4, 6, 7, 5, 8}, 80, "three cards from position 5"},
        {5, 1, {4, 5, 6, 7, 8}, 0, "one card"},
        {5, 0, {4, 5, 6, 7, 8}, 0, "no card"},
    };
    for (const auto& c : cases) {
        for (int16_t i = 0; i < CARD_DECK_CARDS; i++) state->players[0].deck[i] = i;
        battle_random_table(table);
        state->funcs.shuffle(state, c.start, c.count);
        EXPECT_EQ(std::vector<int16_t>(state->players[0].deck + 4, state->players[0].deck + 9), c.deck) << c.what;
        EXPECT_EQ(pad_random.index, (PAD_RANDOM_VALUES - 1 + c.draws) % PAD_RANDOM_VALUES) << c.what;
    }
}

TEST_F(CardChoice, TheZoneFunctionsAreTheOverlaysFunctionsAtTheirAddresses) {
    const overlay_function functions[] = {
        {0x8009D8FC, fn(card_order_hand)},     {0x8009D9E4, fn(card_count_available)},
        {0x8009DA68, fn(card_return_hand)},    {0x8009DBE8, fn(card_list_view)},
        {0x8009E024, fn(card_view_records)},   {0x8009E668, fn(card_view_step)},
        {0x8009EDCC, fn(card_show_counters)},  {0x8009EEFC, fn(card_sort_range)},
        {0x8009F04C, fn(card_shuffle_deck)},   {0x8009F998, fn(card_take_selected)},
        {0x8009FB18, fn(card_mark_targets)},   {0x8009FDD8, fn(card_choose)},
        {0x800A0628, fn(card_record_play_at)}, {0x800A0708, fn(card_record_play)},
        {0x800A0754, fn(card_play_selected)},
    };
    expect_overlay_functions("CARDGAME", functions);
    EXPECT_EQ(state->funcs.shuffle, &card_shuffle_deck);
    EXPECT_EQ(state->funcs.sort, &card_sort_range);
    EXPECT_EQ(state->funcs.play_selected, &card_play_selected);
    EXPECT_EQ(state->funcs.record_play, &card_record_play);
}

}} // namespace
