// The card battle's usability test, the question of whether to use a card, and the card list
// in which cards are chosen, marked and paid for, on synthetic card data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/card_fixtures.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80085F38.h"
#include "src/cardgame/cardgame_800A1AF8.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

// Card numbers of the fixture (card index = number - 1), with their data bytes: category,
// left, right, type, -, cost.
enum : int32_t {
    // Category 2 is paid from counters[1] and category 5 from counters[4]: the index is the
    // category minus one, so the number in each name selects the counter that the tests fill.
    NUMBERED_2_COST_5 = 2,
    // The two category 6 cards differ in cost alone. That is what separates the sides: side 0 may
    // use the one of cost 0 only, side 1 may use both, whatever the counters hold.
    CATEGORY_6_COST_0 = 3,
    CATEGORY_6_COST_1 = 4,
    CLASS_1 = 5, // type 1
    CLASS_2 = 6, // type 4
    CLASS_0 = 7, // type 0
    NUMBERED_5_COST_0 = 8,
    NUMBERED_5_COST_3 = 9,
    UNNUMBERED_5 = 10, // type 4: never usable in the set phase
};
const std::vector<std::pair<int32_t, card_data_bytes>> usability_cards = {
    {NUMBERED_2_COST_5, {2, 3, 4, 16, 0, 5}}, {CATEGORY_6_COST_0, {6, 3, 4, 16, 0, 0}},
    {CATEGORY_6_COST_1, {6, 3, 4, 16, 0, 1}}, {CLASS_1, {1, 0, 0, 1, 0, 0}},
    {CLASS_2, {1, 0, 0, 4, 0, 0}},            {CLASS_0, {1, 0, 0, 0, 0, 0}},
    {NUMBERED_5_COST_0, {5, 3, 4, 16, 0, 0}}, {NUMBERED_5_COST_3, {5, 3, 4, 16, 0, 3}},
    {UNNUMBERED_5, {5, 0, 0, 4, 0, 0}},
};

// Tests on the rule functions alone: they write the card, the side and the counters straight into
// the match state and run no frames.
class CardUsability : public CardMatchTest {
protected:
    void SetUp() override {
        CardMatchTest::SetUp();
        card_data_serve(usability_cards);
    }
};

// Each row is asked twice, once with the side's block and once from the state alone. The second
// form answers 0 for all the state 6 rows, because there the answer rests on a counter or a side
// it is not given; in the other states both forms agree.
TEST_F(CardUsability, ACardIsUsableByCommandStateClassAndCost) {
    // The slot number itself does not matter here. The functions take a slot, and slot_map leads
    // from it to the card index.
    enum : int32_t { SLOT = 7 };
    struct {
        uint8_t command;
        int32_t card;
        uint8_t side;
        uint8_t counter; // the side's counter 2 (index 1)
        int32_t with_counters, without;
        const char* what;
    } cases[] = {
        {6, NUMBERED_2_COST_5, 0, 5, 1, 0, "state 6: counter at the cost"},
        {6, NUMBERED_2_COST_5, 0, 6, 1, 0, "state 6: counter above the cost"},
        {6, NUMBERED_2_COST_5, 0, 4, 0, 0, "state 6: counter one below the cost"},
        {6, NUMBERED_2_COST_5, 1, 5, 1, 0, "state 6: side 1 pays from its own counter"},
        {6, CATEGORY_6_COST_0, 0, 0, 1, 0, "category 6 at cost 0 for the player"},
        {6, CATEGORY_6_COST_1, 0, 9, 0, 0, "category 6 at cost 1 not for the player"},
        {6, CATEGORY_6_COST_0, 1, 0, 1, 0, "category 6 at cost 0 for the computer"},
        {6, CATEGORY_6_COST_1, 1, 0, 1, 0, "category 6 at cost 1 for the computer"},
        {6, NUMBERED_5_COST_0, 0, 0, 1, 0, "state 6: cost 0 on counter 5"},
        {6, CLASS_2, 0, 9, 0, 0, "state 6: a card that is not numbered"},
        {7, CLASS_1, 0, 0, 1, 1, "state 7: class 1"},
        {7, CLASS_2, 0, 0, 1, 1, "state 7: class 2"},
        {7, CLASS_0, 0, 0, 0, 0, "state 7: class 0"},
        {7, NUMBERED_2_COST_5, 0, 9, 0, 0, "state 7: a numbered card has class 0"},
        {5, CLASS_1, 0, 0, 0, 0, "state 5: class 1"},
        {5, CLASS_2, 0, 0, 1, 1, "state 5: class 2"},
        {5, CLASS_0, 0, 0, 0, 0, "state 5: class 0"},
        {4, CLASS_2, 0, 0, 0, 0, "state 4: nothing"},
        {8, CLASS_2, 0, 0, 0, 0, "state 8: nothing"},
        {0, CLASS_1, 0, 0, 0, 0, "state 0: nothing"},
    };
    for (const auto& c : cases) {
        state->current_command = c.command;
        // The map holds the card index, one below the card number: card 2 is stored as 1. Storing
        // the number itself would test the next card's data.
        state->slot_map[SLOT] = (int16_t)(c.card - 1);
        card_battle_player& block = state->players[c.side];
        block.side = c.side; // as the match's set-up numbers the blocks
        // The state is not rebuilt between rows, so a counter left by the row before could pay for
        // this one's card.
        for (uint8_t& v : block.counters) v = 0;
        // Only the counter of category 2 is filled. The row for the category 5 card of cost 0
        // therefore passes with its own counter at 0, as 0 covers a cost of 0.
        block.counters[1] = c.counter;
        EXPECT_EQ(cardgame_80085FD0(state, &block, SLOT), c.with_counters) << c.what;
        EXPECT_EQ(cardgame_80085F38(state, SLOT), c.without) << c.what;
    }
}

