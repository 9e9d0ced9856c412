// A whole card match in a run of the program on a synthetic disc: the script enters the card
// battle from the country select, plays it through the pad alone and the game comes back to the
// map it left. The player's saved deck holds numbered category-1 cards of cost 0, the
// opponent's deck is all in plan group 5 (it never plays): confirming the deck, answering no to
// every question and putting down one card in each set phase wins both bouts and the reward
// item; quitting from the battle menu at the first question gives nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/fixture_script_run.h"
#include "support/card_data_builder.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

enum : uint32_t {
    GAMESTATE = 0x80048D34,
    RETURN_MAP = 0x34,
    BAG = 0x7C,
    PENDING_MAP = 0x26C8,
    SCENE_PARAM = 0x26D0,
    START_MAP = 0x1600, // the country select, where the program starts
    CARD_MAP = 0x0700,
    REWARD_ROW = 3,     // the opponent's reward row
    REWARD_ITEM = 45,   // what the card_match provider puts in that row
    ITEMS_BEFORE = 2,
};
enum : int32_t { LANGUAGE = 2 }; // the language the program starts in

// The card battle's files: its overlay, the sprite file, the opponent file, the card data
// and the texts it shows.
game_disc card_match_disc() {
    std::vector<game_disc_file> files = {game_disc_numbered_file(353, 1)};
    const std::vector<uint8_t> sheet = tim_build({2, false, 4, 4, 0, 7});
    files.push_back({605, entry_file({sheet, sheet})});
    opponent_fixture opponent;
    for (opponent_deck_entry& e : opponent.deck) e.group = 5;
    opponent.reward = REWARD_ROW;
    files.push_back({1956, opponent_file_build({opponent})});
    std::vector<std::pair<int32_t, card_data_bytes>> cards;
    // Every card: category 1, cost 0 and a non-zero second value.
    for (int32_t number = 1; number <= 320; number++) cards.push_back({number, {1, 10, 5, 16, 0, 0}});
    for (int32_t k = 0; k < 5; k++) files.push_back({2038 + k, card_file_build(k, cards)});
    for (int32_t file : {15, 22, 29, 43, 106})
        files.push_back({file + LANGUAGE, string_table(std::vector<std::string>(120, "AB"))});
    return game_disc_of_stages(files);
}

std::string write_mem(uint32_t offset, int64_t value, int32_t size = 4) {
    return R"({"type": "write_mem", "addr": )" + std::to_string(GAMESTATE + offset) + R"(, "value": )" +
           std::to_string(value) + R"(, "size": )" + std::to_string(size) + "}";
}

std::string reward_count_is(int32_t count, int32_t timeout) {
    return R"({"type": "wait_mem", "addr": )" + std::to_string(GAMESTATE + BAG + REWARD_ITEM) +
           R"(, "size": 1, "value": )" + std::to_string(count) + R"(, "timeout": )" + std::to_string(timeout) + "}";
}

// The steps that enter the match from the country select: the reward item's count, the map to
// return to, opponent 1 and the card battle's map.
std::string entering() {
    return R"({"type": "wait_map", "map": )" + std::to_string(START_MAP) + R"(, "timeout": 200},
        )" + write_mem(BAG + REWARD_ITEM, ITEMS_BEFORE, 1) + R"(,
        )" + write_mem(RETURN_MAP, START_MAP) + R"(,
        )" + write_mem(SCENE_PARAM, 1) + R"(,
        )" + write_mem(PENDING_MAP, CARD_MAP) + R"(,
        {"type": "wait_map", "map": )" + std::to_string(CARD_MAP) + R"(, "timeout": 200})";
}

// A run of presses of one button, one frame pressed and one released each.
struct presses {
    const char* button;
    int32_t count;
};

std::string pressing(const presses& p) {
    return R"({"type": "press", "buttons": [")" + std::string(p.button) + R"("], "frames": 1, "release": 1, "repeat": )" +
           std::to_string(p.count) + "}";
}

std::string waiting(int32_t frames) { return R"({"type": "wait_frames", "frames": )" + std::to_string(frames) + "}"; }

