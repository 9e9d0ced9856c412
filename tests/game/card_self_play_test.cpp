// A whole card match with every rule action real, both sides holding command cards: a seeded
// player presses buttons at random against the computer, which plays its opponent record's
// plan. At every command state, and after every card's resolution, each of the 80 deck slots
// sits exactly once on its own side: in that side's deck, hand or discard list, on the table in
// a record it owns, or on the play stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/card_fixtures.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/cardgame_8009D6E0.h"
#include "src/cardgame/cardgame_800A2F00.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

enum : int32_t {
    SEED = 2612,
    COMMAND_CARDS = 60,   // card numbers 1 to 60: the card table's cards
    NUMBERED_FIRST = 61,  // 61 to 140: numbered cards
    NUMBERED_CARDS = 80,
    DECK_SLOTS = 80,      // side 0's slots 0-39, side 1's 40-79
    TOKEN_OWNER = 2,
    WHO_STARTS = 3,       // the command state after the deck menu
    FRAME_LIMIT = 100000,
};

// Card number n's data: the command cards of category 5, of type 3 where they counter or are
// weighed as counters, 9 where they are the strength cards those answer, else 4 (usable in both
// choice phases); the numbered cards of type 16 in categories 1 to 4 and 6, with values, a cost
// of 0 or 1 and a series value on every fourth.
card_data_bytes card_of(int32_t n) {
    if (n <= COMMAND_CARDS) {
        const int32_t index = n - 1;
        uint8_t type = 4;
        for (int32_t c : {2, 3, 8, 12, 15, 40, 47, 58})
            if (index == c) type = 3;
        for (int32_t s : {18, 20, 21, 46, 56})
            if (index == s) type = 9;
        return {5, 0, 0, type, 0, 0, 0, 0, (uint8_t)n, 0, 0, 0};
    }
    const uint8_t categories[5] = {1, 2, 3, 4, 6};
    return {categories[n % 5], (uint8_t)(5 + n * 7 % 30), (uint8_t)(5 + n * 11 % 40), 16, 0, (uint8_t)(n % 2), 0, 0,
            (uint8_t)n, 0, (uint8_t)(n % 4 == 0), 0};
}

// Where the zones break the rule, slot by slot; "" when every slot sits once on its own side.
std::string slot_faults(const card_battle_state* s) {
    std::vector<std::vector<std::string>> seen(DECK_SLOTS);
    std::string faults;
    auto put = [&](int32_t slot, int32_t side, const std::string& zone) {
        if (slot < 0 || slot >= DECK_SLOTS) {
            faults += zone + " holds slot " + std::to_string(slot) + "; ";
            return;
        }
        if (slot / CARD_SIDE1_FIRST_SLOT != side) faults += zone + " holds the other side's slot " + std::to_string(slot) + "; ";
        seen[(size_t)slot].push_back(zone);
    };
    for (int32_t side = 0; side < CARD_SIDES; side++) {
        const card_battle_player& p = s->players[side];
        const std::string name = "side " + std::to_string(side) + "'s ";
        if (p.deck_position + p.deck_remaining != CARD_DECK_CARDS)
            faults += name + "deck position and remaining do not add up to 40; ";
        for (int32_t i = std::max<int32_t>(p.deck_position, 0); i < CARD_DECK_CARDS; i++) put(p.deck[i], side, name + "deck");
        for (int32_t i = 0; i < p.hand_count; i++) put(p.hand[i], side, name + "hand");
        for (int32_t i = 0; i < p.discard_count; i++) put(p.discard[i], side, name + "discard list");
        const card_side_records& rs = s->records[side];
        for (int32_t k = 0; k < rs.count; k++) {
            const card_play_record& r = rs.records[k];
            int32_t owner = r.owner & 0xFF;
            if (owner != TOKEN_OWNER) put(r.slot, owner, name + "row, a record of side " + std::to_string(owner));
        }
    }
    for (int32_t e = 0; e < s->choice.depth; e++) put(s->stack[e].slot, s->stack[e].side, "the stack");
    for (int32_t slot = 0; slot < DECK_SLOTS; slot++) {
        const auto& z = seen[(size_t)slot];
        if (z.size() == 1) continue;
        faults += "slot " + std::to_string(slot) + (z.empty() ? " is nowhere" : " is in");
        for (const std::string& where : z) faults += " [" + where + "]";
        faults += "; ";
    }
    return faults;
}

