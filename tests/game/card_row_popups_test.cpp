// The row popups and the card detail that the card choosers share, on synthetic card data.
#include <gtest/gtest.h>

#include <vector>

#include "game/card_fixtures.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_800860D4.h"
#include "src/main/records.h"

namespace { namespace QLM_UNIT {

using CardRowPopups = CardMatchTest;

// The tested call finds the card at the row's first place plus the cursor and fills the popups'
// values from its data, without opening them.
TEST_F(CardRowPopups, TheCardDetailShowsCategoryCostNumbersAndIcon) {
    // Card data bytes: category, left, right, type, -, cost, icon.
    card_data_serve({{10, {3, 7, 9, 16, 0, 4, 2}},
                     {69, {2, 5, 6, 16, 0, 1, 5}}, // card index 68: a growing card
                     {11, {1, 0, 0, 4, 0, 0, 6}},
                     {12, {4, 0, 0, 1, 0, 0, 0}}});
    // The cost value is (category - 1) x 16 + cost: card 10, with category 3 and cost 4, gives 2 x
    // 16 + 4 = 36. Icon bytes 2 and 5 become 38 and 41, the byte plus 36, while bytes 0 and 6 give
    // 0.
    struct {
        int32_t card;
        uint8_t face;
        int32_t cost, cost_flag, number, icon, values, values_flag;
        uint8_t left, right;
        const char* what;
    } cases[] = {
        {10, CARD_FACE_UP, 2 * 16 + 4, 1, 10, 38, 500, 1, 7, 9, "a numbered card: category and cost, its two numbers"},
        {69, CARD_FACE_UP, 1 * 16 + 1, 1, 69, 41, 69, 0, 0, 0, "a growing card shows its card number"},
        {11, CARD_FACE_UP, 0, 0, 11, 0, 11, 0, 0, 0, "a card that is not numbered; icon byte 6 shows none"},
        {12, CARD_FACE_UP, 0, 0, 12, 0, 12, 0, 0, 0, "icon byte 0"},
        {10, CARD_FACE_THIRD, 2 * 16 + 4, 1, 0, 0, 500, 0, 0, 0, "the third look shows nothing more"},
    };
    const int32_t SLOT = 45, CURSOR = 2, PLACE = CARD_PLACE_SIDE1 + CURSOR;
    for (const auto& c : cases) {
        // The slot map holds the card number less 1. It must be set before the picture call, which
        // looks the card up through its slot.
        state->slot_map[SLOT] = (int16_t)(c.card - 1);
        // Values of 77 and flags of 1 beforehand make a field show up that the call should have
        // written or cleared and did not.
        for (card_popup& p : screen->popups) p.value = 77, p.flag = 1, p.numbers[0] = p.numbers[1] = 0;
        screen->card_screen_set_card_picture(screen, PLACE, SLOT);
        // The face is set after the picture call, so the look under test is the one in force.
        screen->cards[PLACE].face = c.face;
        state->work.cursor = CURSOR;
        cardgame_80086D28(state, screen, CARD_ROW_SIDE1);
        const card_popup* p = screen->popups;
        EXPECT_EQ(p[CARD_POPUP_COST].value, c.cost) << c.what;
        EXPECT_EQ(p[CARD_POPUP_COST].flag, c.cost_flag) << c.what;
        EXPECT_EQ(p[CARD_POPUP_NUMBER].value, c.number) << c.what;
        EXPECT_EQ(p[CARD_POPUP_ICON].value, c.icon) << c.what;
        EXPECT_EQ(p[CARD_POPUP_VALUES].value, c.values) << c.what;
        EXPECT_EQ(p[CARD_POPUP_VALUES].flag, c.values_flag) << c.what;
        EXPECT_EQ(p[CARD_POPUP_VALUES].numbers[0], c.left) << c.what;
        EXPECT_EQ(p[CARD_POPUP_VALUES].numbers[1], c.right) << c.what;
        EXPECT_EQ(p[CARD_POPUP_MESSAGE].value, 77) << c.what << ": the message popup keeps its value";
    }
}

TEST_F(CardRowPopups, ThePopupsOpenInThreeGroupsAtTheirRowsPlaces) {
    // Each call is given the group that the call before returned. Group 1 comes at counter 1,
    // group 2 at 5 and group 3 at 9, in all three rows. The icon and cost popups lie 21 above the
    // number popup: 212 - 21 = 191, and 17 - 21 = -4.
    struct {
        int32_t screen_pos, row, message;
        uint8_t action;
        std::vector<int32_t> groups;           // the group returned at counters 0 to 9
        int16_t number_y, values_x, icon_y, cost_x, cost_y; // popups 2, 4, 3, 1
        bool message_open, count_open;
        const char* what;
    } cases[] = {
        {0, CARD_ROW_SIDE0, 25, 153, {0, 1, 1, 1, 1, 2, 2, 2, 2, 3}, 212, 130, 191, 253, 191, true, false,
         "side 0's row with the message"},
        {1, CARD_ROW_SIDE1, 0, 141, {0, 1, 1, 1, 1, 2, 2, 2, 2, 3}, 17, 130, -4, 253, -4, false, false,
         "side 1's row lower on screen, no message"},
        {0, CARD_ROW_LIST, 27, 154, {0, 1, 1, 1, 1, 2, 2, 2, 2, 3}, 165, 134, 144, 253, 144, true, true,
         "the list while marking opens the count"},
    };
    // main_screen_pos is global and outlives the test, so it is put back at the end. The checks in
    // between are EXPECTs, which do not return early and so cannot skip that.
    int32_t saved_pos = main_screen_pos;
    for (const auto& c : cases) {
        main_screen_pos = c.screen_pos;
        state->current_action = c.action;
        // Starting from idle, an OPENING state below can only come from this case's ten calls.
        for (card_popup& p : screen->popups) p.state = CARD_RECORD_IDLE;
        int32_t group = 0;
        for (int32_t counter = 0; counter < 10; counter++) {
            group = cardgame_800860D4(state, screen, c.row, c.message, counter, group);
            EXPECT_EQ(group, c.groups[counter]) << c.what << " at " << counter;
        }
        const card_popup* p = screen->popups;
        for (int32_t n : {CARD_POPUP_COST, CARD_POPUP_NUMBER, CARD_POPUP_ICON, CARD_POPUP_VALUES})
            EXPECT_EQ(p[n].state, CARD_RECORD_OPENING) << c.what << ": popup " << n;
        EXPECT_EQ(p[CARD_POPUP_NUMBER].y, c.number_y) << c.what;
        EXPECT_EQ(p[CARD_POPUP_VALUES].x, c.values_x) << c.what;
        EXPECT_EQ(p[CARD_POPUP_ICON].y, c.icon_y) << c.what;
        EXPECT_EQ(p[CARD_POPUP_COST].x, c.cost_x) << c.what;
        EXPECT_EQ(p[CARD_POPUP_COST].y, c.cost_y) << c.what;
        // Message 0 opens no message popup, so its value is compared only in the cases where it
        // opens.
        EXPECT_EQ(p[CARD_POPUP_MESSAGE].state == CARD_RECORD_OPENING, c.message_open) << c.what;
        if (c.message_open) {
            EXPECT_EQ(p[CARD_POPUP_MESSAGE].value, c.message) << c.what;
        }
        EXPECT_EQ(p[CARD_POPUP_COUNT].state == CARD_RECORD_OPENING, c.count_open) << c.what;
    }
    main_screen_pos = saved_pos;
}

}} // namespace
