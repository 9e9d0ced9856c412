// The play confirmation of the player's card: what each play code points out, when a confirm is
// refused, how counter and target cards link and mark, and how a cancel takes the card back,
// driven through the turn step with the pad.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "game/card_fixtures.h"
#include "game/overlay_functions.h"
#include "game/sound_recorder.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_800A1AF8.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

// Compared below as whole lists from the recorder, so an extra sound fails a test just as a
// missing one does.
enum : uint32_t { SOUND_CONFIRM = 0x4001C, SOUND_CANCEL = 0x800450BD };
// Shares the return value of answer with the chooser results, which are 0 after a cancel and 1
// after a confirm in these tests, so it has to stay apart from both.
enum : int32_t { RUNNING = -1 };

// Card index c (card number c + 1) is of category c % 6 + 1 for c below 12.
int16_t of_category(int32_t category) { return (int16_t)(category - 1); }

// Plays one card into the match state, then runs whole frames until the confirmation waits in
// work.step 2, presses a button and reads how the action ended. Most tests loop over a table and
// call SetUp and TearDown around each row. gtest adds its own call before the first row and after
// the last, so both must bear being run twice in a row.
class CardConfirm : public CardMatchTest {
protected:
    void SetUp() override {
        CardMatchTest::SetUp();
        std::vector<std::pair<int32_t, card_data_bytes>> cards;
        for (uint8_t number = 1; number <= 12; number++) cards.push_back({number, {(uint8_t)((number - 1) % 6 + 1), 3, 3}});
        card_data_serve(cards);
        sound_recorder_install();
        // A row can end on the very frame its button went down. Without this reset the next row
        // would start with that button as the one held before.
        last_held = 0;
    }

    // Runs the turn step before the screen's task, so the turn step sees the panels as the
    // previous frame left them. The cancel test relies on this order.
    void frame(uint16_t held = 0) {
        card_pad(held, last_held);
        last_held = held;
        gfx_module.frame_ticks = 1;
        card_turn_step(state, screen);
        screen->task.main_fn(&screen->task, nullptr);
    }
    // Side 0 plays a card of the category in slot 20 at the depth over a stack of top cards.
    void play(int32_t code, int8_t depth = 0, uint8_t side = 0) {
        state->slot_map[20] = of_category(1);
        state->choice.depth = depth;
        // The depth counts the entries beneath, so the played card lands right above entries 0 to
        // depth - 1, which the test fills itself.
        state->stack[depth] = {20, 0, side, 9, 0};
        state->next_action = (uint8_t)code;
        state->action_status = CARD_STATUS_ACTION;
        state->current_command = 5;
    }
    // Frames until the confirmation waits for a button; → the frames, or -1.
    int32_t until_waiting(int32_t limit = 200) {
        // The step is looked at before each frame, so a confirmation that already waits costs no
        // frame and gives 0. That lets answer be called again after a refused confirm.
        for (int32_t n = 0; n < limit; n++) {
            if (state->work.step == 2) return n;
            frame();
        }
        return -1;
    }
    // Presses the button once it waits; → the chooser result, or RUNNING when the action is
    // still running 60 frames later.
    int32_t answer(uint16_t button) {
        // An EXPECT because gtest's ASSERT macros return without a value and so can't be used in a
        // function that returns one.
        EXPECT_GE(until_waiting(), 0);
        // Cleared only once the confirmation waits, so that sounds from its opening don't count as
        // an answer to the button.
        recorded_sounds().clear();
        frame(button);
        // The button is down for a single frame and released for the rest. The chooser result is
        // read only when the status has left CARD_STATUS_ACTION.
        for (int32_t n = 0; n < 60 && state->action_status == CARD_STATUS_ACTION; n++) frame();
        return state->action_status == CARD_STATUS_ACTION ? (int32_t)RUNNING : state->choice.chooser_result;
    }
    void records(int32_t side, const std::vector<int32_t>& categories) {
        card_side_records& rs = state->records[side];
        rs.count = (uint8_t)categories.size();
        for (size_t k = 0; k < categories.size(); k++) {
            // Starts at 25 within the side's slots, clear of slot 20 where play puts its card. The
            // second record of side 0 gets slot 26.
            int16_t slot = (int16_t)(side * CARD_SIDE1_FIRST_SLOT + 25 + (int32_t)k);
            state->slot_map[slot] = of_category(categories[k]);
            rs.records[k] = {slot, 0, 0, 1, 1, (int16_t)side, (int16_t)(side * 10 + (int32_t)k)};
        }
    }
    void zones(int16_t n) {
        for (card_battle_player& p : state->players) {
            p.hand_count = p.discard_count = p.deck_remaining = n;
            // Position and remaining count have to agree: with n cards left, CARD_DECK_CARDS - n
            // are already drawn.
            p.deck_position = (int16_t)(CARD_DECK_CARDS - n);
        }
    }
    std::vector<int32_t> marked() const { return card_marked(state, 15); }

