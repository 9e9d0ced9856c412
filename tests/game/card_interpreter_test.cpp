// The card rules interpreter: how it starts and finishes action codes, the sides it fixes, the
// cases it carries out itself, and card scripts run through the resolution step (the player
// takes the first card of every list a script offers).
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "game/card_fixtures.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_800A1AF8.h"
#include "src/cardgame/cardgame_800A2F00.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

class CardInterpreter : public CardMatchTest {
protected:
    // The cards of the first card data file (the match's slots all show card 1 until a test
    // names others) are plain cards of category 1, so the marking codes of a script flag every
    // card they list; card 1 also carries the pictures that the record pick shows.
    void SetUp() override {
        CardMatchTest::SetUp();
        serve_cards();
    }
    void serve_cards() {
        std::vector<std::pair<int32_t, card_data_bytes>> cards = {{1, {1, 2, 3}}};
        for (int32_t number = 2; number <= CARD_PICTURES_PER_FILE; number++) cards.push_back({number, {1}});
        card_data_serve(cards);
    }

    // One call of the interpreter with code starting.
    void start(int32_t code) {
        state->next_action = (uint8_t)code;
        state->action_status = CARD_STATUS_ACTION;
        card_run_action(state, screen);
    }
    // Runs the turn step (the view step, then the interpreter) and the screen a frame at a time
    // while the action runs, with the buttons that pad(n) holds in frame n.
    template <typename F> void run_to_end(F pad, int32_t limit = 400) {
        uint16_t last = 0;
        for (int32_t n = 0; n < limit && state->action_status == CARD_STATUS_ACTION; n++) {
            uint16_t held = pad(n);
            card_pad(held, last);
            last = held;
            gfx_module.frame_ticks = 1;
            card_turn_step(state, screen);
            screen->task.main_fn(&screen->task, nullptr);
        }
        EXPECT_NE(state->action_status, CARD_STATUS_ACTION) << "the action ended";
    }
    // A play stack of the given sides, the top last.
    void stack_of(std::vector<uint8_t> sides) {
        state->choice.depth = (int8_t)sides.size();
        for (size_t i = 0; i < sides.size(); i++) state->stack[i].side = sides[i];
    }
    // Runs the interpreter until the running action is over, pressing the buttons one after the
    // other on port 0 (one every other frame) while the player's chooser waits for a button;
    // → the frames it took, or -1.
    int32_t choose(const std::vector<uint16_t>& buttons, int32_t limit = 400) {
        size_t next = 0;
        uint16_t last = 0;
        for (int32_t n = 0; n < limit; n++) {
            if (state->action_status != CARD_STATUS_ACTION) return n;
            uint16_t held = 0;
            if (state->work.step == 2 && last == 0 && next < buttons.size()) held = buttons[next++];
            card_pad(held, last);
            last = held;
            card_run_action(state, screen);
        }
        return -1;
    }
};

TEST_F(CardInterpreter, AStartingCodeBecomesCurrentAfterItsEntryRan) {
    state->players[0].hand_count = 4;
    start(20);
    EXPECT_EQ(state->current_action, 20);
    EXPECT_EQ(state->next_action, 0);
    // The deal's entry emptied the hands before its first frame ran.
    EXPECT_EQ(state->players[0].hand_count, 0);
    EXPECT_EQ(state->action_status, CARD_STATUS_ACTION) << "the deal waits for the panels";
}

TEST_F(CardInterpreter, MarkingCodesFinishInTheirFirstFrame) {
    std::vector<int32_t> codes;
    for (int32_t code = 50; code <= 61; code++) codes.push_back(code);
    codes.push_back(92);
    stack_of({0});
    for (int32_t code : codes) {
        start(code);
        EXPECT_EQ(state->action_status, CARD_STATUS_RESOLVE) << code;
        EXPECT_EQ(state->current_action, code);
    }
}