// The match reads the language's buttons: CROSS confirms (and marks a card in a set phase),
// TRIANGLE answers no, CIRCLE opens the battle menu, SQUARE puts the marked cards down. The
// card battle's state is not in the game view, so the presses follow the match's timeline from
// the frame the map changes: each run ends where the next phase waits for another button.
const presses won_presses[] = {
    {"CROSS", 356},   // the deck, the face-down card, the deal and its notices
    {"TRIANGLE", 2},  // no card played in the first choice phase (the question opens on the second)
    {"CROSS", 58},    // the notices, then one card marked in the set phase
    {"SQUARE", 1},    // and put down
    {"CROSS", 141},   // the tally, the opponent's phase and its notices
    {"TRIANGLE", 2},  // no, in the second choice phase
    {"CROSS", 335},   // the first bout's end, the second bout's deal and notices
    {"TRIANGLE", 1},  // no, in the second bout's first choice phase
    {"CROSS", 70},    // the notices, one card marked in the set phase
    {"SQUARE", 1},    // and put down
    {"CROSS", 124},   // the opponent's phase and its notices
    {"TRIANGLE", 1},  // no, in the second bout's second choice phase
};

std::string won_script() {
    std::string steps = entering();
    for (const presses& p : won_presses) steps += ",\n" + pressing(p);
    // The bout's and the match's results, confirmed until the map returns; then the reward.
    steps += R"(,
        {"type": "press", "buttons": ["CROSS"], "frames": 1, "release": 1, "timeout": 1000,
         "until": {"type": "wait_map", "map": )" + std::to_string(START_MAP) + R"(}},
        )" + reward_count_is(ITEMS_BEFORE + 1, 10);
    return steps;
}

std::string quit_script() {
    return entering() + ",\n" + pressing({"CROSS", 356}) + ",\n" + pressing({"CIRCLE", 2}) + // the battle menu
           ",\n" + waiting(26) + ",\n" + pressing({"UP", 1}) + ",\n" + pressing({"CROSS", 1}) +      // row 4
           ",\n" + waiting(18) + ",\n" + pressing({"CROSS", 1}) +                                      // yes, quit
           R"(,
        {"type": "wait_map", "map": )" + std::to_string(START_MAP) + R"(, "timeout": 400},
        )" + reward_count_is(ITEMS_BEFORE, 10);
}

using match_run = fixture_script_run;

match_run run_match(const std::string& steps, int32_t max_frames) {
    static const game_disc disc = card_match_disc();
    return fixture_script_run_on(disc, "card_match", steps, max_frames);
}

std::string tail(const std::string& text) { return text.substr(text.size() > 4000 ? text.size() - 4000 : 0); }

// The frame log: CARDGAME loaded as the card battle's map begins, then the map returned to.
void expect_match_then_return(const std::string& log) {
    const size_t card_map = frame_log_line_at(log, "M [0-9]+ map 0x700");
    ASSERT_NE(card_map, std::string::npos) << tail(log);
    EXPECT_NE(frame_log_line_at(log, "L [0-9]+ tier 1 file 0x161 CARDGAME .*", card_map), std::string::npos)
        << tail(log);
    EXPECT_NE(frame_log_line_at(log, "M [0-9]+ map 0x1600", card_map), std::string::npos)
        << "back where it started\n" << tail(log);
    EXPECT_NE(frame_log_line_at(log, "X [0-9]+ status 0 script complete"), std::string::npos) << tail(log);
    EXPECT_EQ(log.rfind("\nX "), log.rfind('\n', log.size() - 2)) << "the exit line is the last";
}

TEST(CardMatchProgram, WinningBothBoutsGivesTheRewardItemAndReturnsToTheMap) {
    const match_run first = run_match(won_script(), 4000);
    ASSERT_EQ(first.run.exit_status, 0) << "the reward's count reached " << (int)ITEMS_BEFORE + 1 << "\n"
                                        << tail(first.run.err);
    expect_match_then_return(first.log);
    const match_run second = run_match(won_script(), 4000);
    ASSERT_EQ(second.run.exit_status, 0) << tail(second.run.err);
    EXPECT_TRUE(first.log == second.log) << "the same presses play the same match";
}

TEST(CardMatchProgram, QuittingAtTheFirstQuestionReturnsWithoutTheReward) {
    const match_run m = run_match(quit_script(), 2000);
    ASSERT_EQ(m.run.exit_status, 0) << "the reward's count stays " << (int)ITEMS_BEFORE << "\n" << tail(m.run.err);
    expect_match_then_return(m.log);
}

}} // namespace