    uint16_t last_held = 0;
};

// The paired rows single out the zone a code depends on. Code 114 is refused with only side 1's
// deck empty and accepted with only that deck filled; 128 and 129 depend on side 0's discards and
// 130 on side 0's deck. 113 and 127 are refused for an empty hand of side 0 and side 1. The
// remaining codes go through with all five listed zones empty.
TEST_F(CardConfirm, AZoneCardIsRefusedExactlyWhileAZoneItNamesIsEmpty) {
    struct {
        int32_t code;
        int16_t hand0, deck0, discard0, hand1, deck1;
        int32_t want;
    } cases[] = {
        {114, 3, 3, 3, 3, 0, RUNNING}, {114, 0, 0, 0, 0, 3, 1},
        {128, 3, 3, 0, 3, 3, RUNNING}, {128, 3, 0, 3, 3, 3, 1},
        {129, 3, 3, 0, 3, 3, RUNNING}, {129, 0, 0, 3, 0, 0, 1},
        {130, 3, 0, 3, 3, 3, RUNNING}, {130, 3, 3, 0, 3, 3, 1},
        {113, 0, 3, 3, 3, 3, RUNNING}, {127, 3, 3, 3, 0, 3, RUNNING},
        {112, 0, 0, 0, 0, 0, 1}, {115, 0, 0, 0, 0, 0, 1}, {116, 0, 0, 0, 0, 0, 1}, {117, 0, 0, 0, 0, 0, 1},
        {118, 0, 0, 0, 0, 0, 1}, {119, 0, 0, 0, 0, 0, 1}, {120, 0, 0, 0, 0, 0, 1}, {121, 0, 0, 0, 0, 0, 1},
        {122, 0, 0, 0, 0, 0, 1}, {123, 0, 0, 0, 0, 0, 1}, {124, 0, 0, 0, 0, 0, 1}, {125, 0, 0, 0, 0, 0, 1},
        {126, 0, 0, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        card_battle_player& p0 = state->players[0];
        card_battle_player& p1 = state->players[1];
        p0.hand_count = c.hand0;
        p0.deck_remaining = c.deck0;
        p0.deck_position = (int16_t)(CARD_DECK_CARDS - c.deck0);
        p0.discard_count = c.discard0;
        p1.hand_count = c.hand1;
        p1.deck_remaining = c.deck1;
        p1.deck_position = (int16_t)(CARD_DECK_CARDS - c.deck1);
        play(c.code);
        int32_t result = answer(PAD_CIRCLE);
        EXPECT_EQ(result, c.want) << c.code << " with zones " << c.hand0 << c.deck0 << c.discard0 << c.hand1 << c.deck1;
        if (c.want == RUNNING) {
            EXPECT_TRUE(recorded_sounds().empty()) << c.code << ": refused silently";
            // Works only if the refused confirm left the confirmation waiting, so this also proves
            // that it did.
            EXPECT_EQ(answer(PAD_CROSS), 0) << c.code << ": the card is taken back";
        } else {
            EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>({SOUND_CONFIRM})) << c.code;
        }
        TearDown();
    }
}

TEST_F(CardConfirm, AZoneCardShowsItsMaskOnThePanelsAndItself) {
    struct {
        int32_t code;
        std::vector<int32_t> marks0, marks1; // panel marks shown
    } cases[] = {{113, {7}, {}}, {114, {}, {6}}, {125, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}}, {128, {5, 6}, {}}, {112, {}, {}}};
    for (const auto& c : cases) {
        SetUp();
        // Leaves no zone empty, so the marks are read from a card that could be confirmed.
        zones(3);
        play(c.code);
        ASSERT_GE(until_waiting(), 0) << c.code;
        for (int32_t side = 0; side < CARD_SIDES; side++) {
            std::vector<int32_t> shown;
            for (int32_t m = 0; m < CARD_PANEL_MARKS; m++)
                if (screen->panels[side].marks[m]) shown.push_back(m);
            EXPECT_EQ(shown, side == 0 ? c.marks0 : c.marks1) << c.code << " side " << side;
        }
        EXPECT_EQ(screen->cards[15].picture_slot, 20) << c.code << ": the card being played, large";
        EXPECT_EQ(screen->cards[15].scale_x, 0x1000) << c.code;
        EXPECT_EQ(state->dim_flags[15], 0) << c.code;
        // The places below 15 are the records and the stack entries. A zone card picks none of
        // them, so all stay dimmed and only the played card is lit.
        for (int32_t i = 0; i < 15; i++) EXPECT_EQ(state->dim_flags[i], 1) << c.code << " dim flag " << i;
        TearDown();
    }
}