// Callers change the counter through the returned pointer, so the test compares addresses and not
// values. Category 2 gives index 1, category 5 index 4 and category 1 index 0, while category 6
// has no counter and gives null, which a caller must check before paying.
TEST_F(CardUsability, ACardIsPaidFromTheCounterOfItsCategoryAndACategory6CardFromNone) {
    enum : int32_t { SLOT = 44 };
    struct {
        int32_t card;
        int32_t counter; // index into the block's counters, -1 none
    } cases[] = {
        {NUMBERED_2_COST_5, 1}, {NUMBERED_5_COST_0, 4}, {CATEGORY_6_COST_1, -1}, {CLASS_1, 0},
    };
    for (const auto& c : cases) {
        state->slot_map[SLOT] = (int16_t)(c.card - 1);
        card_battle_player& block = state->players[1];
        uint8_t* counter = card_cost_counter(state, &block, SLOT);
        if (c.counter < 0) EXPECT_EQ(counter, nullptr) << c.card;
        else EXPECT_EQ(counter, &block.counters[c.counter]) << c.card;
    }
}

// Base for the tests that start an action by its code and drive it frame by frame through the pad,
// reading the result from the match state and the screen's records.
class CardAction : public CardActionTest {
protected:
    void SetUp() override {
        CardActionTest::SetUp();
        card_data_serve(usability_cards);
    }
    bool banner_open() const { return screen->banner.state == CARD_RECORD_OPEN; }
    // Until the banner is open and the question reads the pad (one frame later).
    bool asking() {
        if (!until([&] { return banner_open(); })) return false;
        frame();
        return true;
    }
    // A finished question or list hands control back to the command step, so the status changes
    // from action to command. The chooser's result is to be read only after that.
    bool answered() const { return state->action_status == CARD_STATUS_COMMAND; }
};

using CardQuestion = CardAction;

// One usable card in the hand is enough for the free question. In state 5 that takes a class 2
// card, so a hand of class 0 and class 1 gets the fixed "no", just as an empty hand does.
TEST_F(CardQuestion, TheBannerOpensAfter36TicksWithTheDefaultAnswerByUsability) {
    struct {
        std::vector<int32_t> cards;
        // Row 0 is yes and row 1 is no, here and in the tests below.
        int16_t row;
        // Style 2 offers both answers. Style 3 shows "no" alone, and is the mode 3 of the pad test
        // below.
        uint8_t style;
        const char* what;
    } cases[] = {
        {{CLASS_0, CLASS_2}, 0, 2, "a usable card: yes first, both answers"},
        {{CLASS_0, CLASS_1}, 1, 3, "none usable in state 5: no first, no choice"},
        {{}, 1, 3, "an empty hand"},
    };
    for (const auto& c : cases) {
        // Each case builds the fixture anew inside one test. With the framework's own calls around
        // the loop, SetUp runs twice in a row at the start and TearDown twice at the end, so both
        // must bear being repeated.
        SetUp();
        state->current_command = 5;
        hand(0, c.cards);
        start(152);
        // The loop counts the frames in which the banner is still idle at the start. Its limit of
        // 100 turns a banner that never opens into a failed comparison with 36 instead of an
        // endless wait.
        int32_t frames = 0;
        while (screen->banner.state == CARD_RECORD_IDLE && frames < 100) frame(), frames++;
        EXPECT_EQ(frames, 36) << c.what << ": 36 ticks, the first in the entry's frame";
        EXPECT_EQ(screen->banner.message, 14) << c.what;
        EXPECT_EQ(screen->banner.row, c.row) << c.what;
        EXPECT_EQ(screen->banner.style, c.style) << c.what;
        EXPECT_EQ(screen->banner.layout, 0) << c.what;
        TearDown();
    }
}

TEST_F(CardQuestion, OnAStackWithNothingUsableNoQuestionShowsAndTheAnswerIsNo) {
    state->current_command = 7;
    // The depth is what sets this case apart from the hands without a usable card above: there the
    // banner still opens to show "no", here the action answers 0 by itself.
    state->choice.depth = 1;
    hand(0, {CLASS_0});
    start(152);
    ASSERT_TRUE(until([&] { return answered(); }));
    EXPECT_EQ(state->choice.chooser_result, 0);
    EXPECT_EQ(screen->banner.state, CARD_RECORD_IDLE) << "never opened";
}