TEST_F(CardInterpreter, RecordAndHandPlayCodesHandOverInTheNextFrame) {
    struct {
        int32_t code, follow;
    } cases[] = {{133, 141}, {136, 141}, {140, 141}, {150, 151}};
    state->players[0].hand_count = 2;
    for (const auto& c : cases) {
        start(c.code);
        EXPECT_EQ(state->action_status, CARD_STATUS_ACTION) << c.code;
        EXPECT_EQ(state->next_action, c.follow) << c.code;
        if (c.follow == 141) {
            // Nothing to choose: the player cancels.
            state->work.chooser = 0;
            run_to_end([](int32_t n) { return n % 2 ? (uint16_t)PAD_CROSS : (uint16_t)0; });
        } else {
            card_run_action(state, screen);
        }
        EXPECT_EQ(state->current_action, c.follow) << c.code;
        // The hand card's chooser waits for the player, who cancels.
        if (c.follow == 151) {
            EXPECT_GT(choose({PAD_CROSS}), 0);
        }
        EXPECT_EQ(state->action_status, CARD_STATUS_COMMAND) << c.code;
        EXPECT_EQ(state->choice.chooser_result, 0) << c.code;
    }
}

TEST_F(CardInterpreter, ChosenRecordAndHandCardBecomeThePendingEntrysValue) {
    stack_of({1});
    state->stack[1].side = 0; // the pending entry
    state->records[1].count = 2;
    state->records[1].records[1].serial = 0x37;
    state->work.chooser = 2; // side 1's row
    state->work.choice_flags[7] = 1;
    start(141);
    // The player moves to side 1's second place, once the rows have come in and opened, and
    // confirms it.
    run_to_end([](int32_t n) { return n == 60 ? (uint16_t)PAD_RIGHT : n == 62 ? (uint16_t)PAD_CIRCLE : (uint16_t)0; });
    EXPECT_EQ(state->work.selection_result, 7);
    EXPECT_EQ(state->stack[1].chosen, 0x37);
    EXPECT_EQ(state->choice.chooser_result, 1);
    state->players[0].hand_count = 3;
    state->players[0].hand[2] = 45;
    memset(state->work.choice_flags, 0, sizeof state->work.choice_flags);
    state->work.choice_flags[2] = 1;
    start(151); // the player chooses hand position 2
    EXPECT_GT(choose({PAD_RIGHT, PAD_RIGHT, PAD_CIRCLE}), 0);
    EXPECT_EQ(state->work.selection_result, 2);
    EXPECT_EQ(state->stack[1].chosen, 45);
    EXPECT_EQ(state->choice.chooser_result, 1);
    EXPECT_EQ(state->action_status, CARD_STATUS_COMMAND);
}

// A sort slot that empties the play stack: the entry of code 173 sorts side 0's deck.
void sort_and_drop_the_stack(card_battle_state* s, int16_t*, int32_t, int32_t) { s->choice.depth = 0; }

TEST_F(CardInterpreter, TheSidesAreFixedBeforeTheEntryRuns) {
    stack_of({1});
    state->funcs.sort = sort_and_drop_the_stack;
    start(173);
    EXPECT_EQ(state->choice.depth, 0);
    EXPECT_EQ(state->action_status, CARD_STATUS_RESOLVE)
        << "the computer's pick ran for the top entry's side 1, not the player's chooser for side 0";
}

TEST_F(CardInterpreter, TheComputerGivesUpTheRecordWhoseLossLeavesItStrongest) {
    // Side 1's six records of card 1 (no series value), each value given twice, so its score
    // without place k is the sum of the others.
    struct {
        int16_t values[6];
        int32_t want; // -1: nothing marked, the selection unchanged
        const char* what;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0}, -1, "no score above 0"},
        {{-1, -1, -1, -1, -1, -1}, -1, "only negative scores"},
        {{10, 5, 5, 1, 10, 7}, 9, "the best place"},
        {{2, 2, 4, 9, 9, 9}, 6, "the first of equal scores"},
    };
    for (const auto& c : cases) {
        stack_of({1});
        card_side_records& rs = state->records[1];
        rs.count = CARD_RECORDS_PER_SIDE;
        for (int32_t k = 0; k < CARD_RECORDS_PER_SIDE; k++) rs.records[k] = {0, 0, 0, c.values[k], c.values[k], 1, 0};
        memset(state->work.marks, 1, sizeof state->work.marks);
        state->work.selection_result = 77;
        start(174);
        EXPECT_EQ(state->action_status, CARD_STATUS_RESOLVE) << c.what;
        for (int32_t place = 0; place < CARD_RECORD_PLACES; place++)
            EXPECT_EQ(state->work.marks[place], place == c.want ? 1 : 0) << c.what << " place " << place;
        EXPECT_EQ(state->work.selection_result, c.want < 0 ? 77 : c.want) << c.what;
    }
}

