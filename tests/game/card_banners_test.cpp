// Cancelling (65), the remembered card (42), the banners (47 to 49) and the table view taken off
// and brought back (43 to 46), run through the interpreter on a match record with the screen
// stepped every frame; and a hand grown past ten by a resolved card and discarded back down.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/card_fixtures.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_8009DBE8.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

// Runs numbered card actions through the interpreter and checks what they leave in the match
// record and on the screen. A test lays out the play stack with stack_of, begins an action by its
// code with start, and lets run step frames until the action status changes. The fixture's state
// and screen are shared by these helpers, so an action started by one call is still there for the
// next. Where frames must go on after an action, idle is called first, so that no resolution
// follows. Some tests read the record, others read pixels of the drawn frame. The last test goes
// through a whole card resolution instead of a single action.
class CardBanners : public CardActionTest {
protected:
    void SetUp() override {
        CardActionTest::SetUp();
        card_data_serve({{1, {1}}, {2, {2}}});
        // Each slot below CARD_FIXED_PICTURE_SLOT shows card index 0, which is card number 1 in
        // the data served above. A test that needs another card has to change the map itself.
        for (int32_t slot = 0; slot < CARD_FIXED_PICTURE_SLOT; slot++) state->slot_map[slot] = 0;
    }
    // The play stack of (slot, link, side) entries, the top last, laid out on the table.
    void stack_of(const std::vector<card_stack_entry>& entries) {
        // The depth and the entries must be in the record before card_view_records lays them out.
        // Entries above the new depth keep what an earlier call put there.
        state->choice.depth = (int8_t)entries.size();
        for (size_t i = 0; i < entries.size(); i++) state->stack[i] = entries[i];
        card_view_records(state, screen);
    }
    // After an action: the command step, in no command state, idles (no resolution follows).
    void idle() { state->action_status = CARD_STATUS_COMMAND; }
    // Frames until the action is over, holding held from frame `from` on (pressed on the first
    // of them); → the frame (from 1) in which it finished, or -1.
    int32_t run(uint16_t held = 0, int32_t from = 1, int32_t limit = 600) {
        // Counting starts at 1 and the status is read after the frame, so an answer of 1 means the
        // action was done in its first frame.
        for (int32_t n = 1; n <= limit; n++) {
            // The pad alternates between held and nothing, which makes a new press every second
            // frame. With from 4 the presses fall on frames 4, 6, 8 and so on.
            frame(n >= from && n % 2 == from % 2 ? held : 0);
            if (state->action_status != CARD_STATUS_ACTION) return n;
        }
        // The action is still in progress here, so a second call carries on with the same action.
        return -1;
    }
};