TEST_F(CardQuestion, TheAnswerFollowsThePad) {
    struct {
        std::vector<int32_t> cards;
        std::vector<uint16_t> presses; // one a frame once the banner is open, each followed by a frame without
        // Compared only when the button is confirm. The rows that end in cancel never reach that
        // comparison; for them the row is checked after the presses instead.
        int16_t row_before_confirm;
        uint8_t chooser_result;
        const char* what;
    } cases[] = {
        {{CLASS_2}, {PAD_CIRCLE}, 0, 1, "confirm on yes uses a card"},
        {{CLASS_2}, {PAD_DOWN, PAD_CIRCLE}, 1, 0, "down then confirm answers no"},
        {{CLASS_2}, {PAD_UP, PAD_UP, PAD_CIRCLE}, 0, 1, "up twice comes back to yes"},
        {{CLASS_2}, {PAD_CROSS}, 1, 0, "cancel answers no"},
        {{CLASS_0}, {PAD_UP, PAD_CIRCLE}, 1, 0, "in mode 3 up does nothing"},
        {{CLASS_0}, {PAD_DOWN, PAD_CIRCLE}, 1, 0, "in mode 3 down does nothing"},
        {{CLASS_0}, {PAD_CROSS}, 1, 0, "in mode 3 cancel answers no"},
    };
    for (const auto& c : cases) {
        SetUp();
        state->current_command = 5;
        hand(0, c.cards);
        start(152);
        ASSERT_TRUE(asking()) << c.what;
        for (uint16_t p : c.presses) {
            if (p == PAD_CIRCLE) {
                EXPECT_EQ(screen->banner.row, c.row_before_confirm) << c.what;
            }
            frame(p);
            frame();
        }
        // Cancel does more than answer no: it also moves the banner to row 1, so that the picture
        // agrees with the answer while the banner closes.
        if (c.presses.back() == PAD_CROSS) {
            EXPECT_EQ(screen->banner.row, 1) << c.what;
        }
        ASSERT_TRUE(until([&] { return answered(); })) << c.what;
        EXPECT_EQ(state->choice.chooser_result, c.chooser_result) << c.what;
        TearDown();
    }
}

// Either shoulder button toggles, with no direction of its own: from layout 0, L1 gives 2, R1
// gives 0 and R1 again gives 2.
TEST_F(CardQuestion, TheShoulderButtonsSwitchTheLayoutBetween0And2) {
    state->current_command = 5;
    hand(0, {CLASS_2});
    start(152);
    ASSERT_TRUE(asking());
    std::vector<int32_t> layouts;
    for (uint16_t shoulder : {PAD_L1, PAD_R1, PAD_R1}) {
        frame(shoulder);
        // The switch is over only when the banner is open and reads the pad again. A shoulder
        // button sent before that could be missed and leave the list of layouts one change short.
        ASSERT_TRUE(asking());
        layouts.push_back(screen->banner.layout);
    }
    EXPECT_EQ(layouts, (std::vector<int32_t>{2, 0, 2}));
    frame(PAD_L1 | PAD_R1);
    frame();
    EXPECT_EQ(screen->banner.state, CARD_RECORD_OPEN) << "both shoulders at once do nothing";
    // Down moves from yes to no in the layout reached last, so the confirm after it must give 0. A
    // layout that ignored the pad would give 1.
    frame(PAD_DOWN);
    frame(PAD_CIRCLE);
    ASSERT_TRUE(until([&] { return answered(); }));
    EXPECT_EQ(state->choice.chooser_result, 0) << "the answer is kept across the layouts";
}

TEST_F(CardQuestion, TheMenuButtonLeavesForTheBattleMenuAndTheQuestionReopensAfterIt) {
    state->current_command = 5;
    hand(0, {CLASS_2});
    start(152);
    ASSERT_TRUE(asking());
    // With a usable card the question starts on yes. Moving to no first makes the later check
    // meaningful: a question that merely started afresh would come back on row 0.
    frame(PAD_DOWN);
    frame(PAD_TRIANGLE);
    ASSERT_TRUE(until([&] { return state->action_status == CARD_STATUS_MENU; }));
    EXPECT_EQ(screen->banner.state, CARD_RECORD_IDLE);
    EXPECT_EQ(screen->panels[0].done, 0) << "the panels left first";
    ASSERT_TRUE(until([&] { return screen->title.state == CARD_RECORD_OPEN; }));
    frame();
    frame(PAD_CROSS); // the menu is left: the question continues
    ASSERT_TRUE(until([&] { return state->action_status == CARD_STATUS_ACTION; }));
    // The action code survives the stay in the menu; it is how the battle can continue the
    // question that was interrupted.
    EXPECT_EQ(state->current_action, 152);
    ASSERT_TRUE(asking());
    EXPECT_EQ(screen->banner.row, 1) << "the answer chosen before the menu";
    EXPECT_EQ(screen->banner.message, 14);
    EXPECT_EQ(screen->panels[0].done, CARD_PANEL_ENTERED);
    frame(PAD_CIRCLE);
    ASSERT_TRUE(until([&] { return answered(); }));
    EXPECT_EQ(state->choice.chooser_result, 0);
}