TEST_F(CardInterpreter, TheNextCardOfTheOtherSidesDeckIsItsDeckPosition) {
    state->players[0].deck_position = 12;
    state->players[0].hand_count = 4;
    state->players[1].deck_position = 30;
    struct {
        uint8_t acting;
        int32_t want;
    } cases[] = {{1, 12}, {0, 30}};
    for (const auto& c : cases) {
        stack_of({c.acting});
        start(75);
        EXPECT_EQ(state->work.selection_result, c.want) << "acting side " << (int)c.acting;
    }
}

TEST_F(CardInterpreter, FillingTheHandToThreeAsksForWhatIsMissing) {
    struct {
        int16_t hand;
        int32_t amount;
    } cases[] = {{0, 3}, {1, 2}, {2, 1}, {3, 0}, {7, 0}};
    stack_of({0});
    for (const auto& c : cases) {
        state->players[0].hand_count = c.hand;
        start(70);
        EXPECT_EQ(state->work.selection_count, c.amount) << "hand of " << c.hand;
        EXPECT_EQ((int32_t)card_marked(state, CARD_DECK_CARDS).size(), c.amount) << "hand of " << c.hand;
    }
}

TEST_F(CardInterpreter, CounterCodesStepTheirSidesCounters) {
    struct {
        int32_t code, side, counter, amount;
    } cases[] = {{30, 0, 0, 1}, {31, 0, 1, 1}, {33, 0, 2, 2}, {35, 0, 4, 1}, {36, 1, 0, -2}, {40, 1, 4, -2}};
    stack_of({0});
    for (const auto& c : cases) {
        for (card_battle_player& p : state->players) memset(p.counters, 50, sizeof p.counters);
        start(c.code);
        int32_t frames = 1;
        while (state->action_status == CARD_STATUS_ACTION && frames < 200) {
            card_run_action(state, screen);
            frames++;
        }
        EXPECT_EQ(state->action_status, CARD_STATUS_RESOLVE) << c.code;
        // One step in the middle of each period of 30 frames and one more, then the end.
        int32_t steps = c.amount < 0 ? -c.amount : c.amount;
        EXPECT_EQ(frames, 31 * steps + 1) << c.code;
        for (int32_t side = 0; side < CARD_SIDES; side++)
            for (int32_t n = 0; n < CARD_COUNTERS; n++)
                EXPECT_EQ(state->players[side].counters[n], side == c.side && n == c.counter ? 50 + c.amount : 50)
                    << c.code << ": side " << side << " counter " << n;
    }
}

TEST_F(CardInterpreter, ACodeAbove174DoesNothing) {
    state->current_action = 0;
    const card_action_work work = state->work;
    const std::vector<uint8_t> players((uint8_t*)state->players, (uint8_t*)(state->players + CARD_SIDES));
    start(200);
    EXPECT_EQ(state->current_action, 200);
    EXPECT_EQ(state->action_status, CARD_STATUS_ACTION);
    EXPECT_EQ(memcmp(&state->work, &work, sizeof work), 0) << "no handler ran";
    EXPECT_EQ(std::vector<uint8_t>((uint8_t*)state->players, (uint8_t*)(state->players + CARD_SIDES)), players);
}

TEST_F(CardInterpreter, TheFlashCodesWaitTheirTicks) {
    stack_of({0});
    for (int32_t code = 106; code <= 111; code++) {
        start(code);
        EXPECT_EQ(state->flash_request, code - 105) << code;
        int32_t frames = 1;
        while (state->action_status == CARD_STATUS_ACTION && frames < 100) {
            card_run_action(state, screen);
            frames++;
        }
        EXPECT_EQ(frames, code == 110 ? 15 : 10) << code;
    }
}

// The positions from which the resolution step fetched the script's codes, as the turn step
// runs the top card's script from position 0 to its end.
std::vector<int32_t> script_positions(card_battle_state* state, int32_t card) {
    state->slot_map[0] = (int16_t)card;
    state->stack[0].slot = 0;
    state->resolve.script_position = 0;
    state->resolve.step = 7;
    state->action_status = CARD_STATUS_RESOLVE;
    std::vector<int32_t> positions;
    uint16_t last = 0;
    for (int32_t frame = 0; frame < 10000 && state->resolve.step == 7; frame++) {
        if (state->action_status == CARD_STATUS_RESOLVE) positions.push_back(state->resolve.script_position);
        // The player confirms the first card of every list a script lets side 0 choose from.
        uint16_t held = frame % 2 ? PAD_CIRCLE : 0;
        card_pad(held, last);
        last = held;
        gfx_module.frame_ticks = 1;
        card_screen* screen = card_game_screen(state);
        card_turn_step(state, screen);
        screen->task.main_fn(&screen->task, nullptr);
    }
    return positions;
}