// Action 65 cancels the entry just below the top of the stack. The cases vary the depth and the
// owner of that entry, and check its discard list, the links, the panels and the sprites.
TEST_F(CardBanners, ACancelledCardGoesToItsPlayersDiscardListAndItsAnswerIsUnanswered) {
    struct {
        std::vector<card_stack_entry> stack;
        // The links expected afterwards. For a stack of two the third value is not compared.
        int16_t links[3];
        // The side of the cancelled entry, not of the card that cancels it.
        int32_t to_side;
        int16_t slot;
        const char* what;
    } cases[] = {
        {{{5, 0, 1, 9, 0}, {6, 0, 0, 9, 0}}, {0, 0, 0}, 1, 5, "depth 2: side 1's card cancelled by side 0"},
        {{{5, 7, 0, 9, 0}, {46, 1, 1, 9, 0}, {7, 1, 0, 9, 0}}, {0, 1, 1}, 1, 46,
         "depth 3: the bottom entry's link is cleared"},
        {{{5, 7, 1, 9, 0}, {6, 1, 0, 9, 0}, {47, 1, 0, 9, 0}}, {0, 1, 1}, 0, 6,
         "depth 3: side 0's card cancelled by side 0's counter card"},
    };
    for (const auto& c : cases) {
        // A case needs fresh discard lists: side 1 gets one card in the first case and must again
        // hold just one after the second.
        SetUp();
        stack_of(c.stack);
        // The entry under the top: index 0 for a stack of two, index 1 for a stack of three.
        int32_t cancelled = (int32_t)c.stack.size() - 2;
        // Sprites 0 to 11 are the record cards. Each carries one marker per stack entry, and the
        // marker of the cancelled entry has to go.
        for (int32_t i = 0; i < 12; i++) screen->cards[i].icons[cancelled] = 1;
        // Side 0 already holds card 30, so a card that overwrote the list instead of being
        // appended would show in the count.
        state->players[0].discard_count = 1;
        state->players[0].discard[0] = 30;
        start(65);
        // More than one frame is expected, and the -1 of an action that never ends fails here too.
        ASSERT_GT(run(), 1) << c.what;
        // 1 means that the cancelled card leaves the stack together with the card that cancelled
        // it.
        EXPECT_EQ(state->resolve.two_entries, 1) << c.what;
        for (int32_t i = 0; i < (int32_t)c.stack.size(); i++) EXPECT_EQ(state->stack[i].link, c.links[i]) << c.what << " entry " << i;
        const card_battle_player& p = state->players[c.to_side];
        // Side 0 ends with card 30 and the cancelled card, so 2; side 1 began empty, so 1.
        ASSERT_EQ(p.discard_count, c.to_side == 0 ? 2 : 1) << c.what;
        EXPECT_EQ(p.discard[p.discard_count - 1], c.slot) << c.what;
        // The other side is unchanged: side 1 still has none, side 0 still has its card 30.
        EXPECT_EQ(state->players[1 - c.to_side].discard_count, c.to_side == 0 ? 0 : 1) << c.what;
        // The panel's value7 has to follow the discard count on both sides, also on the side that
        // got no card.
        for (int32_t side = 0; side < CARD_SIDES; side++)
            EXPECT_EQ(screen->panels[side].value7, state->players[side].discard_count) << c.what;
        for (int32_t i = 0; i < 12; i++) EXPECT_EQ(screen->cards[i].icons[cancelled], 0) << c.what << ": marker on sprite " << i;
        // The cards of the stack entries use the sprites from 12 on, so entry 1 is sprite 13.
        EXPECT_EQ(screen->cards[12 + cancelled].scale_x, 0) << c.what << ": the cancelled card folded away";
        TearDown();
    }
}

// Checks the markers by their pixels on the twelve record cards and the three stack cards. When
// the middle marker goes, the one after it must move up and leave no gap.
TEST_F(CardBanners, TheCancelledCardsMarkerLeavesAllFifteenCardsWhereTheyAreDrawn) {
    card_drawing_on();
    screen->card_screen_panels_reset(screen); // as the match's set-up: the panels wait off the screen
    for (int32_t side = 0; side < CARD_SIDES; side++) {
        state->records[side].count = CARD_RECORDS_PER_SIDE;
        // Both rows are full, with slots 10 to 15 for side 0 and 50 to 55 for side 1, so that all
        // twelve record sprites are drawn.
        for (int32_t k = 0; k < CARD_RECORDS_PER_SIDE; k++)
            state->records[side].records[k] = {(int16_t)(side * 40 + 10 + k), 0, 0, 1, 1, (int16_t)side, 0};
    }
    stack_of({{5, 7, 0, 3, 0}, {46, 1, 1, 3, 0}, {7, 1, 0, 9, 0}}); // entry 1 (icon B) is cancelled
    for (int32_t i = 0; i < 15; i++) screen->cards[i].icons[0] = screen->cards[i].icons[1] = screen->cards[i].icons[2] = 1;
    start(65);
    ASSERT_GT(run(), 1);
    // Only the screen task is stepped here, so the match record stands still while the thirty
    // frames are drawn.
    for (int32_t n = 0; n < 30; n++) {
        card_drawing_frame_start();
        screen->task.main_fn(&screen->task, nullptr);
    }
    const std::string path = card_drawing_picture("card_cancelled_markers");
    // Icons A and C remain, drawn side by side from the first icon place; B is drawn nowhere.
    const uint16_t a = card_square_colour(0, 55), c = card_square_colour(0, 57);
    for (int32_t i = 0; i < 15; i++) {
        std::vector<uint16_t> row;
        // The icon places are 8 pixels apart: x 3, 11 and 19 on the card, all at y 21.
        for (int32_t k = 0; k < 3; k++) row.push_back(card_drawn_pixel_of(screen, i, 3 + 8 * k, 21));
        // Sprite 13 is entry 1, the cancelled card, and draws nothing. The others show A, then C
        // in the place B had, then an empty place.
        const std::vector<uint16_t> want = i == 13 ? std::vector<uint16_t>{0, 0, 0} : std::vector<uint16_t>{a, c, 0};
        EXPECT_EQ(row, want) << "card " << i << (i == 13 ? ", the cancelled card folded away" : "") << "; picture: " << path;
    }
}