// The hand's list and the table share the card sprites, so after a look at the hand the stack and
// the records have to be laid out again. The test checks drawn pixels, as the match state stays
// the same whether or not the table is drawn.
TEST_F(CardQuestion, TheTableComesBackWithThePanelsAfterTheBattleMenuShowedTheHand) {
    card_drawing_on();
    state->current_command = 0; // the command step idles while the table is laid out
    hand(0, {CLASS_2});
    // The computer's card lies on the stack, and a record of its on the table.
    state->slot_map[40] = CLASS_2 - 1;
    state->slot_map[41] = CLASS_2 - 1;
    state->choice.depth = 1;
    state->stack[0] = {40, 0, 1, 9, 0};
    state->records[1].count = 1;
    state->records[1].records[0] = {41, 0, 0, 1, 1, 1, 0};
    state->view_request = CARD_VIEW_SHOW;
    screen->card_screen_panels_in(screen);
    // Gives the panels and the table time to settle before the question starts, so that what is
    // missing later was lost on the way through the menu.
    for (int32_t n = 0; n < 40; n++) frame();
    state->current_command = 5;
    start(152);
    ASSERT_TRUE(asking());
    frame(PAD_TRIANGLE);
    ASSERT_TRUE(until([&] { return state->action_status == CARD_STATUS_MENU && screen->title.state == CARD_RECORD_OPEN; }));
    frame();
    frame(PAD_CIRCLE); // row 0: side 0's hand
    // Step 3 is where a list reads the pad, so by then the hand has taken over the sprites and
    // cancel will be noticed.
    ASSERT_TRUE(until([&] { return state->current_action == 155 && state->work.step == 3; }));
    frame(PAD_CROSS);
    ASSERT_TRUE(until([&] { return state->action_status == CARD_STATUS_MENU && screen->title.state == CARD_RECORD_OPEN; }));
    frame();
    frame(PAD_CROSS); // the menu is left
    ASSERT_TRUE(until([&] { return state->current_action == 152 && banner_open(); }));
    const std::string path = card_drawing_picture("card_question_after_menu");
    const uint16_t face = card_square_colour(1, 30);
    // Both points lie 7 right of and 36 below the base position of their card: 81 and 97 give
    // pixel (88, 133), 24 and 50 give (31, 86). If a card's position on the table changes, its
    // base numbers here must follow.
    EXPECT_EQ(card_drawn_pixel(81 + 4 + 3, 97 + 33 + 3), face) << "the stack card; picture: " << path;
    EXPECT_EQ(card_drawn_pixel(24 + 4 + 3, 50 + 33 + 3), face) << "side 1's record; picture: " << path;
}

// Helpers for the card lists, which keep their progress in state->work. Step 3 is choosing, and
// the tests return to it between presses, since buttons sent in other steps may go unread.
class CardList : public CardAction {
protected:
    bool choosing() { return until([&] { return state->work.step == 3; }); }
    // Marks the card at a list position from the cursor's place.
    void mark_at(int32_t position) {
        while (state->work.cursor < position) press(PAD_RIGHT);
        while (state->work.cursor > position) press(PAD_LEFT);
        // Confirm toggles, so calling this twice for one position takes the mark off again. The
        // position must lie within the list: the loops that walk the cursor have no limit and
        // would not end for a place it cannot reach.
        press(PAD_CIRCLE);
        // Normally the list comes back to step 3. Step 6 is accepted as well, because a mark that
        // leaves nothing more to choose, such as the sixth, goes on to the confirmation by itself.
        until([&] { return state->work.step == 3 || state->work.step == 6; });
    }
    // Unlike asking(), this returns as soon as the banner is open, before the confirmation takes
    // an answer. A test that wants to answer has to wait further frames itself.
    bool asked() { return until([&] { return screen->banner.state == CARD_RECORD_OPEN; }); }
    // After the menu button: the list goes down into the battle menu, which is left at once.
    void through_the_menu() {
        // The caller must have pressed the menu button already; this only waits for the menu,
        // cancels it and waits until the action runs again.
        ASSERT_TRUE(until([&] { return state->action_status == CARD_STATUS_MENU; }));
        EXPECT_EQ(screen->panels[0].done, 0) << "side 0's panel went out";
        ASSERT_TRUE(until([&] { return screen->title.state == CARD_RECORD_OPEN; }));
        frame();
        frame(PAD_CROSS);
        ASSERT_TRUE(until([&] { return state->action_status == CARD_STATUS_ACTION; }));
    }
};