TEST_F(CardInterpreter, ATargetingCardActsOnTheRecordItsPlayChose) {
    // Two records a side, each of card 1 with both values 50; the play chose one by its serial.
    struct {
        int32_t card;
        uint8_t serial;
        int32_t side, place;  // the chosen record
        int16_t first, second; // its values after the script; 0 and 0: it left the table
        const char* what;
    } cases[] = {
        {3, 21, 0, 1, 50, 80, "card 3: +0 and +30 to an own record"},
        {59, 20, 0, 0, 60, 50, "card 59: +10 and +0 to an own record"},
        {56, 31, 1, 1, 60, 40, "card 56: +10 and -10 to a record of the other row"},
        {26, 30, 1, 0, 0, 0, "card 26: the other side's record is destroyed"},
    };
    for (const auto& c : cases) {
        new_match();
        serve_cards();
        stack_of({0});
        for (int32_t side = 0; side < CARD_SIDES; side++) {
            card_side_records& rs = state->records[side];
            rs.count = 2;
            for (int32_t k = 0; k < 2; k++) {
                int16_t slot = (int16_t)(side * CARD_SIDE1_FIRST_SLOT + 1 + k);
                state->slot_map[slot] = 0;
                rs.records[k] = {slot, 0, 0, 50, 50, (int16_t)(side << 8 | side), (int16_t)(20 + 10 * side + k)};
            }
        }
        state->stack[0].chosen = c.serial;
        script_positions(state, c.card);
        const card_side_records& target = state->records[c.side];
        const int16_t target_slot = (int16_t)(c.side * CARD_SIDE1_FIRST_SLOT + 1 + c.place);
        if (c.second == 0) {
            ASSERT_EQ(target.count, 1) << c.what;
            EXPECT_NE(target.records[0].slot, target_slot) << c.what;
            const card_battle_player& owner = state->players[c.side];
            ASSERT_EQ(owner.discard_count, 1) << c.what;
            EXPECT_EQ(owner.discard[0], target_slot) << c.what << ": into its owner's discard list";
        } else {
            ASSERT_EQ(target.count, 2) << c.what;
            EXPECT_EQ(target.records[c.place].first_value, c.first) << c.what;
            EXPECT_EQ(target.records[c.place].second_value, c.second) << c.what;
        }
        // Every other record is as it was.
        for (int32_t side = 0; side < CARD_SIDES; side++)
            for (int32_t k = 0; k < state->records[side].count; k++) {
                const card_play_record& r = state->records[side].records[k];
                if (r.slot == target_slot) continue;
                EXPECT_EQ(r.first_value, 50) << c.what << ": side " << side << " record " << k;
                EXPECT_EQ(r.second_value, 50) << c.what << ": side " << side << " record " << k;
            }
    }
}

TEST_F(CardInterpreter, Card37DiscardsUntilTheOtherDeckRunsOut) {
    stack_of({0});
    state->players[1].deck_position = 37;
    state->players[1].deck_remaining = 3;
    std::vector<int32_t> want = {0, 1, 2, 3, 4, 7, 1, 2, 3, 4, 7, 1, 2, 3, 4, 5, 6, 9};
    EXPECT_EQ(script_positions(state, 37), want);
    EXPECT_EQ(state->resolve.script_position, 9);
    EXPECT_EQ(state->players[1].deck_remaining, 0);
}