TEST_F(CardBanners, ACancelledCardStaysOffTheTableWhenTheScriptBringsTheViewBack) {
    // A counter card (entry 2) cancels side 1's card (entry 1) and its script then takes the
    // table view off and brings it back: only the bottom card, its badge and its marker return.
    card_drawing_on();
    // Card number 5 is index 4, the value given to the slots below.
    card_data_serve({{5, {5}}});
    for (int32_t slot = 0; slot < CARD_FIXED_PICTURE_SLOT; slot++) state->slot_map[slot] = 4;
    screen->card_screen_panels_reset(screen);
    for (int32_t side = 0; side < CARD_SIDES; side++) {
        state->records[side].count = 2;
        for (int32_t k = 0; k < 2; k++) state->records[side].records[k] = {(int16_t)(side * 40 + 10 + k), 0, 0, 1, 1, (int16_t)side, 0};
    }
    stack_of({{5, 7, 0, 3, 0}, {46, 1, 1, 3, 0}, {7, 1, 0, 9, 0}});
    // All three badges are opened first, so a badge missing at the end was closed by a later step.
    for (int32_t e = 0; e < 3; e++) screen->card_screen_show_badge(screen, e, state->stack[e].side);
    // The counter card's presentation folded it away and closed its badge.
    screen->card_screen_zoom_card(screen, 14, 4, 0, 0);
    screen->card_screen_hide_badge(screen, 2);
    // Three actions run one after the other on the same stack: 65 cancels entry 1, 45 takes the
    // table view off and 46 brings it back.
    start(65);
    ASSERT_GT(run(), 1);
    start(45);
    ASSERT_GT(run(), 1);
    start(46);
    ASSERT_GT(run(), 1);
    // The action is over; without this a resolution would follow during the thirty frames.
    idle();
    for (int32_t n = 0; n < 30; n++) frame();
    const std::string path = card_drawing_picture("card_cancelled_view_back");
    EXPECT_EQ(state->choice.depth, 3) << "both cards leave the stack only when the counter card's resolution ends";
    // Counts the pixels of a rectangle that are not 0. An empty area gives 0, and a card gives
    // more whatever its picture is.
    auto drawn_in = [](int32_t x0, int32_t y0, int32_t w, int32_t h) {
        int32_t n = 0;
        for (int32_t y = y0; y < y0 + h; y++)
            for (int32_t x = x0; x < x0 + w; x++) n += card_drawn_pixel(x, y) != 0;
        return n;
    };
    EXPECT_GT(drawn_in(81, 97, 41, 48), 0) << "the bottom card is back at its place; picture: " << path;
    // The rectangle starts at x 123, where the badge of entry 1 would be, and runs on to x 222
    // over the places to its right.
    EXPECT_EQ(drawn_in(123, 97, 100, 48), 0) << "no cancelled card, counter card or their badges; picture: " << path;
    EXPECT_NE(card_drawn_pixel(73 + 3, 97 + 3), 0) << "the bottom card's badge; picture: " << path;
    const uint16_t a = card_square_colour(0, 55);
    // With two records a side, side 0 uses sprites 0 and 1 and side 1 uses sprites 6 and 7.
    for (int32_t i : {0, 1, 6, 7}) {
        std::vector<uint16_t> row;
        for (int32_t k = 0; k < 2; k++) row.push_back(card_drawn_pixel_of(screen, i, 3 + 8 * k, 21));
        // The first icon place shows entry 0's marker and the second is empty, so the markers of
        // entries 1 and 2 did not return with the view.
        EXPECT_EQ(row, (std::vector<uint16_t>{a, 0})) << "record " << i << ": the bottom card's marker alone; picture: " << path;
    }
}