TEST_F(CardList, MarkingPaysTheCostFromTheCounterAndUnmarkingGivesItBack) {
    state->current_command = 6;
    // The third card costs nothing and so stays markable when the counter is down to 2. Without it
    // the second mark would leave nothing to mark, and the confirmation would open before the
    // first card could be unmarked.
    hand(0, {NUMBERED_2_COST_5, NUMBERED_2_COST_5, NUMBERED_5_COST_0});
    // 12 covers two cards of cost 5 but not three: 12 - 5 = 7, 7 - 5 = 2, then unmarking gives 2 +
    // 5 = 7.
    state->players[0].counters[1] = 12;
    start(154);
    ASSERT_TRUE(choosing());
    struct {
        int32_t position;
        uint8_t counter, count;
        const char* what;
    } steps[] = {
        {0, 7, 1, "the first card pays 5"},
        {1, 2, 2, "the second pays 5"},
        {0, 7, 1, "unmarking the first gives 5 back"},
        {2, 7, 2, "a card of cost 0 on counter 5"},
    };
    for (const auto& st : steps) {
        mark_at(st.position);
        EXPECT_EQ(state->players[0].counters[1], st.counter) << st.what;
        // The panel keeps its own copy of the counter, so the list has to update both, and at
        // once, not when the choice is confirmed.
        EXPECT_EQ(screen->panels[0].values[1], st.counter) << st.what << ": the panel shows it";
        EXPECT_EQ(state->work.selection_count, st.count) << st.what;
    }
    EXPECT_EQ(state->work.marks[0], 0);
    EXPECT_EQ(state->work.marks[1], 1);
    EXPECT_EQ(state->work.marks[2], 1);
}

// Each case reaches the confirmation by a different rule. Seven free cards leave one markable, so
// only the limit of six can stop the choosing; in the second, 5 - 5 = 0 cannot pay for the other
// numbered card and the class 2 card is not usable in state 6; in the third nothing is marked at
// all.
TEST_F(CardList, TheConfirmationOpensAtSixMarksWhenNothingIsMarkableOrOnAction15) {
    struct {
        std::vector<int32_t> cards;
        uint8_t counter;
        std::vector<int32_t> marks; // positions marked in order
        bool square;
        uint8_t count; // marked when the confirmation opens
        const char* what;
    } cases[] = {
        {std::vector<int32_t>(7, NUMBERED_5_COST_0), 0, {0, 1, 2, 3, 4, 5}, false, 6, "six marked of seven"},
        {{NUMBERED_2_COST_5, NUMBERED_2_COST_5, CLASS_2}, 5, {0}, false, 1, "the counter covers no other card"},
        {{NUMBERED_2_COST_5, NUMBERED_5_COST_0}, 9, {}, true, 0, "action 15 at once"},
    };
    for (const auto& c : cases) {
        SetUp();
        state->current_command = 6;
        hand(0, c.cards);
        state->players[0].counters[1] = c.counter;
        start(154);
        ASSERT_TRUE(choosing()) << c.what;
        for (int32_t m : c.marks) {
            // Checked before each mark, so that a confirmation which opens too early, at the fifth
            // mark for example, is caught here and not taken for the right one.
            EXPECT_EQ(state->work.step, 3) << c.what;
            mark_at(m);
        }
        if (c.square) press(PAD_SQUARE);
        EXPECT_TRUE(asked()) << c.what;
        EXPECT_EQ(screen->banner.message, 15) << c.what;
        EXPECT_EQ(state->work.selection_count, c.count) << c.what;
        if (c.cards.size() == 7) {
            EXPECT_EQ(state->work.marks[6], 0) << c.what << ": no seventh mark";
        }
        TearDown();
    }
}

