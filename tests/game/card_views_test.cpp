// The card views (view requests, the lists and the table view coming and going on the screen),
// the counters on the panels, and the computer's deck order: availability bout after bout, its
// hand returned to its deck and its hand ordered by plan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/card_fixtures.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_8009DBE8.h"
#include "src/main/gfx.h"

namespace { namespace QLM_UNIT {

// Fixture that drives the view machine without running actions. A test fills the players' lists,
// the records or the stack, writes view_request, and calls step() until the view it wants has run;
// some tests call a single function directly instead. List entries are slots, and slot_map leads
// from a slot to its card.
class CardViews : public CardMatchTest {
protected:
    // Serves cards 1 to 12, all of category 5, so put() must stay within those numbers unless a
    // test serves its own cards.
    void SetUp() override {
        CardMatchTest::SetUp();
        std::vector<std::pair<int32_t, card_data_bytes>> cards;
        for (int32_t number = 1; number <= 12; number++) cards.push_back({number, {5, (uint8_t)number, 0}});
        card_data_serve(cards);
    }
    // One view step on 1 tick.
    void step() {
        // Set before every step, so that a number of steps can be read as a number of ticks.
        gfx_module.frame_ticks = 1;
        card_view_step(state, screen);
    }
    // Steps until the view is idle with nothing requested; → the steps taken, -1 past the limit.
    int32_t steps_to_idle(int32_t limit = 200) {
        for (int32_t n = 1; n <= limit; n++) {
            step();
            // Both must be zero: a finished view can request the next one, as the records view
            // does with the stack view, and the idle state alone would stop the count between the
            // two.
            if (state->view_state == 0 && state->view_request == 0) return n;
        }
        // No expected length is negative, so a view that never ends fails the comparison.
        return -1;
    }
    // Puts card number n (1 to 12) in slot s of a list.
    void put(int16_t* list, int32_t i, int16_t slot, int32_t number) {
        // The map holds the card number less one. The slot is the caller's choice and need not
        // match the place in the list.
        state->slot_map[slot] = (int16_t)(number - 1);
        list[i] = slot;
    }
};

TEST_F(CardViews, AListViewLastsFourTicksACardAndTenMore) {
    // Three cards give 4 * 3 + 10 = 22 ticks. The empty list comes first, while no case has yet
    // laid out a card that could linger on sprite 0.
    struct {
        int16_t cards;
        int32_t length;
    } cases[] = {{0, 10}, {1, 14}, {3, 22}};
    for (const auto& c : cases) {
        card_battle_player& p = state->players[0];
        p.hand_count = c.cards;
        for (int16_t i = 0; i < c.cards; i++) put(p.hand, i, i, i + 1);
        // Forces the view idle, so that the request below starts afresh in each case.
        state->view_state = 0;
        state->view_request = 5;
        EXPECT_EQ(steps_to_idle(), c.length) << c.cards << " cards";
        EXPECT_EQ(state->list_view[CARD_VIEW_LENGTH], c.length) << c.cards << " cards";
        EXPECT_EQ(screen->cards[0].face, c.cards ? CARD_FACE_UP : CARD_FACE_NONE) << c.cards << " cards: an empty list shows nothing";
        // Holds for the empty list too: its first sprite is opened although it has no face.
        EXPECT_EQ(screen->cards[0].target_scale_x, 4096) << c.cards << " cards: the first sprite was brought in";
    }
}

TEST_F(CardViews, EachRequestStartsItsViewAndNamesTheNext) {
    // The first card of each list: side 0's hand, deck (from its position) and discard list in
    // slots 1, 2, 3, side 1's in slots 41, 42, 43.
    for (int32_t side = 0; side < CARD_SIDES; side++) {
        // Each list gets its own first slot, so the picture on sprite 0 tells which list of which
        // side a request laid out.
        card_battle_player& p = state->players[side];
        int16_t base = side == 0 ? 0 : CARD_SIDE1_FIRST_SLOT;
        p.hand_count = 1;
        put(p.hand, 0, (int16_t)(base + 1), 1 + 3 * side);
        // Two cards from the end of the deck: the view must start at the position, giving slot 2
        // or 42 first, and count 2, where the hand and discard lists count 1.
        p.deck_position = 38;
        p.deck_remaining = 2;
        put(p.deck, 38, (int16_t)(base + 2), 2 + 3 * side);
        put(p.deck, 39, (int16_t)(base + 4), 7);
        p.discard_count = 1;
        put(p.discard, 0, (int16_t)(base + 3), 3 + 3 * side);
    }
    // One record and one stack entry, so that the table views last.
    state->records[0].count = 1;
    state->records[0].records[0].slot = 1;
    state->choice.depth = 1;
    state->stack[0].slot = 2;
    struct {
        // From 5 on, an odd request shows a list and the even one after it takes the same list
        // away: 5 and 6 are side 0's hand, 13 and 14 side 1's deck. Requests 17 and 18 lay out a
        // hand at once, stay in state 0 and name 6 and 12, the same followers as 5 and 11.
        uint8_t request, state, next;
        int16_t first_slot; // sprite 0's picture after a list appears, -1 when no list is laid out
        int32_t count;
    } cases[] = {
        {1, 1, 2, -1, -1},   {2, 2, 3, -1, -1},   {3, 3, 4, -1, -1},  {4, 4, 5, -1, -1},
        {5, 5, 6, 1, 1},     {6, 6, 7, -1, 1},    {7, 7, 8, 2, 2},    {8, 8, 9, -1, 2},
        {9, 9, 10, 3, 1},    {10, 10, 11, -1, 1}, {11, 11, 12, 41, 1}, {12, 12, 13, -1, 1},
        {13, 13, 14, 42, 2}, {14, 14, 15, -1, 2}, {15, 15, 16, 43, 1}, {16, 16, 17, -1, 1},
        {17, 0, 6, 1, 1},    {18, 0, 12, 41, 1},
    };
    for (const auto& c : cases) {
        // Clears the sprites of the case before, so that a picture found on sprite 0 was put there
        // by this request.
        for (int32_t i = 0; i < CARD_SCREEN_CARDS; i++) screen->card_screen_clear_card(screen, i);
        // A value no list can have: the count found after the step must have been written by this
        // request, also for the requests that take a list away.
        state->list_view[CARD_VIEW_COUNT] = -1;
        state->view_state = 0;
        state->view_request = c.request;
        // One step is enough to take up the request, and too short for any of the views to end, so
        // state and next view can still be read.
        step();
        EXPECT_EQ(state->view_request, 0) << (int)c.request;
        EXPECT_EQ(state->view_state, c.state) << (int)c.request;
        EXPECT_EQ(state->next_view, c.next) << (int)c.request;
        if (c.count >= 0) {
            EXPECT_EQ(state->list_view[CARD_VIEW_COUNT], c.count) << (int)c.request;
        }
        if (c.first_slot >= 0) {
            EXPECT_EQ(screen->cards[0].picture_slot, c.first_slot) << (int)c.request;
            EXPECT_EQ(screen->cards[0].state != CARD_SPRITE_HIDDEN, true) << (int)c.request;
        }
        if (c.request >= 17) {
            // The current scale, not the target: an opening list would still be on its way to 4096
            // after one step.
            EXPECT_EQ(screen->cards[0].scale_x, 4096) << (int)c.request << ": laid out at once";
            EXPECT_EQ(screen->cards[1].state, CARD_SPRITE_HIDDEN) << (int)c.request;
        }
    }
}

TEST_F(CardViews, TheDeckListEndsAtTheDecksEnd) {
    // Side 0's deck holds slots 0 to 39 in order; its hand and discard list hold slot 50.
    card_battle_player& p = state->players[0];
    // With 40 cards the numbers repeat every 12: place 39 holds card 39 % 12 + 1 = 4. The slots do
    // not repeat, so the picture slot tells the exact place in the deck, and a picture of slot 50
    // could only come from the other two lists.
    for (int16_t i = 0; i < CARD_DECK_CARDS; i++) {
        put(p.deck, i, i, i % 12 + 1);
        put(p.hand, i, 50, 12);
        put(p.discard, i, 50, 12);
    }
    struct {
        // The count is the smaller of the remaining cards and the places left: position 35 leaves
        // 40 - 35 = 5, so 10 remaining are cut to 5. A negative position or count gives an empty
        // list.
        int16_t position, remaining;
        int32_t count;
        int16_t last_slot; // the picture of the last card laid out, -1 when none is
        const char* what;
    } cases[] = {
        {38, 2, 2, 39, "the last two cards"},
        {35, 10, 5, 39, "more remaining than the deck holds after the position"},
        {40, 3, 0, -1, "the position at the deck's end"},
        {0, -1, 0, -1, "a negative count"},
        {-3, 5, 0, -1, "a negative position"},
    };
    for (const auto& c : cases) {
        // Without this, cards from a longer list in an earlier case would still stand past the end
        // of this one.
        for (int32_t i = 0; i < CARD_SCREEN_CARDS; i++) screen->card_screen_clear_card(screen, i);
        p.deck_position = c.position;
        p.deck_remaining = c.remaining;
        state->view_state = 0;
        state->view_request = 7;
        step();
        EXPECT_EQ(state->list_view[CARD_VIEW_COUNT], c.count) << c.what;
        // The length follows the cut count: position 35 with 10 remaining lasts 30 ticks, not 50.
        EXPECT_EQ(state->list_view[CARD_VIEW_LENGTH], 4 * c.count + 10) << c.what;
        if (c.last_slot >= 0) {
            EXPECT_EQ(screen->cards[c.count - 1].picture_slot, c.last_slot) << c.what;
        }
        // For an empty list sprite 1 is looked at instead of sprite 0, which the view opens even
        // when there is nothing to list.
        EXPECT_EQ(screen->cards[c.count > 0 ? c.count : 1].state, CARD_SPRITE_HIDDEN) << c.what << ": no card past the list";
    }
}

TEST_F(CardViews, TheRecordsViewIsFollowedByTheStackViewAndBothGoTheSameWay) {
    // The card's own numbers, 70 and 80, differ from the records' values, so the checks below can
    // tell which of them the sprites show.
    card_data_serve({{20, {1, 70, 80}}, {21, {1, 3, 4}}});
    state->slot_map[5] = 19;
    state->slot_map[45] = 19;
    state->slot_map[82] = 20;
    state->slot_map[83] = 20;
    card_side_records& mine = state->records[0];
    card_side_records& theirs = state->records[1];
    mine.count = 2;
    mine.records[0] = {5, 0, 0, 11, 12, 0, 1};
    mine.records[1] = {5, 0, 0, 13, 14, 0, 2};
    theirs.count = 1;
    theirs.records[0] = {45, 0, 0, 15, 16, 0x0101, 3};
    state->choice.depth = 2;
    // This entry belongs to side 1, so kind 2, the other row, means side 0's records.
    state->stack[0] = {82, 0, 1, 2, 0}; // kind 2: side 0's records
    state->stack[1] = {83, 0, 0, 0, 3}; // kind 0: the record of serial 3
    state->view_flag = 1;
    // Indexed by place, so this dims side 0's second record, sprite 1.
    state->dim_flags[1] = 1;
    state->view_request = CARD_VIEW_SHOW;
    // View 1: 8 ticks a record of the larger side, then view 3 is requested.
    int32_t n = 0;
    // Stops at the request rather than at idle, so the table can be checked before the stack view
    // has moved anything.
    while (n < 100 && state->view_request != CARD_VIEW_STACK_SHOW) {
        step();
        n++;
    }
    // The two sides open together: the larger one has 2 records, so 2 * 8 = 16 ticks and not 24
    // for all three.
    EXPECT_EQ(n, 16);
    for (int32_t sprite : {0, 1, 6}) {
        EXPECT_EQ(screen->cards[sprite].target_scale_x, 4096) << sprite << " was brought in";
        EXPECT_EQ(screen->cards[sprite].busy, 1) << sprite;
    }
    EXPECT_EQ(screen->cards[0].left_number, 11) << "the record's values, not the card's";
    EXPECT_EQ(screen->cards[0].right_number, 12);
    EXPECT_EQ(screen->cards[6].left_number, 15);
    EXPECT_EQ(screen->cards[1].mark, 1) << "the dim flag";
    EXPECT_EQ(screen->cards[0].mark, 0);
    EXPECT_EQ(screen->cards[6].effect, 2) << "side 1's records with the view flag";
    EXPECT_EQ(screen->cards[0].effect, 0);
    // The flag is used up by the view, so it applies to one showing only.
    EXPECT_EQ(state->view_flag, 0);
    struct {
        int32_t sprite;
        // The level is the index of the stack entry that targets the record: entry 0 takes both of
        // side 0's records, and entry 1 only the record with serial 3, on sprite 6.
        uint8_t icons[3];
    } icons[] = {{0, {1, 0, 0}}, {1, {1, 0, 0}}, {6, {0, 1, 0}}};
    for (const auto& c : icons)
        for (int32_t k = 0; k < 3; k++) EXPECT_EQ(screen->cards[c.sprite].icons[k], c.icons[k]) << c.sprite << " level " << k;
    // Stack entries use the sprites from 12 on, right after the twelve record places. Positions
    // are 8.8 fixed point, and the second entry stands 50 pixels to the right of the first.
    EXPECT_EQ(screen->cards[12].x, 81 * 256);
    EXPECT_EQ(screen->cards[13].x, 131 * 256);
    EXPECT_EQ(screen->cards[13].y, 97 * 256);
    EXPECT_EQ(screen->cards[13].overlay, 2);
    EXPECT_EQ(screen->cards[13].scale_x, 0) << "the stack waits edge-on for its own view";
    // View 3: 10 ticks a stack entry; each entry comes in, its badge a step later.
    EXPECT_EQ(steps_to_idle(), 20);
    EXPECT_EQ(screen->cards[12].target_scale_x, 4096);
    EXPECT_EQ(screen->cards[13].target_scale_x, 4096);
    EXPECT_EQ(screen->badges[0].state, CARD_RECORD_OPENING);
    EXPECT_EQ(screen->badges[0].picture, 1) << "entry 0's side";
    EXPECT_EQ(screen->badges[1].state, CARD_RECORD_OPENING);
    EXPECT_EQ(screen->badges[1].picture, 0);
    // Badges go by stack depth, so the one after the last entry must stay untouched.
    EXPECT_EQ(screen->badges[2].state, CARD_RECORD_IDLE) << "two entries, two badges";
    // View 2 then 4: 5 ticks a record, then 5 a stack entry and 22 more.
    state->view_request = CARD_VIEW_HIDE;
    n = 0;
    while (n < 100 && state->view_request != CARD_VIEW_STACK_HIDE) {
        step();
        n++;
    }
    // The larger side counts here as well: 2 records at 5 ticks make 10.
    EXPECT_EQ(n, 10);
    // A card closes by its width alone; the height stays at 4096.
    EXPECT_EQ(screen->cards[1].target_scale_x, 0);
    EXPECT_EQ(screen->cards[1].target_scale_y, 4096);
    // Two entries at 5 ticks and the closing 22 make 32.
    EXPECT_EQ(steps_to_idle(), 32);
    EXPECT_EQ(screen->cards[13].target_scale_x, 0);
}

TEST_F(CardViews, AnAnsweredStackCardKeepsTheMarkerOfTheCardAboveItWhenTheTableComesBack) {
    card_drawing_on();
    screen->card_screen_panels_reset(screen);
    // Runs a fixed 60 frames instead of stopping at idle, since the sprites are drawn and moved by
    // the screen's task and not by the view step. The longest view used here, three listed cards,
    // needs 22 ticks. The view step comes first, so each frame draws what the view has just set.
    auto settle = [&] {
        for (int32_t n = 0; n < 60; n++) {
            step();
            card_drawing_frame_start();
            screen->task.main_fn(&screen->task, nullptr);
        }
    };
    state->slot_map[82] = 0;
    state->slot_map[83] = 1;
    // Entry 1, a counter card, answers entry 0: its presentation left its marker (icon B) there.
    state->choice.depth = 2;
    // Kind 9 targets no records, so no target icons get in the way. The second field is 2 for the
    // answered entry and 0 for the one that nothing answers.
    state->stack[0] = {82, 2, 1, 9, 0};
    state->stack[1] = {83, 0, 0, 9, 0};
    state->view_request = CARD_VIEW_SHOW;
    settle();
    // Set by hand after the table has settled, standing in for the presentation, which this test
    // does not run.
    screen->cards[12].icons[1] = 1;
    // Side 0's hand is listed over the table, then the table is laid out again.
    card_battle_player& p = state->players[0];
    // Listing the hand replaces the table on the screen, so the marker has to be rebuilt from the
    // stack entries when the table is requested again.
    p.hand_count = 3;
    for (int32_t i = 0; i < 3; i++) put(p.hand, i, (int16_t)i, 3 + i);
    state->view_request = 5;
    settle();
    state->view_request = CARD_VIEW_SHOW;
    settle();
    const std::string path = card_drawing_picture("card_answered_stack_marker");
    // Reads the drawn pixel and not the icon field, so the marker must reach the picture. The same
    // point on both stack cards is compared, and only the answered one may show the marker's
    // colour.
    EXPECT_EQ(card_drawn_pixel_of(screen, 12, 3, 21), card_square_colour(0, 56)) << "entry 0 shows entry 1's marker; picture: " << path;
    EXPECT_EQ(card_drawn_pixel_of(screen, 13, 3, 21), 0) << "entry 1 is answered by nothing; picture: " << path;
}

TEST_F(CardViews, SevenOrMoreCardsShareTheRowOf246Pixels) {
    // Up to six cards stand 41 pixels apart from x 24. Beyond that the step is 246 * 256 divided
    // by the number of cards, cut to a whole number before it is multiplied: for 7 cards 62976 / 7
    // gives 8996, and the last card stands at 6144 + 6 * 8996 = 60120. As 6 * 41 is 246, the two
    // rules meet at six cards.
    struct {
        int16_t cards;
        int32_t last_x; // of the last card, 8.8
    } cases[] = {{6, (24 + 5 * 41) * 256}, {7, 24 * 256 + 6 * (246 * 256 / 7)}, {12, 24 * 256 + 11 * (246 * 256 / 12)}};
    for (const auto& c : cases) {
        card_battle_player& p = state->players[1];
        p.hand_count = c.cards;
        for (int16_t i = 0; i < c.cards; i++) put(p.hand, i, (int16_t)(CARD_SIDE1_FIRST_SLOT + i), i + 1);
        // Called directly, without the view machine, so positions can be read at once with no
        // steps in between.
        card_list_view(state, screen, 1, CARD_LIST_HAND);
        EXPECT_EQ(screen->cards[c.cards - 1].x, c.last_x) << c.cards;
        EXPECT_EQ(screen->cards[c.cards - 1].y, 97 * 256) << c.cards;
        EXPECT_EQ(screen->cards[c.cards - 1].picture_slot, CARD_SIDE1_FIRST_SLOT + c.cards - 1) << c.cards;
        // The cases grow in size, so no earlier case has used this sprite.
        EXPECT_EQ(screen->cards[c.cards].state, CARD_SPRITE_HIDDEN) << c.cards << ": the sprite after the list";
    }
}

TEST_F(CardViews, TheCountersGoToBothPanels) {
    for (int32_t side = 0; side < CARD_SIDES; side++) {
        card_battle_player& p = state->players[side];
        // Every number differs between the sides and between the fields of a panel, so a value
        // sent to the wrong panel or field is noticed. Side 1's counters, for example, start at
        // 11.
        for (int32_t k = 0; k < CARD_COUNTERS; k++) p.counters[k] = (uint8_t)(10 * side + k + 1);
        p.deck_remaining = (int16_t)(20 + side);
        p.hand_count = (int16_t)(6 + side);
        p.discard_count = (int16_t)(3 + side);
        p.first_total = (int16_t)(150 + side);
        // 300 and 301 do not fit in a byte, so a panel field that narrow would fail here.
        p.second_total = (int16_t)(300 + side);
    }
    card_show_counters(state, screen);
    for (int32_t side = 0; side < CARD_SIDES; side++) {
        const card_panel& panel = screen->panels[side];
        for (int32_t k = 0; k < CARD_COUNTERS; k++) EXPECT_EQ(panel.values[k], 10 * side + k + 1) << side << " counter " << k;
        // The deck, hand and discard numbers follow directly after the counters, then come the two
        // totals.
        EXPECT_EQ(panel.values[5], 20 + side) << side;
        EXPECT_EQ(panel.values[6], 6 + side) << side;
        EXPECT_EQ(panel.value7, 3 + side) << side;
        EXPECT_EQ(panel.value8, 150 + side) << side;
        EXPECT_EQ(panel.value9, 300 + side) << side;
    }
}

TEST_F(CardViews, TheAvailableEndAndTheDeckTail) {
    // The end is the first place from the deck position on whose availability exceeds the bout's
    // limit, or 40 if there is none. In bout 1 the 3 at place 5 is within the limit of 4, so the 5
    // at place 9 ends the run. The tail is where the unbroken run of 7s that reaches the last card
    // begins; a lone 7 at place 20 leaves it at 40.
    struct {
        uint8_t bout;
        int16_t position;
        std::vector<std::pair<int32_t, uint8_t>> availability; // positions set, the rest 0
        uint8_t end, tail;
        const char* what;
    } cases[] = {
        {0, 0, {}, 40, 40, "every card available"},
        {0, 0, {{5, 3}}, 5, 40, "bout 0 counts 2 at most"},
        {1, 0, {{5, 3}, {9, 5}}, 9, 40, "bout 1 counts 4 at most"},
        {0, 7, {{5, 3}}, 40, 40, "a later card only from the deck position"},
        {0, 40, {}, 40, 40, "the deck position past the deck"},
        {0, 0, {{36, 7}, {37, 7}, {38, 7}, {39, 7}}, 36, 36, "the tail before the cards marked 7"},
        {0, 0, {{20, 7}}, 20, 40, "a 7 before the last card"},
    };
    for (const auto& c : cases) {
        // All 40 places are reset, because a case names only the ones it sets.
        for (auto& pair : state->deck_order) pair.availability = 0;
        for (const auto& a : c.availability) state->deck_order[a.first].availability = a.second;
        state->bout_number = c.bout;
        // The availability belongs to side 1's deck, the computer's, so its position is the one
        // that counts.
        state->players[1].deck_position = c.position;
        card_count_available(state);
        EXPECT_EQ(state->available_end, c.end) << c.what;
        EXPECT_EQ(state->deck_tail, c.tail) << c.what;
    }
    // The search for the tail runs back through the whole deck here and must stop at place 0.
    for (auto& pair : state->deck_order) pair.availability = 7;
    state->players[1].deck_position = 0;
    card_count_available(state);
    EXPECT_EQ(state->deck_tail, 0) << "all marked 7";
    EXPECT_EQ(state->available_end, 0);
}

TEST_F(CardViews, ReturnedHandCardsGoToTheTailMarked7WithTheAvailableCardsAfterThem) {
    // Bout 1: positions up to 4 count as available. Side 1's deck 100-139 (as slots), its hand
    // dealt from positions 6 and 7; the cards from position 8 on have availability 3 (8), 9 (9)
    // and 6 (the rest); the deck tail is 38 (38 and 39 are marked 7).
    card_battle_player& p = state->players[1];
    // Deck entry and pair both start out naming their own place, so after the call each shows
    // where it came from.
    for (int16_t i = 0; i < CARD_DECK_CARDS; i++) {
        p.deck[i] = (int16_t)(100 + i);
        state->deck_order[i] = {(uint8_t)i, 6};
    }
    state->deck_order[8].availability = 3;
    state->deck_order[9].availability = 9;
    state->deck_order[38].availability = 7;
    state->deck_order[39].availability = 7;
    // Set directly to what the pairs above imply, so this test does not depend on
    // card_count_available().
    state->deck_tail = 38;
    state->bout_number = 1;
    // Two cards have been dealt from places 6 and 7, so the position is 8 and 40 - 8 = 32 remain.
    p.deck_position = 8;
    p.deck_remaining = 32;
    p.hand_count = 2;
    p.hand[0] = 106;
    p.hand[1] = 107;
    card_return_hand(state);
    EXPECT_EQ(p.hand_count, 0);
    // The position goes back by the two hand cards and the remaining count grows by the same two:
    // 8 - 2 = 6 and 32 + 2 = 34.
    EXPECT_EQ(p.deck_position, 6);
    EXPECT_EQ(p.deck_remaining, 34);
    // 106, 107 and 108 (available) moved before the tail; 109 (not available) now at 6.
    std::vector<int16_t> want_deck = {109, 110, 111};
    EXPECT_EQ(std::vector<int16_t>(p.deck + 6, p.deck + 9), want_deck);
    // Three cards leave the front, so 109 to 137 move down by three to places 6 to 34, and the
    // three fill places 35 to 37, just before the old tail. The order within each group is kept.
    EXPECT_EQ(std::vector<int16_t>(p.deck + 35, p.deck + 40), std::vector<int16_t>({106, 107, 108, 138, 139}));
    std::vector<int32_t> availability;
    for (int32_t i = 33; i < 40; i++) availability.push_back(state->deck_order[i].availability);
    // The moved cards are marked 7, also 108, which had 3 before, so the run of 7s now starts at
    // 35 instead of 38.
    EXPECT_EQ(availability, std::vector<int32_t>({6, 6, 7, 7, 7, 7, 7}));
    EXPECT_EQ(state->deck_order[6].availability, 9);
    EXPECT_EQ(state->deck_order[6].position, 9) << "the pairs move with their cards";
    // Card 106 came from place 6 and keeps that number in its pair; only its availability is
    // rewritten.
    EXPECT_EQ(state->deck_order[35].position, 6);
}

TEST_F(CardViews, TheComputersHandIsOrderedByPlanGroupThenPriority) {
    // Eleven hand cards: (group, priority) by slot.
    struct {
        int16_t slot;
        uint8_t group;
        int16_t priority;
    } hand[] = {
        {40, 3, 500}, {41, 1, 402}, {42, 2, 305}, {43, 1, 400}, {44, 0, 0},   {45, 2, 301},
        {46, 7, 700}, {47, 1, 401}, {48, 3, 509}, {49, 5, 600}, {50, 2, 303},
    };
    card_battle_player& p = state->players[1];
    p.hand_count = 0;
    for (const auto& h : hand) {
        // The plan is indexed from side 1's first slot: slot 44 uses entry 4.
        state->plan[h.slot - CARD_SIDE1_FIRST_SLOT] = {h.group, 0, h.priority};
        p.hand[p.hand_count++] = h.slot;
    }
    card_order_hand(state);
    std::vector<int16_t> order(p.hand, p.hand + p.hand_count);
    // Lower groups come first, and within a group the lower priority: group 1 gives 43, 47, 41 for
    // 400, 401, 402. Groups 4 and 6 have no cards, and the order passes over them.
    EXPECT_EQ(order, std::vector<int16_t>({44, 43, 47, 41, 45, 50, 42, 40, 48, 49, 46}));
}

}} // namespace