TEST_F(CardBanners, TheStacksBadgesLeaveAndComeBackWithTheTableView) {
    // The top card resolves (its presentation folded it and closed its badge); its script takes
    // the table view off and brings it back: the card below goes with its badge and comes back with it.
    card_drawing_on();
    screen->card_screen_panels_reset(screen);
    stack_of({{5, 0, 1, 9, 0}, {6, 0, 0, 9, 0}});
    // The view is brought in before the test begins, so that action 45 has something to take off.
    state->view_request = CARD_VIEW_SHOW;
    for (int32_t n = 0; n < 40; n++) frame();
    // Sprite 13 is entry 1, the top card; its badge goes by the entry number, 1.
    screen->card_screen_zoom_card(screen, 13, 4, 0, 0);
    screen->card_screen_hide_badge(screen, 1);
    const uint16_t badge0 = card_square_colour(1, 7); // entry 0 is side 1's: badge picture 1
    // The picture is taken at each call before the pixel is read, so the same check serves both
    // after the view has gone and after it is back.
    auto badge_drawn = [&] {
        card_drawing_picture("card_stack_badges");
        return card_drawn_pixel(73 + 3, 97 + 3) == badge0;
    };
    start(45);
    ASSERT_GT(run(), 1);
    // The twenty frames after the action let the view finish leaving before the pixel is read.
    idle();
    for (int32_t n = 0; n < 20; n++) frame();
    EXPECT_FALSE(badge_drawn()) << "the stack is off the screen, its badge too";
    start(46);
    ASSERT_GT(run(), 1);
    idle();
    for (int32_t n = 0; n < 20; n++) frame();
    EXPECT_TRUE(badge_drawn()) << "the card below is back with its badge";
    // Entry 1's badge place begins at x 123, 50 to the right of entry 0's at 73. Bringing the view
    // back must not reopen it.
    EXPECT_EQ(card_drawn_pixel(123 + 3, 97 + 3), 0) << "the resolving card's badge stays closed";
}

TEST_F(CardBanners, ACardWhoseOwnersDiscardListIsFullStaysOnTheStack) {
    stack_of({{5, 7, 0, 9, 0}, {46, 1, 1, 9, 0}, {7, 1, 0, 9, 0}});
    card_battle_player& p = state->players[1];
    p.discard_count = CARD_DECK_CARDS;
    // The full list holds 200 to 239, so a card written over the last place would replace 239.
    for (int16_t i = 0; i < CARD_DECK_CARDS; i++) p.discard[i] = (int16_t)(200 + i);
    for (int32_t i = 0; i < 12; i++) screen->cards[i].icons[1] = 1;
    start(65);
    // The action only has to end; here it may do so in its first frame.
    ASSERT_GT(run(), 0);
    EXPECT_EQ(state->resolve.two_entries, 0) << "only the counter card leaves the stack";
    // The link is cleared when a card is really cancelled. Here it keeps its 7, as the card above
    // stays on the stack.
    EXPECT_EQ(state->stack[0].link, 7) << "the bottom card is still answered";
    EXPECT_EQ(state->stack[1].slot, 46);
    EXPECT_EQ(p.discard_count, CARD_DECK_CARDS);
    EXPECT_EQ(p.discard[CARD_DECK_CARDS - 1], 239);
    EXPECT_EQ(state->players[0].discard_count, 0);
    // The markers stay as well, since entry 1 is still a card in play.
    for (int32_t i = 0; i < 12; i++) EXPECT_EQ(screen->cards[i].icons[1], 1) << "marker on sprite " << i;
}