TEST_F(CardList, YesZoomsTheMarkedCardsAndReturnsNoGoesBackToChoosing) {
    struct {
        std::vector<uint16_t> buttons;
        bool yes;
        const char* what;
    } cases[] = {
        {{PAD_CIRCLE}, true, "yes"},
        {{PAD_DOWN, PAD_CIRCLE}, false, "no"},
        {{PAD_CROSS}, false, "cancel answers no"},
    };
    for (const auto& c : cases) {
        const bool yes = c.yes;
        SetUp();
        state->current_command = 6;
        hand(0, {NUMBERED_5_COST_0, NUMBERED_5_COST_0});
        start(154);
        ASSERT_TRUE(choosing());
        // Only position 1 is marked. The other card is just as free, which keeps the list in step
        // 3 until the square button ends it, and serves as the card that must not zoom.
        mark_at(1);
        press(PAD_SQUARE);
        ASSERT_TRUE(asked());
        for (int32_t n = 0; n < 20; n++) frame(); // the answer is read from count 18 on
        for (size_t b = 0; b + 1 < c.buttons.size(); b++) press(c.buttons[b]);
        // The last button gets a single frame, because what follows it is watched frame by frame.
        frame(c.buttons.back());
        if (yes) {
            bool zoomed = false;
            // The zoom is a passing state, so the target scale is looked at after each frame and
            // one sighting is enough. The limit of 200 ends the loop if the action never returns,
            // and the status check after it then fails.
            for (int32_t n = 0; n < 200 && state->action_status == CARD_STATUS_ACTION; n++) {
                frame();
                zoomed |= screen->cards[1].target_scale_x == 5120;
                EXPECT_NE(screen->cards[0].target_scale_x, 5120) << "the unmarked card stays";
            }
            EXPECT_TRUE(zoomed) << "the marked card zoomed";
            EXPECT_EQ(state->action_status, CARD_STATUS_COMMAND);
        } else {
            ASSERT_TRUE(until([&] { return state->work.step == 9; })) << c.what;
            // Counts the frames spent in step 9, including the one in which the step changes back
            // to 3. That is why a wait of 30 counts shows as 31.
            int32_t counts = 0;
            while (state->work.step == 9 && counts < 100) frame(), counts++;
            EXPECT_EQ(state->work.step, 3) << c.what << ": choosing again";
            EXPECT_EQ(counts, 31) << c.what << ": after 30 counts";
            EXPECT_EQ(state->work.marks[1], 1) << c.what << ": the mark stays";
            EXPECT_EQ(state->action_status, CARD_STATUS_ACTION) << c.what;
        }
        TearDown();
    }
}

// The cursor stands on position 1 for both buttons, so the result depends on the button alone:
// confirm stores 1, the place in the list and not the card's number, and cancel stores -1.
TEST_F(CardList, Code153CancelledGivesNoCardAndConfirmChoosesOne) {
    struct {
        uint16_t button;
        uint8_t chooser_result;
        int32_t selection;
    } cases[] = {{PAD_CROSS, 0, -1}, {PAD_CIRCLE, 1, 1}};
    for (const auto& c : cases) {
        SetUp();
        state->current_command = 5;
        state->choice.chooser = 0;
        hand(0, {CLASS_0, CLASS_2});
        start(153);
        ASSERT_TRUE(choosing());
        // The cursor starts on the class 0 card, which state 5 does not allow. The list must stay
        // in step 3 and take the later press on the class 2 card.
        press(PAD_CIRCLE); // a card that is not usable: nothing
        EXPECT_EQ(state->work.step, 3);
        press(PAD_RIGHT);
        frame(c.button);
        ASSERT_TRUE(until([&] { return state->action_status != CARD_STATUS_ACTION; }));
        EXPECT_EQ(state->choice.chooser_result, c.chooser_result);
        EXPECT_EQ(state->work.selection_result, c.selection);
        TearDown();
    }
}

TEST_F(CardList, Code153WithAnEmptyHandChoosesNothingOnAFlagAnEarlierListLeft) {
    state->current_command = 5;
    state->choice.chooser = 0;
    hand(0, {});
    state->work.choice_flags[0] = 1; // left by an earlier list of a card at position 0
    start(153);
    ASSERT_TRUE(choosing());
    // With no cards there is no position whose flag the list would set, so the old flag at
    // position 0 can still read as choosable. Confirm must go by the number of cards as well.
    press(PAD_CIRCLE);
    EXPECT_EQ(state->work.step, 3) << "confirm on an empty hand chooses nothing";
    EXPECT_EQ(state->work.marks[0], 0);
    EXPECT_EQ(state->work.selection_result, 0) << "as the list started";
    frame(PAD_CROSS);
    ASSERT_TRUE(until([&] { return state->action_status != CARD_STATUS_ACTION; }));
    EXPECT_EQ(state->choice.chooser_result, 0);
    // The value 0 seen before is not a choice of position 0. A list left without a card stores -1,
    // and chooser_result 0 says the same.
    EXPECT_EQ(state->work.selection_result, -1);
}

TEST_F(CardList, TheBrowsingListsOnlyMoveAndCancel) {
    for (int32_t code : {155, 156}) {
        SetUp();
        hand(0, {CLASS_2, CLASS_2});
        // Two entries in the discard as well as in the hand, so that either code has a second
        // place for the cursor to move to.
        state->players[0].discard_count = 2;
        state->players[0].discard[0] = 0;
        state->players[0].discard[1] = 1;
        start(code);
        ASSERT_TRUE(choosing()) << code;
        EXPECT_EQ(screen->popups[0].value, code == 156 ? 27 : 25) << code;
        press(PAD_CIRCLE);
        press(PAD_SQUARE);
        EXPECT_EQ(state->work.selection_count, 0) << code;
        EXPECT_EQ(state->work.marks[0], 0) << code;
        press(PAD_RIGHT);
        EXPECT_EQ(state->work.cursor, 1) << code;
        frame(PAD_CROSS);
        // These lists return to the battle menu and not to the command step, so their end shows as
        // a different status from that of the choosing lists.
        ASSERT_TRUE(until([&] { return state->action_status == CARD_STATUS_MENU; })) << code;
        EXPECT_EQ(state->work.selection_result, -1) << code;
        TearDown();
    }
}