// 131 answers whatever card is on top, 132 only one of category 6, and neither opens on an empty
// stack. An open confirmation shows as work.mode 1 and lights the top entry's place.
TEST_F(CardConfirm, ACounterCardLinksTheTopEntryItAnswers) {
    struct {
        int32_t code;
        int8_t depth;
        int32_t top_category; // of the top entry's card
        int32_t want;
        const char* what;
    } cases[] = {
        {131, 0, 0, RUNNING, "131 on an empty stack"},
        {131, 1, 3, 1, "131 on one card"},
        {131, 2, 2, 1, "131 on two cards"},
        {132, 1, 6, 1, "132 on a card of category 6"},
        {132, 2, 6, 1, "132 on two cards, the top of category 6"},
        {132, 1, 3, RUNNING, "132 on a card of category 3"},
        {132, 0, 0, RUNNING, "132 on an empty stack"},
    };
    for (const auto& c : cases) {
        SetUp();
        for (int8_t e = 0; e < c.depth; e++) {
            int16_t slot = (int16_t)(CARD_SIDE1_FIRST_SLOT + e);
            // Only the top entry gets the row's category and those beneath get 1, so 132 on two
            // cards passes only by looking at the top one.
            state->slot_map[slot] = of_category(e == c.depth - 1 ? c.top_category : 1);
            state->stack[e] = {slot, 0, 1, 9, 0};
        }
        play(c.code, c.depth);
        ASSERT_GE(until_waiting(), 0) << c.what;
        bool open = c.want != RUNNING;
        EXPECT_EQ(state->work.mode, open ? 1 : 0) << c.what;
        // Stack entries are shown from place 12 up, so the top one is at 11 + depth: 12 for one
        // card, 13 for two. At depth 0 the sum would name a record's place instead.
        if (c.depth > 0) {
            EXPECT_EQ(state->dim_flags[11 + c.depth], open ? 0 : 1) << c.what;
        }
        EXPECT_EQ(answer(PAD_CIRCLE), c.want) << c.what;
        if (open) {
            // The answered entry stores the index of the card played on it: at depth 2,
            // stack[1].link becomes 2 and work.marks[13] becomes 3. Unanswered entries keep link
            // 0.
            EXPECT_EQ(state->stack[c.depth - 1].link, c.depth) << c.what << ": link word = depth";
            EXPECT_EQ(state->work.marks[11 + c.depth], c.depth + 1) << c.what;
            EXPECT_EQ(screen->cards[11 + c.depth].highlight & 1, 0) << c.what;
        } else {
            for (int8_t e = 0; e < c.depth; e++) EXPECT_EQ(state->stack[e].link, 0) << c.what;
            EXPECT_EQ(answer(PAD_CROSS), 0) << c.what << ": only cancel ends it";
        }
        TearDown();
    }
}

// 142 marks the records of the side playing it, 143 those of the other side, and 144 both. 145,
// 146 and 148 leave out categories 1, 2 and 4, while 147 and 149 take only categories 3 and 6.
TEST_F(CardConfirm, ATargetCardMarksTheRecordsItsKindAllows) {
    struct {
        int32_t code;
        uint8_t side; // the side playing the card
        std::vector<int32_t> want;
    } cases[] = {
        {142, 0, {0, 1}},       {142, 1, {6, 7, 8}},    {143, 0, {6, 7, 8}}, {143, 1, {0, 1}},
        {144, 0, {0, 1, 6, 7, 8}}, {145, 0, {1, 6, 7, 8}}, {146, 0, {0, 1, 6, 8}}, {147, 0, {1}},
        {148, 0, {0, 1, 6, 7}}, {149, 0, {6}},
    };
    for (const auto& c : cases) {
        SetUp();
        // Side 0's records show at places 0 and 1, side 1's from place 6 on. Each category that a
        // code singles out occurs once, so a wrong filter changes the marked list: 146 must drop
        // place 7, the category 2 card.
        records(0, {1, 3});
        records(1, {6, 2, 4});
        play(c.code, 0, c.side);
        ASSERT_GE(until_waiting(), 0) << c.code;
        EXPECT_EQ(marked(), c.want) << c.code << " played by side " << (int)c.side;
        for (int32_t i = 0; i < CARD_RECORD_PLACES; i++) {
            bool on = std::find(c.want.begin(), c.want.end(), i) != c.want.end();
            EXPECT_EQ(state->dim_flags[i], on ? 0 : 1) << c.code << " place " << i;
            EXPECT_EQ(screen->cards[i].highlight & 1, on ? 1 : 0) << c.code << " place " << i << " blinks";
        }
        for (int32_t i = 12; i < 15; i++) EXPECT_EQ(state->dim_flags[i], 1) << c.code;
        EXPECT_EQ(answer(PAD_CIRCLE), 1) << c.code;
        // Confirming has to stop the blinking on the marked places too.
        for (int32_t i = 0; i < CARD_RECORD_PLACES; i++) EXPECT_EQ(screen->cards[i].highlight & 1, 0) << c.code << " " << i;
        TearDown();
    }
}