TEST_F(CardBanners, TheLaterOfTwoRememberedCardsIsKept) {
    stack_of({{5, 0, 0, 9, 0}});
    start(42);
    EXPECT_EQ(run(), 1);
    stack_of({{5, 0, 0, 9, 0}, {48, 0, 1, 9, 0}});
    start(42);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(state->remembered_count, 2);
    // The top entry has slot 48 and 49 is kept, so the value is the slot plus one; the first card
    // would have left 6. The count goes up for both cards although only the later one is kept.
    EXPECT_EQ(state->remembered_card, 49);
}

// Codes 43 and 44 act only when the top entry is side 0's, while 45 and 46 act for either side. 43
// and 45 hide the view, 44 and 46 show it.
TEST_F(CardBanners, TheTableViewGoesAndComesForSide0OrAlwaysWithVariant1) {
    struct {
        int32_t code;
        uint8_t top_side;
        bool changes;
    } cases[] = {{43, 0, true}, {43, 1, false}, {45, 1, true}, {45, 0, true},
                 {44, 0, true}, {44, 1, false}, {46, 1, true}};
    for (const auto& c : cases) {
        SetUp();
        stack_of({{5, 0, 0, 9, 0}, {6, 0, c.top_side, 9, 0}});
        bool hide = c.code == 43 || c.code == 45;
        // The panels are first put in the opposite state, so that the change the action makes can
        // be seen.
        if (!hide) {
            screen->card_screen_panels_out(screen);
            for (int32_t n = 0; n < 40; n++) frame();
        } else {
            screen->card_screen_panels_in(screen);
            for (int32_t n = 0; n < 40; n++) frame();
        }
        int16_t panel_before = screen->panels[0].state;
        int8_t lowest = state->choice.depth;
        start(c.code);
        int32_t frames = 0;
        // The frames are stepped here and not by run, because the depth has to be watched in each
        // of them: it drops from 2 to 1 and is back at 2 at the end.
        for (int32_t n = 1; n < 200 && state->action_status == CARD_STATUS_ACTION; n++) {
            frame();
            lowest = std::min(lowest, state->choice.depth);
            frames = n;
        }
        ASSERT_NE(state->action_status, CARD_STATUS_ACTION) << c.code;
        EXPECT_EQ(state->choice.depth, 2) << c.code << ": the depth is restored";
        if (!c.changes) {
            // For side 1's card, 43 and 44 finish at once and leave the panel as it was.
            EXPECT_EQ(frames, 1) << c.code << ": done in its first frame";
            EXPECT_EQ(screen->panels[0].state, panel_before) << c.code;
            continue;
        }
        EXPECT_GT(frames, 1) << c.code;
        EXPECT_EQ(lowest, 1) << c.code << ": one lower while the view changes";
        EXPECT_EQ(screen->panels[0].state, hide ? CARD_PANEL_IDLE : CARD_PANEL_AT_REST) << c.code;
        TearDown();
    }
}

// Code 48 shows its banner for both sides, 47 and 49 wait only for side 0. The case table gives
// the message number expected.
TEST_F(CardBanners, ABannerWaitsForAPressOnlyWhereItIsShown) {
    struct {
        int32_t code;
        uint8_t side;
        int32_t message; // 0: no banner and no wait
    } cases[] = {{47, 0, 57}, {48, 0, 53}, {49, 0, 59}, {47, 1, 0}, {48, 1, 53}, {49, 1, 0}};
    for (const auto& c : cases) {
        SetUp();
        stack_of({{5, 0, c.side, 9, 0}});
        // Cleared so that a message found later was put there by the action.
        screen->banner.message = 0;
        start(c.code);
        if (c.message == 0) {
            EXPECT_EQ(run(), 1) << c.code << " for side 1: no wait";
            if (c.code == 49) {
                EXPECT_EQ(screen->banner.message, 0) << "49 opens no banner for side 1";
            }
            TearDown();
            continue;
        }
        // Two hundred frames without a press must not end the action. The later call to run
        // continues it, now with presses.
        EXPECT_EQ(run(0, 1, 200), -1) << c.code << ": no press, it waits";
        EXPECT_EQ(screen->banner.message, c.message) << c.code;
        EXPECT_EQ(screen->banner.state, CARD_RECORD_OPEN) << c.code;
        // The press comes in the first frame, but the action ends later than that, with the banner
        // back at idle.
        EXPECT_GT(run(PAD_CROSS), 1) << c.code << ": cancel closes it too";
        EXPECT_EQ(screen->banner.state, CARD_RECORD_IDLE) << c.code;
        TearDown();
    }
}