TEST_F(CardList, TheMenuButtonTakesTheListDownAndBringsTheSameListBack) {
    state->current_command = 6;
    hand(0, {NUMBERED_5_COST_0, NUMBERED_5_COST_0, NUMBERED_5_COST_0});
    start(154);
    ASSERT_TRUE(choosing());
    // Marking position 2 also leaves the cursor there, which gives two things to find again after
    // the menu: the cursor's place and the mark.
    mark_at(2);
    frame(PAD_TRIANGLE);
    uint8_t leaving = state->view_request;
    EXPECT_EQ(leaving, 6) << "side 0's hand leaves";
    // A failed ASSERT inside a helper only returns from the helper. This wrapper makes the test
    // itself stop, too.
    ASSERT_NO_FATAL_FAILURE(through_the_menu());
    frame();
    // A view requested by the action in one frame is therefore taken up in the next, and one frame
    // would be too few to see it in view_state.
    frame(); // the view step runs before the action
    EXPECT_EQ(state->view_state, 5) << "side 0's hand comes back";
    ASSERT_TRUE(choosing());
    EXPECT_EQ(state->work.cursor, 2);
    EXPECT_EQ(state->work.marks[2], 1);
    EXPECT_EQ(screen->cards[2].mark, 0) << "a marked card is not dimmed";
    // The popup may still be opening when the list already reads the pad, so both states count as
    // shown.
    EXPECT_EQ(screen->popups[5].state == CARD_RECORD_OPEN || screen->popups[5].state == CARD_RECORD_OPENING, true);
    press(PAD_SQUARE);
    ASSERT_TRUE(asked());
}

TEST_F(CardList, Code153TheMenuButtonLeavesForTheBattleMenuAndTheListComesBack) {
    state->current_command = 5;
    state->choice.chooser = 0;
    hand(0, {CLASS_2, CLASS_2});
    start(153);
    ASSERT_TRUE(choosing());
    press(PAD_RIGHT);
    frame(PAD_TRIANGLE);
    ASSERT_NO_FATAL_FAILURE(through_the_menu());
    ASSERT_TRUE(choosing()) << "the same list again";
    EXPECT_EQ(state->current_action, 153);
    // A list started afresh would have its cursor on position 0. Confirm without moving again must
    // therefore choose position 1.
    EXPECT_EQ(state->work.cursor, 1);
    frame(PAD_CIRCLE);
    ASSERT_TRUE(until([&] { return state->action_status != CARD_STATUS_ACTION; }));
    EXPECT_EQ(state->choice.chooser_result, 1);
    EXPECT_EQ(state->work.selection_result, 1);
}

// Whether each of the first cards is drawn dimmed.
std::vector<bool> drawn_dimmed(const card_screen* screen, int32_t count, const std::string& what) {
    std::vector<bool> dimmed;
    for (int32_t i = 0; i < count; i++) dimmed.push_back(card_drawn_dimmed(screen, i, what));
    return dimmed;
}

TEST_F(CardList, TheCardsThatCannotBePaidForAreDrawnDimmedAsTheCounterIsSpent) {
    state->current_command = 6;
    hand(0, {NUMBERED_5_COST_3, NUMBERED_5_COST_3, NUMBERED_5_COST_0, UNNUMBERED_5});
    // 4 pays for one card of cost 3 and leaves 1, too little for the second but enough for the
    // card of cost 0.
    state->players[0].counters[4] = 4;
    // Four records of side 0 for the battle menu's look at the table.
    state->records[0].count = 4;
    // Side 0's records are drawn with the first four card sprites, the same ones the list uses.
    // Dimming that the list left on a sprite would thus show on a record.
    for (int16_t k = 0; k < 4; k++) {
        state->slot_map[20 + k] = NUMBERED_5_COST_3 - 1;
        state->records[0].records[k] = {(int16_t)(20 + k), 0, 0, 3, 4, 0, k};
    }
    card_drawing_on();
    start(154);
    ASSERT_TRUE(choosing());
    int32_t looks = 0;
    auto look = [&](const char* what) {
        // Lets a change of dimming reach the picture before it is read; the running number in the
        // file name keeps each look's picture.
        for (int32_t n = 0; n < 15; n++) frame();
        const std::string path = card_drawing_picture(("card_list_paid_" + std::to_string(looks++)).c_str());
        return drawn_dimmed(screen, 4, std::string(what) + "; picture: " + path);
    };
    EXPECT_EQ(look("opened"), std::vector<bool>({false, false, false, true})) << "the unnumbered card cannot be put down";
    mark_at(3);
    EXPECT_EQ(state->work.selection_count, 0) << "the dimmed card is not marked";
    EXPECT_EQ(state->players[0].counters[4], 4);
    EXPECT_EQ(look("confirm on the dimmed card"), std::vector<bool>({false, false, false, true}));
    mark_at(0);
    EXPECT_EQ(state->players[0].counters[4], 1);
    EXPECT_EQ(look("the first card marked"), std::vector<bool>({false, true, false, true}))
        << "the second card can no longer be paid for; the marked one is lit";
    // Unmarking pays 3 back, from 1 to 4, so the second card must light up again. The mark is then
    // set once more, to have the counter at 1 on the way through the menu.
    mark_at(0);
    EXPECT_EQ(look("the first card unmarked"), std::vector<bool>({false, false, false, true}));
    mark_at(0);

    // The battle menu's look at the table shows the records lit; the list comes back dimmed.
    frame(PAD_TRIANGLE);
    ASSERT_TRUE(until([&] { return screen->title.state == CARD_RECORD_OPEN; }));
    frame();
    frame(PAD_DOWN);
    frame();
    frame(PAD_CIRCLE);
    // Both view fields must be 0: a request may be waiting while no view runs yet, and the records
    // would then be read before they are laid out.
    ASSERT_TRUE(until([&] { return state->current_action == 168 && state->view_state == 0 && state->view_request == 0; }));
    EXPECT_EQ(look("the records"), std::vector<bool>({false, false, false, false})) << "records are not dimmed by the list";
    frame(PAD_CROSS);
    ASSERT_TRUE(until([&] { return state->action_status == CARD_STATUS_MENU && screen->title.state == CARD_RECORD_OPEN; }));
    frame();
    frame(PAD_CROSS);
    ASSERT_TRUE(until([&] { return state->action_status == CARD_STATUS_ACTION && state->work.step == 3; }));
    // Same as before the menu: the mark and the spent counter still hold, so the second card is
    // dimmed again and the marked first one is lit.
    EXPECT_EQ(look("back from the menu"), std::vector<bool>({false, true, false, true}));
    EXPECT_EQ(state->work.selection_count, 1);
}

