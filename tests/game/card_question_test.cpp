// The card battle's usability test, the question of whether to use a card, and the card list
// in which cards are chosen, marked and paid for, on synthetic card data.
#include <gtest/gtest.h>

#include <vector>

#include "game/card_fixtures.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/cardgame_80085F38.h"

namespace {

// Card numbers of the fixture (card index = number - 1), with their data bytes: category,
// left, right, type, -, cost.
enum : int32_t {
    NUMBERED_2_COST_5 = 2,
    CATEGORY_6_COST_0 = 3,
    CATEGORY_6_COST_1 = 4,
    CLASS_1 = 5, // type 1
    CLASS_2 = 6, // type 4
    CLASS_0 = 7, // type 0
    NUMBERED_5_COST_0 = 8,
};
const std::vector<std::pair<int32_t, card_data_bytes>> usability_cards = {
    {NUMBERED_2_COST_5, {2, 3, 4, 16, 0, 5}}, {CATEGORY_6_COST_0, {6, 3, 4, 16, 0, 0}},
    {CATEGORY_6_COST_1, {6, 3, 4, 16, 0, 1}}, {CLASS_1, {1, 0, 0, 1, 0, 0}},
    {CLASS_2, {1, 0, 0, 4, 0, 0}},            {CLASS_0, {1, 0, 0, 0, 0, 0}},
    {NUMBERED_5_COST_0, {5, 3, 4, 16, 0, 0}},
};

class CardUsability : public CardMatchTest {
protected:
    void SetUp() override {
        CardMatchTest::SetUp();
        card_data_serve(usability_cards);
    }
};

TEST_F(CardUsability, ACardIsUsableByCommandStateClassAndCost) {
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
        state->slot_map[SLOT] = (int16_t)(c.card - 1);
        card_battle_player& block = state->players[c.side];
        block.side = c.side; // as the match's set-up numbers the blocks
        for (uint8_t& v : block.counters) v = 0;
        block.counters[1] = c.counter;
        EXPECT_EQ(cardgame_80085FD0(state, &block, SLOT), c.with_counters) << c.what;
        EXPECT_EQ(cardgame_80085F38(state, SLOT), c.without) << c.what;
    }
}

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

} // namespace