TEST_F(CardBanners, AHandGrownPastTenIsDiscardedDownWithNothingLost) {
    // Card 6 takes the marked records back into their owners' hands and has its side discard
    // chosen cards down to ten.
    card_battle_player& p = state->players[0];
    // Hand, discard list, deck and row get separate number ranges (10 to 19, 1 to 3, 100 to 139,
    // 20 to 25), so each card found at the end shows where it came from.
    for (int16_t i = 0; i < 10; i++) p.hand[i] = (int16_t)(10 + i);
    p.hand_count = 10;
    for (int16_t i = 0; i < 3; i++) p.discard[i] = (int16_t)(i + 1);
    p.discard_count = 3;
    for (int16_t i = 0; i < CARD_DECK_CARDS; i++) p.deck[i] = (int16_t)(100 + i);
    p.deck_position = 30;
    p.deck_remaining = 10;
    card_side_records& rs = state->records[0];
    for (int16_t k = 0; k < CARD_RECORDS_PER_SIDE; k++) rs.records[k] = {(int16_t)(20 + k), 0, 0, 1, 1, 0, 0};
    rs.count = CARD_RECORDS_PER_SIDE;
    state->slot_map[9] = 6; // card 6
    state->stack[0] = {9, 0, 0, 5, 0};
    state->choice.depth = 1;
    card_view_records(state, screen);
    const std::vector<int16_t> deck(p.deck, p.deck + CARD_DECK_CARDS);
    // The ten hand cards and the six of the row, kept aside before the resolution moves them.
    std::vector<int16_t> sixteen(p.hand, p.hand + 10);
    for (int16_t k = 0; k < CARD_RECORDS_PER_SIDE; k++) sixteen.push_back((int16_t)(20 + k));

    // The resolution is entered at its first step, not with start, so that the card's whole script
    // runs, including its own move to the discard list.
    state->resolve.step = 0;
    state->action_status = CARD_STATUS_RESOLVE;
    screen->panels[0].done = CARD_PANEL_ENTERED;
    int32_t most = 0;
    for (int32_t n = 0; n < 6000 && state->action_status != CARD_STATUS_COMMAND; n++) {
        // Confirm is pressed on odd frames and released on even ones, which makes the choices of
        // the cards to discard. The limit stops a resolution that never ends.
        frame(n % 2 ? PAD_CIRCLE : 0);
        most = std::max<int32_t>(most, p.hand_count);
    }
    ASSERT_EQ(state->action_status, CARD_STATUS_COMMAND);
    // 10 in the hand and 6 from the row: the hand really passes ten before the discards begin.
    EXPECT_EQ(most, 16);
    EXPECT_EQ(p.hand_count, 10);
    EXPECT_EQ(rs.count, 0) << "the row is empty";
    EXPECT_EQ(std::vector<int16_t>(p.deck, p.deck + CARD_DECK_CARDS), deck) << "the deck is unchanged";
    EXPECT_EQ(p.deck_position, 30);
    // The discard list: its three cards, six cards that were in the hand, and card 6 itself.
    ASSERT_EQ(p.discard_count, 10);
    EXPECT_EQ(std::vector<int16_t>(p.discard, p.discard + 3), (std::vector<int16_t>{1, 2, 3}));
    std::vector<int16_t> all(p.hand, p.hand + p.hand_count);
    all.insert(all.end(), p.discard + 3, p.discard + 9);
    // Which six cards go depends on the choices made, so both lists are sorted and compared as
    // sets of cards. A lost or doubled card makes them differ.
    std::sort(all.begin(), all.end());
    std::sort(sixteen.begin(), sixteen.end());
    EXPECT_EQ(all, sixteen) << "every card of the grown hand is in the hand or among the six discarded";
    EXPECT_EQ(p.discard[9], 9) << "card 6 itself last";
    EXPECT_EQ(state->players[1].discard_count, 0);
}

}} // namespace