// Runs the whole phase through the command step: the player marks cards on the pad, while side 1's
// cards follow from its plan.
TEST_F(CardList, TheSetPhasePutsTheCardsMarkedOnBothSidesOnTheTable) {
    state->current_command = 6;
    state->command_substep = 0;
    state->next_command = 0;
    // The command step takes its turn only when no action is running, so the status has to say so
    // before the first frame.
    state->action_status = CARD_STATUS_COMMAND;
    state->players[1].side = 1;
    hand(0, std::vector<int32_t>(4, NUMBERED_5_COST_0)); // slots 0-3
    // Side 1's slots 40-44 with their plan (group, priority): 40 (2, 0), 41 (1, 3), 42 (5, 0),
    // 43 (1, 1) and 44 (3, 0); 43 cannot be used in the set phase and 42 is kept back.
    hand(1, {NUMBERED_5_COST_0, NUMBERED_5_COST_0, NUMBERED_5_COST_0, CLASS_2, NUMBERED_5_COST_0});
    // Entry i of the plan belongs to place i of side 1's hand, slot 40 + i. Lower groups come
    // first and, within a group, the higher priority, which gives 41, 43, 40, 44, 42; without 43
    // and 42 the records are 41, 40, 44.
    state->plan[0] = {2, 0, 0};
    state->plan[1] = {1, 0, 3};
    state->plan[2] = {5, 0, 0};
    state->plan[3] = {1, 0, 1};
    state->plan[4] = {3, 0, 0};
    frame(); // the set phase starts the player's card list
    ASSERT_TRUE(choosing());
    mark_at(1);
    mark_at(3);
    press(PAD_SQUARE);
    ASSERT_TRUE(asked());
    for (int32_t n = 0; n < 20; n++) frame(); // the answer is read from count 18 on
    frame(PAD_CIRCLE);
    ASSERT_TRUE(until([&] { return state->command_substep >= 4; }));

    struct {
        std::vector<int16_t> recorded, left; // card slots
        // Each recorded card adds its left value 3 to the first total and its right value 4 to the
        // second: two cards give 6 and 8, three give 9 and 12.
        int16_t first_total, second_total;
    } sides[] = {
        {{1, 3}, {0, 2}, 6, 8},
        {{41, 40, 44}, {43, 42}, 9, 12}, // in the hand's order by plan
    };
    for (int32_t side = 0; side < 2; side++) {
        const card_side_records& rs = state->records[side];
        std::vector<int16_t> recorded;
        for (int32_t k = 0; k < rs.count; k++) recorded.push_back(rs.records[k].slot);
        EXPECT_EQ(recorded, sides[side].recorded) << "side " << side;
        const card_battle_player& p = state->players[side];
        // The comparison covers the order as well: the player's hand closes up around the cards
        // that left, and side 1's remaining cards stay in the order of the plan, 43 before 42.
        EXPECT_EQ(std::vector<int16_t>(p.hand, p.hand + p.hand_count), sides[side].left) << "side " << side;
        EXPECT_EQ(p.first_total, sides[side].first_total) << "side " << side;
        EXPECT_EQ(p.second_total, sides[side].second_total) << "side " << side;
    }
}

}} // namespace