TEST_F(CardInterpreter, Card25DiscardsDownToTen) {
    stack_of({0});
    struct {
        int16_t hand;
        std::vector<int32_t> want;
    } cases[] = {
        {10, {0, 1, 2, 3, 4, 5, 15}},
        {12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const auto& c : cases) {
        state->players[0].hand_count = c.hand;
        EXPECT_EQ(script_positions(state, 25), c.want) << "hand of " << c.hand;
        EXPECT_EQ(state->players[0].hand_count, 10);
    }
}

TEST_F(CardInterpreter, AHandOf22DiscardsIntoTheDiscardListAndLeavesTheFieldsAfterItAlone) {
    stack_of({0});
    card_battle_player& p = state->players[0];
    p.hand_count = 22;
    for (int16_t i = 0; i < 22; i++) p.hand[i] = i;
    for (int16_t i = 0; i < CARD_DECK_CARDS; i++) p.discard[i] = (int16_t)(100 + i);
    p.discard_count = 5;
    std::vector<uint8_t> after((uint8_t*)(state->players + 1), (uint8_t*)(state->players + 2));
    script_positions(state, 25);
    EXPECT_EQ(p.hand_count, 10);
    // The player discards the first hand card twelve times: cards 0 to 11 follow the five.
    for (int16_t i = 0; i < CARD_DECK_CARDS; i++)
        EXPECT_EQ(p.discard[i], i < 5 ? 100 + i : i < 17 ? i - 5 : 100 + i) << "discard " << i;
    EXPECT_EQ(p.discard_count, 17);
    EXPECT_EQ(std::vector<uint8_t>((uint8_t*)(state->players + 1), (uint8_t*)(state->players + 2)), after);
    for (int16_t i = 0; i < 10; i++) EXPECT_EQ(p.hand[i], 12 + i);
}

TEST_F(CardInterpreter, Card36FillsOneHandAndCutsTheOther) {
    stack_of({0});
    state->players[0].hand_count = 2;
    state->players[1].hand_count = 5;
    std::vector<int32_t> want = {0, 1, 2, 3, 4, 5, 15, 16, 21, 22, 25, 26, 27, 29, 30, 22, 25, 26, 27, 29, 30, 31, 32};
    EXPECT_EQ(script_positions(state, 36), want);
    EXPECT_EQ(state->players[0].hand_count, 3);
    EXPECT_EQ(state->players[1].hand_count, 3);
    EXPECT_EQ(state->stack[0].side, 0) << "the second code 17 gives the card back";
}

TEST_F(CardInterpreter, Code17TurnsOverTheTopEntryAndNothingPastTheStack) {
    struct {
        int8_t depth;
        int32_t top; // -1: none
        const char* shows;
    } cases[] = {
        {0, -1, "an empty stack: nothing"},   {1, 0, "depth 1: entry 0"},
        {2, 1, "depth 2: entry 1"},           {3, 2, "depth 3: entry 2"},
        {4, -1, "a depth past the stack: nothing"}, {-1, -1, "a negative depth: nothing"},
    };
    for (const auto& c : cases) {
        for (card_stack_entry& e : state->stack) e.side = 0;
        state->choice.depth = c.depth;
        EXPECT_EQ(card_top_entry(state), c.top < 0 ? nullptr : &state->stack[c.top]) << c.shows;
        const std::vector<uint8_t> behind((uint8_t*)state->players, (uint8_t*)(state->players + CARD_SIDES));
        start(17);
        for (int32_t i = 0; i < CARD_STACK_ENTRIES; i++)
            EXPECT_EQ(state->stack[i].side, i == c.top ? 1 : 0) << c.shows << ", entry " << i;
        EXPECT_EQ(std::vector<uint8_t>((uint8_t*)state->players, (uint8_t*)(state->players + CARD_SIDES)), behind)
            << c.shows << ": the players behind the stack are untouched";
        EXPECT_EQ(card_acting_side(state), c.top < 0 ? 0 : 1) << c.shows;
    }
}

TEST_F(CardInterpreter, Card24LoopsWhileTheOtherHandHoldsACardNotOfCategory5) {
    card_data_serve({{101, {5}}, {102, {3}}, {103, {2}}});
    stack_of({0});
    card_battle_player& other = state->players[1];
    other.hand_count = 3;
    for (int16_t i = 0; i < 3; i++) {
        other.hand[i] = (int16_t)(40 + i);
        state->slot_map[40 + i] = (int16_t)(100 + i);
    }
    std::vector<int32_t> want = {0, 1, 2, 3, 4, 1, 2, 3, 4, 5};
    EXPECT_EQ(script_positions(state, 24), want);
    ASSERT_EQ(other.hand_count, 1);
    EXPECT_EQ(other.hand[0], 40);
}

}} // namespace