// Both sides hold records, but all are of category 1, which 145 leaves out. The refusal therefore
// comes from the empty marking and not from a lack of records.
TEST_F(CardConfirm, ATargetCardWithNothingToActOnIgnoresConfirm) {
    records(0, {1});
    records(1, {1, 1});
    play(145);
    ASSERT_GE(until_waiting(), 0);
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(state->work.mode, 0);
    EXPECT_EQ(answer(PAD_CIRCLE), RUNNING);
    EXPECT_TRUE(recorded_sounds().empty());
    EXPECT_EQ(answer(PAD_CROSS), 0);
}

TEST_F(CardConfirm, ACancelAnswersOnlyOnceSide0sPanelIsOutAndTheViewIsIdle) {
    // One code of each kind: zone, counter and target. 131 is played on an empty stack here, so
    // the cancel is also checked where a confirm would be refused.
    for (int32_t code : {116, 131, 142}) {
        SetUp();
        zones(3);
        records(0, {2});
        play(code);
        ASSERT_GE(until_waiting(), 0) << code;
        recorded_sounds().clear();
        frame(PAD_CROSS);
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>({SOUND_CANCEL})) << code;
        // The hide may still be a request or may already have been taken up by the view in the
        // same frame, so either counts.
        EXPECT_EQ(state->view_request == CARD_VIEW_HIDE || state->view_state == CARD_VIEW_HIDE, true) << code;
        int32_t frames = 0;
        for (; frames < 200 && state->action_status == CARD_STATUS_ACTION; frames++) {
            // The turn step steps the view before the confirmation: its state is read after it.
            bool panel_out = screen->panels[0].state == CARD_PANEL_IDLE;
            bool ready = panel_out && state->view_state == 0;
            frame();
            bool done = state->action_status != CARD_STATUS_ACTION;
            EXPECT_TRUE(!done || (panel_out && state->view_state == 0)) << code << " frame " << frames << ": too early";
            // Panel and view both ready before the frame oblige the action to end in it. If the
            // view only becomes idle during the frame, ending then is allowed but not demanded.
            EXPECT_TRUE(!ready || done) << code << " frame " << frames << ": too late";
        }
        // Also catches an action that ended on the press itself, where the loop would not run and
        // its checks would pass unseen.
        EXPECT_GT(frames, 1) << code << ": the panels take their time";
        EXPECT_EQ(state->action_status, CARD_STATUS_COMMAND) << code;
        EXPECT_EQ(state->choice.chooser_result, 0) << code;
        EXPECT_EQ(state->work.selection_result, 1) << code;
        EXPECT_EQ(screen->cards[15].face, CARD_FACE_NONE) << code << ": the large card is cleared";
        TearDown();
    }
}

// Ties the open and step routine of each of the three confirmations to its address in the CARDGAME
// overlay.
TEST_F(CardConfirm, TheRoutinesAreTheOverlaysFunctionsAtTheirAddresses) {
    const overlay_function functions[] = {
        {0x8008CA4C, fn(card_confirm_open)},         {0x8008CB5C, fn(card_confirm_step)},
        {0x8008CE0C, fn(card_counter_confirm_open)}, {0x8008CFDC, fn(card_counter_confirm_step)},
        {0x8008D274, fn(card_target_confirm_open)},  {0x8008D594, fn(card_target_confirm_step)},
    };
    expect_overlay_functions("CARDGAME", functions);
}

}} // namespace