class CardSelfPlay : public CardActionTest {
protected:
    void SetUp() override {
        CardActionTest::SetUp();
        std::vector<std::pair<int32_t, card_data_bytes>> cards;
        for (int32_t n = 1; n < NUMBERED_FIRST + NUMBERED_CARDS; n++) cards.push_back({n, card_of(n)});
        for (int32_t n : {192, 256, 320}) cards.push_back({n, {}}); // the files of the fixed picture cards
        card_data_serve(cards);
        // Twenty command cards a side, drawn from the 60 by the seed, and twenty numbered ones.
        std::vector<int32_t> command(COMMAND_CARDS);
        std::iota(command.begin(), command.end(), 1);
        std::shuffle(command.begin(), command.end(), rng);
        gamestate_deck& saved = gamestate_data.decks[0];
        opponent_fixture opponent;
        for (int32_t i = 0; i < CARD_DECK_CARDS; i++) {
            const bool is_command = i < 20;
            saved.cards[i] = (int16_t)(is_command ? command[(size_t)i] : NUMBERED_FIRST + i);
            const int32_t number = is_command ? command[(size_t)(20 + i)] : NUMBERED_FIRST + 20 + i;
            opponent_deck_entry& e = opponent.deck[(size_t)i];
            e.word = (uint16_t)(number | 0x8000); // every card in the plan
            e.availability = (uint8_t)(i % 3 * 2);
            // The computer opens the first choice phase with its group-1 cards, the second with
            // group 3, answers with group 4 and puts down its numbered cards (group 2).
            const uint8_t groups[3] = {1, 3, 4};
            e.group = is_command ? groups[i % 3] : 2;
        }
        opponent.counters = {(uint16_t)command[0], (uint16_t)command[1], (uint16_t)command[2]};
        battle_file_serve(CARD_OPPONENT_FILE, opponent_file_build({opponent}));
        card_opponent_setup(state);
        state->current_command = 1;
    }

    // A random button every other frame, confirm most often; never the menu button, which could
    // quit the match from the battle menu.
    uint16_t press(int32_t n) {
        if (n % 2) return 0;
        const uint16_t buttons[] = {PAD_CIRCLE, PAD_CIRCLE, PAD_CIRCLE, PAD_CROSS, PAD_SQUARE,
                                    PAD_UP,     PAD_DOWN,   PAD_LEFT,   PAD_RIGHT};
        return buttons[rng() % (sizeof buttons / sizeof buttons[0])];
    }

    std::mt19937 rng{SEED};
};

TEST_F(CardSelfPlay, EveryDeckSlotSitsOnceOnItsOwnSideAtEveryCommandAndAfterEveryResolution) {
    int32_t played[CARD_SIDES] = {}; // cards put on the stack
    int32_t commands = 0, last_command = -1, last_depth = 0, last_status = -1;
    bool dealt = false;
    int32_t n = 0;
    for (; n < FRAME_LIMIT; n++) {
        const int32_t over = frame(press(n));
        if (state->choice.depth > last_depth) played[state->stack[state->choice.depth - 1].side & 1]++;
        last_depth = state->choice.depth;
        const bool resolved = last_status == CARD_STATUS_RESOLVE && state->action_status == CARD_STATUS_COMMAND;
        last_status = state->action_status;
        const bool next_command = state->current_command != last_command || over;
        last_command = state->current_command;
        dealt |= state->current_command == WHO_STARTS; // the decks are set up by then
        if (dealt && (resolved || next_command)) {
            commands += next_command;
            ASSERT_EQ(slot_faults(state), "") << "frame " << n << ", command " << last_command << ", bout "
                                              << (int)state->bout_number << ", depth " << (int)state->choice.depth
                                              << (resolved ? ", after a resolution" : "");
        }
        if (over) break;
    }
    ASSERT_LT(n, (int32_t)FRAME_LIMIT) << "the match ends; command " << (int)state->current_command;
    EXPECT_GT(played[0], 0) << "the player played command cards";
    EXPECT_GT(played[1], 0) << "the computer played command cards";
    EXPECT_GT(commands, 10);
}

}} // namespace
